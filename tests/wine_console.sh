#!/usr/bin/env bash
# The Windows programs in a real Wine console, read off the screen of a tmux
# pane of our own: the cutters' Shift_JIS message and a Japanese file name
# show as Japanese, a program run from a prompt does not wait, and one whose
# console is its own (as a double-click gives it) says where its files are
# and waits for Enter. tests/run_under_wine.sh runs this with its prefix and
# the programs in the environment (D88_RUNNER, D88_ORVENCUT, D88_TELPCUT,
# D88_D88INFO, D88_MAKE_SAMPLES).
set -euo pipefail
: "${D88_RUNNER:?}" "${D88_ORVENCUT:?}" "${D88_TELPCUT:?}" "${D88_D88INFO:?}" "${D88_MAKE_SAMPLES:?}"

work=$(mktemp -d)
# Each console gets a tmux server of its own: a new session on a server that
# is still going down after kill-server fails with "server exited
# unexpectedly".
servers=0
socket=d88console-$$-0
pane() { tmux -L "$socket" -u "$@"; }
console() {
  servers=$((servers + 1))
  socket=d88console-$$-$servers
  pane new-session -d -s test -x 200 -y 40 "$@"
}
trap 'for ((i = 1; i <= servers; i++)); do tmux -L "d88console-$$-$i" kill-server >/dev/null 2>&1 || true; done; rm -rf "$work"' EXIT
cd "$work"

"$D88_MAKE_SAMPLES" . >/dev/null
japanese=$'\xE3\x83\x87\xE3\x82\xA3\xE3\x82\xB9\xE3\x82\xAF\xEF\xBC\x92.d88'  # ディスク２.d88
# One image with no track, named TEST: its listing fits on the screen.
printf 'TEST\0\0\0\0\0\0\0\0\0\0\0\0%012d\xB0\x02\0\0%0656d' 0 0 | tr '0' '\0' >"$japanese"

dos() { printf 'Z:%s' "${1//\//\\}"; }
# The screen's lines, a line that wraps joined again.
screen() { pane capture-pane -p -J -t test -S -60; }
# Waits until the screen shows the text, for up to a minute.
expect() {
  local i
  for ((i = 0; i < 300; i++)); do
    screen | grep -qF -- "$1" && return 0
    sleep 0.2
  done
  echo "wine_console: the screen never showed: $1" >&2
  screen >&2
  exit 1
}
checks=0
# The words English sentences are made of; none is the name of a file, a
# disk, an option or a format. The prompt's lines (the commands typed) and
# the programs' fixed usage line, the same in every language, aside.
english=(the a an of not and or to in at for with from no file files disk disks
  image images bytes byte read written cannot warning hint usage track tracks
  sector sectors whole cut short set order name names give holds hold such as
  unknown error status skipped padding passed over open exists press close window)
no_english() {
  local word found="" words=" ${english[*]} "
  while read -r word; do
    [[ $words == *" $word "* ]] && found+=" $word"
  done < <(pane capture-pane -p -J -t test -S -2000 | grep -v -e '^Z:' -e '^Usage: ' | grep -oE '[A-Za-z0-9._/*\\-]+')
  if [[ -n $found ]]; then
    echo "wine_console: $1 shows English words:$found" >&2
    pane capture-pane -p -J -t test -S -2000 >&2
    exit 1
  fi
  passed "$1 shows no English word"
}
passed() {
  checks=$((checks + 1))
  echo "wine_console: $1"
}

