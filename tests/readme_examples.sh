#!/usr/bin/env bash
# The README's examples, run as written, in order, in a fresh demo folder
# as the demo writes it: each "$ COMMAND" of an indented block, with the
# lines under it as what it must print (standard output and standard error,
# in the order written). A line "..." stands for any lines; a line that ends
# in " ..." for any line that begins as it does. A command whose block shows
# no lines is only run.
#
# Usage: tests/readme_examples.sh BUILD README [LANG]   (C.UTF-8 by default;
# ja_JP.UTF-8 for README.ja.md, whose examples show the Japanese)
set -euo pipefail
build=$(cd "$1" && pwd)
readme=$2
command -v jq >/dev/null || { echo "readme_examples: jq is missing: apt-get install jq" >&2; exit 1; }

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
"$build/sampledisk/make_sample_disks" "$work" >/dev/null
"$build/sampledisk/make_examples" "$work" >/dev/null
export PATH="$build/extract:$build/info:$build/convert:$PATH"
# The programs take their language from the first of LC_ALL, LC_MESSAGES
# and LANG that is set; only LANG names it here, and no shell needs that
# locale installed for it.
unset LC_ALL LC_MESSAGES
export LANG=${3:-C.UTF-8}
# The examples show d88info as a terminal of 80 columns shows it; in a pipe
# it wraps nothing unless COLUMNS says so.
export COLUMNS=80

# matches EXPECTED ACTUAL: the lines of ACTUAL are those of EXPECTED.
matches() {
  awk -v expected="$1" '
    BEGIN {
      while ((getline line < expected) > 0) want[n++] = line
      i = 0; skipping = 0
    }
    {
      if (i >= n) { if (skipping) next; bad = 1; exit }
      while (i < n && want[i] == "...") { skipping = 1; i++ }
      if (i >= n) next
      w = want[i]
      if (w ~ / \.\.\.$/) { ok = index($0, substr(w, 1, length(w) - 4)) == 1 } else { ok = $0 == w }
      if (ok) { i++; skipping = 0; next }
      if (!skipping) { bad = 1; exit }
    }
    END {
      while (i < n && want[i] == "...") i++
      exit (bad || i < n) ? 1 : 0
    }' "$2"
}

passed=0
failed=0
# check: runs $command in the demo folder, and holds its output to $expected.
check() {
  [[ -z ${command:-} ]] && return 0
  # "cd build/default/demo" is where every example runs.
  if [[ $command != "cd build/default/demo" ]]; then
    (cd "$work" && bash -c "$command" >"$work/.output" 2>&1 </dev/null) || true
    printf '%s' "$expected" >"$work/.expected"
    # Trailing blank lines of a block are Markdown's, not the program's.
    sed -i -e :a -e '/^\n*$/{$d;N;ba' -e '}' "$work/.expected"
    if [[ ! -s $work/.expected ]] || matches "$work/.expected" "$work/.output"; then
      passed=$((passed + 1))
    else
      failed=$((failed + 1))
      echo "readme_examples: \$ $command" >&2
      echo "  the README shows:" >&2
      sed 's/^/    /' "$work/.expected" >&2
      echo "  it printed:" >&2
      sed 's/^/    /' "$work/.output" >&2
    fi
  fi
  command=""
  expected=""
}

command=""
expected=""
open=0  # the command's single quotes are not all closed: its next line is its
while IFS= read -r line || [[ -n $line ]]; do
  if ((open)); then
    command+=$'\n'"${line#    }"
    quotes=${line//[^\']/}
    ((${#quotes} % 2)) && open=0
    continue
  fi
  if [[ $line == "    \$ "* ]]; then
    check
    command=${line#    \$ }
    quotes=${command//[^\']/}
    ((${#quotes} % 2)) && open=1
  elif [[ -n $command && ($line == "    "* || -z $line) ]]; then
    expected+="${line#    }"$'\n'
  else
    check
  fi
done <"$readme"
check

echo "readme_examples: $passed passed, $failed failed"
((failed == 0))
