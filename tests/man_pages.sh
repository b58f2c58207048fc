#!/usr/bin/env bash
# The man pages render without a warning (in a UTF-8 locale and in the C
# locale), carry their program's version,
# and each page names every option that its program's --help names.
#
# Usage: tests/man_pages.sh MAN_FOLDER PROGRAM...   (the programs by path)
set -euo pipefail
pages=$1
shift
failed=0
for program in "$@"; do
  name=$(basename "$program")
  page=$pages/$name.1
  before=$failed
  failed=0
  # In a UTF-8 locale, and in the C locale, whose ASCII lacks the Japanese.
  warnings=$(LANG=C.UTF-8 MANWIDTH=80 man --warnings -E UTF-8 -l "$page" 2>&1 >/dev/null || echo "man failed")
  warnings+=$(LC_ALL=C LANG=C MANWIDTH=80 man --warnings -l "$page" 2>&1 >/dev/null || echo "man failed in the C locale")
  if [[ -n $warnings ]]; then
    echo "$name.1 renders with warnings:" >&2
    echo "$warnings" >&2
    failed=1
  fi
  # The page carries the version, so that it reads right from the source
  # tree too; it is the program's.
  version=$("$program" --version | awk 'NR == 1 {print $2}')
  if ! head -n 1 "$page" | grep -qF "\"d88cut $version\""; then
    echo "$name.1 does not carry the version $version in its .TH line" >&2
    failed=1
  fi
  # The page as a reader sees it, its hyphens plain.
  text=$(LANG=C.UTF-8 MANWIDTH=80 man -E UTF-8 -l "$page" 2>/dev/null | sed 's/\xE2\x80\x90/-/g; s/\xE2\x88\x92/-/g')
  for option in $("$program" --help | grep -oE -- '(^|[ ,(])--?[a-z][a-z-]*' | tr -d ' ,(' | sort -u); do
    if ! grep -qF -- "$option" <<<"$text"; then
      echo "$name --help names $option; $name.1 does not" >&2
      failed=1
    fi
  done
  ((failed)) || echo "$name.1: renders cleanly, names every option of --help"
  failed=$((failed | before))
done
exit "$failed"