console "$D88_RUNNER cmd"
expect "$(dos "$work")>"
pane send-keys -t test "$(dos "$D88_ORVENCUT") missing.d88" Enter
expect $'\xE3\x83\x95\xE3\x82\xA1\xE3\x82\xA4\xE3\x83\xAB\xE3\x82\x92\xE3\x82\xAA\xE3\x83\xBC\xE3\x83\x97\xE3\x83\xB3\xE3\x81\xA7\xE3\x81\x8D\xE3\x81\xBE\xE3\x81\x9B\xE3\x82\x93.'
expect "orvencut: cannot open missing.d88: No such file or directory"
passed "the open-failure message reads in Japanese"
pane send-keys -t test "$(dos "$D88_D88INFO") $japanese" Enter
expect "$japanese: D88 file, 1 disk image, whole"
expect "  disk size 688 bytes, not write-protected"
passed "d88info shows a Japanese file name as it is"
if screen | grep -qF "Press Enter"; then
  echo "wine_console: a program run from a prompt waited for Enter" >&2
  exit 1
fi
passed "programs run from a prompt do not wait"
pane kill-server

# Started on its own, as a double-click starts it: the console is its own.
console \
  "$D88_RUNNER $(printf %q "$D88_TELPCUT") telpcut-sample.d88; echo exited with \$?; sleep 600"
expect "The files are in $(dos "$work")."
expect "Press Enter to close this window."
sleep 1
if screen | grep -qF "exited with"; then
  echo "wine_console: telpcut did not wait for Enter" >&2
  exit 1
fi
pane send-keys -t test Enter
expect "exited with 0"
passed "a console of its own says where the files are and waits for Enter"
pane kill-server

# Dropped on the program, as Explorer starts it: its own console, the files
# with their folders and in no useful order, the program started in another
# folder. They are taken in the order of their names, which the program
# says and asks about; Enter takes it. They are named without their folder,
# and the files go beside them.
mkdir set elsewhere
mv disk1.d88 disk2.d88 disk3.d88 disk4.d88 set/
dropped=""
for n in 3 1 4 2; do dropped+=" $(printf %q "$(dos "$work/set/disk$n.d88")")"; done
console "cd elsewhere && $D88_RUNNER $(printf %q "$D88_ORVENCUT")$dropped; echo exited with \$?; sleep 600"
expect 'orvencut: the order of the disks comes from the file names: 1 disk1.d88 "SYSTEM", 2 disk2.d88 "DRIVER", 3 disk3.d88 "PROGRAM", 4 disk4.d88 "DATA"'
expect "Press Enter to read them in this order, or type their numbers in disk order (such as 2 1 3 4) and press Enter."
pane send-keys -t test Enter
expect 'joined 4 files, in this order: disk1.d88 (image 0 "SYSTEM"), disk2.d88 (image 1 "DRIVER"), disk3.d88 (image 2 "PROGRAM"), disk4.d88 (image 3 "DATA")'
expect "The files are in $(dos "$work/set")."
pane send-keys -t test Enter
expect "exited with 0"
if [[ ! -f set/DRIVER.BIN || ! -f set/MDAT10 || -n $(ls elsewhere) ]]; then
  echo "wine_console: a drop did not write beside the disks" >&2
  exit 1
fi
passed "a drop is taken in the order of the names once Enter confirms it, and writes beside the disks"
pane kill-server

# Disks whose names sort out of disk order, dropped: the user types the
# order at the prompt, after a wrong try.
mkdir named
for pair in 1:SYSTEM 2:DRIVER 3:PROGRAM 4:DATA; do cp "set/disk${pair%%:*}.d88" "named/${pair#*:}.d88"; done
dropped=""
for name in PROGRAM SYSTEM DATA DRIVER; do dropped+=" $(printf %q "$(dos "$work/named/$name.d88")")"; done
console "cd elsewhere && $D88_RUNNER $(printf %q "$D88_ORVENCUT")$dropped; echo exited with \$?; sleep 600"
expect 'orvencut: the order of the disks comes from the file names: 1 DATA.d88 "DATA", 2 DRIVER.d88 "DRIVER", 3 PROGRAM.d88 "PROGRAM", 4 SYSTEM.d88 "SYSTEM"'
expect "(such as 2 1 3 4) and press Enter."
pane send-keys -t test -l "4 2 3"
pane send-keys -t test Enter
expect '"4 2 3" is not an order of the numbers 1 to 4: type each number once, such as 2 1 3 4'
pane send-keys -t test -l "4 2 3 1"
pane send-keys -t test Enter
expect 'joined 4 files, in this order: SYSTEM.d88 (image 0 "SYSTEM"), DRIVER.d88 (image 1 "DRIVER"), PROGRAM.d88 (image 2 "PROGRAM"), DATA.d88 (image 3 "DATA")'
expect "The files are in $(dos "$work/named")."
pane send-keys -t test Enter
expect "exited with 0"
if ! cmp -s named/DRIVER.BIN set/DRIVER.BIN || ! cmp -s named/MDAT1 set/MDAT1; then
  echo "wine_console: the order typed at the prompt was not the order read" >&2
  exit 1
