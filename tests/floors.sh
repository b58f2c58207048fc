#!/usr/bin/env bash
# The floors of the code: each folder includes only its own headers and
# those of the floors below it (docs/architecture.md). A line for each
# include that runs up a floor, and status 1 where there is one.
#
# Usage: tests/floors.sh [SOURCE_DIR]
set -euo pipefail
cd "${1:-$(dirname "$0")/..}"
declare -A allowed=(
  [platform]="platform"
  [diskimage]="platform diskimage"
  [messages]="platform diskimage messages"
  [cli]="platform diskimage messages cli"
  [extract]="platform diskimage messages cli extract"
  [info]="platform diskimage messages cli info"
  [convert]="platform diskimage messages cli info convert"
  [sampledisk]="platform diskimage sampledisk"
)
status=0
checked=0
for folder in "${!allowed[@]}"; do
  while IFS= read -r -d '' file; do
    checked=$((checked + 1))
    while IFS= read -r line; do
      included=${line#*\"}
      included=${included%%/*}
      # Generated headers (catalog_data.h) are their folder's own.
      [[ $included == *.h ]] && continue
      if [[ " ${allowed[$folder]} " != *" $included "* ]]; then
        echo "floors: $file includes ${line#*#include } from $included/, a floor above $folder/" >&2
        status=1
      fi
    done < <(grep -E '^#include "' "$file" || true)
  done < <(find "$folder" -name '*.cc' -print0 -o -name '*.h' -print0)
done
((status)) || echo "floors: $checked files, no include runs up a floor"
exit "$status"
