#!/usr/bin/env bash
# bash's completion of the programs' options offers every option that each
# program's --help names.
#
# Usage: tests/completions.sh COMPLETIONS PROGRAM...   (the programs by path)
set -euo pipefail
# shellcheck source=/dev/null
source "$1"
shift
failed=0
for program in "$@"; do
  name=$(basename "$program")
  COMP_WORDS=("$name" -)
  COMP_CWORD=1
  _d88cut "$name"
  offered=" ${COMPREPLY[*]} "
  for option in $("$program" --help | grep -oE -- '(^|[ ,(])--?[a-z][a-z0-9-]*' | tr -d ' ,(' | sort -u); do
    # -h is --help's short form, which completion need not offer.
    if [[ $option != -h && $offered != *" $option "* ]]; then
      echo "$name --help names $option; its completion does not offer it" >&2
      failed=1
    fi
  done
done
((failed)) || echo "completions: every option of every program's --help is offered"
exit "$failed"