fi
passed "a drop whose names sort out of disk order is read in the order typed at the prompt"
pane kill-server

# Disks named ディスク１ to ディスク４, widths mixed, dropped: the question's
# own example, 2 1 3 4, is contradicted by the numbers: both orders are
# shown and the question asked again, and Enter then takes the numbers'.
mkdir widths
kana=$'\xE3\x83\x87\xE3\x82\xA3\xE3\x82\xB9\xE3\x82\xAF'  # ディスク
digits=($'\xEF\xBC\x91' 2 $'\xEF\xBC\x93' 4)                  # １ 2 ３ 4
dropped=""
for n in 4 2 3 1; do
  cp "set/disk$n.d88" "widths/$kana${digits[n - 1]}.d88"
  dropped+=" $(printf %q "$(dos "$work/widths/$kana${digits[n - 1]}.d88")")"
done
console "cd elsewhere && $D88_RUNNER $(printf %q "$D88_ORVENCUT")$dropped; echo exited with \$?; sleep 600"
expect "orvencut: the order of the disks comes from the file names: 1 $kana${digits[0]}.d88 \"SYSTEM\", 2 $kana${digits[1]}.d88 \"DRIVER\""
expect "(such as 2 1 3 4) and press Enter."
pane send-keys -t test -l "2 1 3 4"
pane send-keys -t test Enter
expect "orvencut: the numbers in the names put the disks in another order than the one typed; type it again to read them so all the same"
expect "    in the order of their numbers: $kana${digits[0]}.d88 \"SYSTEM\", $kana${digits[1]}.d88 \"DRIVER\""
pane send-keys -t test Enter
expect "joined 4 files, in this order: $kana${digits[0]}.d88 (image 0 \"SYSTEM\"), $kana${digits[1]}.d88 (image 1 \"DRIVER\")"
expect "The files are in $(dos "$work/widths")."
pane send-keys -t test Enter
expect "exited with 0"
if ! cmp -s widths/DRIVER.BIN set/DRIVER.BIN || ! cmp -s widths/MDAT1 set/MDAT1; then
  echo "wine_console: an order typed against the disks' numbers was read without a second question" >&2
  exit 1
fi
passed "an order typed that the numbers contradict is asked about again, with both orders"
pane kill-server

# A disk dropped on d88info: the window stops at its end, so the lines of
# the file and its images are said again there, above "Press Enter".
console "$D88_RUNNER $(printf %q "$D88_D88INFO") $(printf %q "$(dos "$work/set/disk4.d88")"); echo exited with \$?; sleep 600"
expect "Press Enter to close this window."
if ! screen | grep -B4 -F "Press Enter" | grep -qF 'disk4.d88: D88 file, 1 disk image, whole'; then
  echo "wine_console: a drop on d88info did not repeat its first lines at the end" >&2
  screen >&2
  exit 1
fi
pane send-keys -t test Enter
expect "exited with 0"
passed "a drop on d88info repeats the file's lines where the window stops"
pane kill-server

# Double-clicked with no file: it asks for the files, and a path dragged
# into the window (quoted, for it holds a space) and Enter run it.
mkdir "my disks" && cp telpcut-sample.d88 "my disks/"
console "cd elsewhere && $D88_RUNNER $(printf %q "$D88_TELPCUT"); echo exited with \$?; sleep 600"
expect "Drop the disk files on this window, then press Enter."
pane send-keys -t test -l "\"$(dos "$work/my disks/telpcut-sample.d88")\""
pane send-keys -t test Enter
expect "The files are in $(dos "$work/my disks")."
pane send-keys -t test Enter
expect "exited with 0"
[[ -f "my disks/LDAT13" ]] || { echo "wine_console: the path typed in was not cut" >&2; exit 1; }
passed "double-clicked, it reads the path dragged into its window"
pane kill-server

# Double-clicked, the disks dragged into its window one at a time in disk
# order: read in that order, not the names', and not asked about.
mkdir typed
console "cd typed && $D88_RUNNER $(printf %q "$D88_ORVENCUT"); echo exited with \$?; sleep 600"
expect "Drop the disk files on this window, then press Enter."
for name in SYSTEM DRIVER PROGRAM DATA; do
  pane send-keys -t test -l "$(dos "$work/named/$name.d88") "
done
pane send-keys -t test Enter
expect 'joined 4 files, in this order: SYSTEM.d88 (image 0 "SYSTEM"), DRIVER.d88 (image 1 "DRIVER"), PROGRAM.d88 (image 2 "PROGRAM"), DATA.d88 (image 3 "DATA")'
expect "The files are in $(dos "$work/named")."
if screen | grep -qF "comes from the file names"; then
  echo "wine_console: paths typed into the window were taken as an order of names" >&2
  exit 1
fi
pane send-keys -t test Enter
expect "exited with 0"
passed "paths typed into a double-clicked window keep the order typed"
pane kill-server

# On Japanese Windows the console shows the messages in Japanese: "を開けません"
# after the file's name. (run_under_wine.sh made the locale, in LOCPATH.)
console "LC_ALL=ja_JP.UTF-8 LANG=ja_JP.UTF-8 $D88_RUNNER cmd"
expect "$(dos "$work")>"
pane send-keys -t test "$(dos "$D88_ORVENCUT") missing.d88" Enter
expect $'orvencut: missing.d88 \xE3\x82\x92\xE9\x96\x8B\xE3\x81\x91\xE3\x81\xBE\xE3\x81\x9B\xE3\x82\x93'
passed "a Japanese console shows the reason in Japanese"
# ... and d88info's listing in Japanese: "D88 ファイル、ディスクイメージ 1 枚、欠けなし"
pane send-keys -t test "$(dos "$D88_D88INFO") -s telpcut-sample.d88" Enter
expect $'telpcut-sample.d88: D88 \xE3\x83\x95\xE3\x82\xA1\xE3\x82\xA4\xE3\x83\xAB\xE3\x80\x81\xE3\x83\x87\xE3\x82\xA3\xE3\x82\xB9\xE3\x82\xAF\xE3\x82\xA4\xE3\x83\xA1\xE3\x83\xBC\xE3\x82\xB8 1 \xE6\x9E\x9A\xE3\x80\x81\xE6\xAC\xA0\xE3\x81\x91\xE3\x81\xAA\xE3\x81\x97'
passed "a Japanese console shows d88info's listing in Japanese"
pane send-keys -t test "$(dos "$D88_ORVENCUT") set\\disk1.d88 set\\disk3.d88 set\\disk4.d88" Enter
expect 'disk4.d88: '
pane send-keys -t test "$(dos "$D88_TELPCUT") --help" Enter
expect '--utf8'
no_english "a Japanese console"
pane kill-server
# ... and so does a program that has a console of its own.
console "LC_ALL=ja_JP.UTF-8 LANG=ja_JP.UTF-8 $D88_RUNNER $(printf %q "$D88_ORVENCUT"); sleep 600"
expect 'Enter'
pane send-keys -t test Enter
expect 'Usage: orvencut'
sleep 1
no_english "a Japanese console of a program's own"
echo "wine_console: $checks passed, 0 failed"
