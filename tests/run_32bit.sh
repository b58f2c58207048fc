#!/usr/bin/env bash
# Runs the shipped programs, the 32-bit Windows build in the zip, and holds
# what they do to what the native build does on the same input: every file
# byte for byte, standard output and standard error with CR LF line ends,
# and the exit status.
#
# Where this machine runs 32-bit code they run under 32-bit Wine; where it
# refuses it (ENOEXEC), under 32-bit Wine in an emulated x86-64 machine
# (tests/run32.sh, or RUN32 naming another runner), which this script boots
# and powers off.
#
# Usage: tests/run_32bit.sh [NATIVE_BUILD]   (default build/default; the
# Windows build is build/windows, made by `cmake --workflow --preset windows`)
#        tests/run_32bit.sh --boot   boots the emulated machine, where one is
#                                    needed, and leaves it up for a later run
#                                    (its first boot makes a Wine prefix under
#                                    emulation, which takes many minutes)
# RUN32BIT_EMULATED=1 takes the emulated machine even where 32-bit code runs.
set -euo pipefail
cd "$(dirname "$0")/.."
root=$PWD

find_run32() {
  run32=${RUN32:-$root/tests/run32.sh}
  [[ -f $run32 ]] || { echo "run_32bit: no $run32 to run 32-bit code" >&2; exit 1; }
}

if [[ ${1:-} == --boot ]]; then
  [[ -z ${RUN32BIT_EMULATED:-} ]] && /usr/lib/wine/wine --version >/dev/null 2>&1 &&
    exit 0 # 32-bit code runs here
  find_run32
  started=$SECONDS
  echo "run_32bit: booting the emulated machine"
  RUN32_TIMEOUT=${RUN32_TIMEOUT:-300} bash "$run32" setup
  echo "run_32bit: the machine is up after $((SECONDS - started)) s"
  exit 0
fi
native=$root/${1:-build/default}
windows=$root/build/windows
for program in "$windows"/extract/orvencut.exe "$windows"/extract/telpcut.exe \
  "$windows"/info/d88info.exe "$native"/extract/orvencut "$native"/info/d88info \
  "$windows"/convert/tod88.exe "$native"/convert/tod88 "$native"/sampledisk/make_sample_disks; do
  [[ -x $program ]] || { echo "run_32bit: $program is missing; build it first" >&2; exit 1; }
done

# The C++ locale machinery (iostreams) made d88info.exe four times the size
# of the cutters and kept it from starting under emulation; it stays out.
info_size=$(stat -c %s "$windows/info/d88info.exe")
cut_size=$(stat -c %s "$windows/extract/orvencut.exe")
echo "run_32bit: d88info.exe $info_size bytes, orvencut.exe $cut_size bytes"
if ((info_size * 2 > cut_size * 3)); then
  echo "run_32bit: d88info.exe is more than 1.5 times the size of orvencut.exe" >&2
  exit 1
fi

work=$(mktemp -d "$root/build/run32bit.XXXXXX")
started=$SECONDS
# Wine runs in a locale whose code page is UTF-8 (65001), so that a file or
# a pipe gets the bytes that the native programs write; the C library's
# locale, from which Wine takes the code page of file names, is made here
# (package locales), in a folder that the emulated machine sees too.
mkdir "$work/locale"
[[ -f /usr/share/i18n/locales/hi_IN ]] ||
  { echo "run_32bit: the locale sources are missing: apt-get install locales" >&2; exit 1; }
localedef -i hi_IN -f UTF-8 "$work/locale/hi_IN.UTF-8"
utf8_locale=(LOCPATH="$work/locale" LANG=hi_IN.UTF-8 LC_ALL=hi_IN.UTF-8)
if [[ -z ${RUN32BIT_EMULATED:-} ]] && /usr/lib/wine/wine --version >/dev/null 2>&1; then
  how="under 32-bit Wine, directly"
  export WINEPREFIX=$work/prefix WINEARCH=win32 WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml="
  export WINESERVER=/usr/lib/wine/wineserver32 LANG=C.UTF-8
  unset DISPLAY
  trap '"$WINESERVER" -k >/dev/null 2>&1 || true; rm -rf "$work"' EXIT
  /usr/lib/wine/wine wineboot -i >/dev/null 2>&1 </dev/null
  # A server kept up between runs; where wineboot's own is still up, that one.
  "$WINESERVER" -p >/dev/null 2>&1 || true
  # runexe DIR PROGRAM ARGS...
  runexe() { (cd "$1" && shift && exec env "${utf8_locale[@]}" /usr/lib/wine/wine "$@" </dev/null); }
else
  how="under 32-bit Wine in an emulated x86-64 machine"
  if [[ -n ${RUN32BIT_EMULATED:-} ]]; then how+=" (as asked)"; else how+=" (this machine refuses 32-bit code)"; fi
  find_run32
  export RUN32_TIMEOUT=${RUN32_TIMEOUT:-300} LANG=C.UTF-8
  trap 'bash "$run32" stop >/dev/null 2>&1 || true; rm -rf "$work"' EXIT
  echo "run_32bit: booting the emulated machine"
  bash "$run32" setup >"$work/setup.log" 2>&1 || { tail -n 30 "$work/setup.log" >&2; exit 1; }
  echo "run_32bit: the machine is up after $((SECONDS - started)) s"
  runexe() {
    local dir=$1
    shift
    bash "$run32" -C "$dir" env "${utf8_locale[@]}" /usr/lib/wine/wine "$@" </dev/null
  }
  # The machine reads this one's files over 9p, whose reads stop at its
  # msize (512,000 bytes), and Wine loads a section with one read: code past
  # that offset in a larger program would come up as zeros. The programs run
  # from the machine's own memory instead.
  shm=/dev/shm/run32bit-$$
  bash "$run32" sh -c "rm -rf $shm && mkdir -p $shm/extract $shm/info $shm/convert &&
    cp $windows/extract/*.exe $shm/extract/ && cp $windows/info/*.exe $shm/info/ &&
    cp $windows/convert/*.exe $shm/convert/" </dev/null
  windows=$shm
fi
echo "run_32bit: the shipped 32-bit programs run $how"

"$native/sampledisk/make_sample_disks" "$work" >/dev/null
japanese=$'\xE3\x83\x87\xE3\x82\xA3\xE3\x82\xB9\xE3\x82\xAF\xEF\xBC\x92.d88'  # ディスク２.d88
cp "$work/telpcut-sample.d88" "$work/$japanese"
printf 'hello this is a text file\n%.0s' {1..240} >"$work/notes.txt"

crlf() { sed 's/$/\r/' "$1"; }
# The native stderr as Windows words it: the hint on giving a set adds a
# drop there.
windows_err() {
  sed -E '/^    (orvencut|telpcut) disk1\.d88 /{p;s/^    ([a-z]+) .*/    or drop them all on \1.exe together/}' "$1" |
    sed 's/$/\r/'
}
passed=0
failed=0
check() {  # check WHAT: compares $work/{win,native}.{out,err,status} and the files
  local what=$1 problem=""
  cmp -s "$work/win.status" "$work/native.status" ||
    problem+=" status $(cat "$work/win.status") (native $(cat "$work/native.status"));"
  cmp -s "$work/win.out" <(crlf "$work/native.out") || problem+=" standard output;"
  cmp -s "$work/win.err" <(windows_err "$work/native.err") || problem+=" standard error;"
  if ! diff -r -q "$work/win" "$work/native" >"$work/files.diff"; then
    problem+=" files: $(tr '\n' ' ' <"$work/files.diff");"
  fi
  if [[ -n $problem ]]; then
    failed=$((failed + 1))
    echo "run_32bit: FAILED: $what:$problem" >&2
    head -c 2000 "$work/win.err" >&2
  else
    passed=$((passed + 1))
    echo "run_32bit: $what: the same as the native program"
  fi
}

# side PROGRAM ARGS...: runs the Windows program and the native one, each in
# a folder of its own holding a copy of each input that the arguments name.
side() {
  local name=$1 input
  shift
  rm -rf "$work/win" "$work/native"
  mkdir "$work/win" "$work/native"
  for input in "$@"; do
    [[ -f $work/$input ]] || continue
    cp "$work/$input" "$work/win/"
    cp "$work/$input" "$work/native/"
  done
  set +e
  runexe "$work/win" "$windows/$(dirname_of "$name")/$name.exe" "$@" \
    >"$work/win.out" 2>"$work/win.err"
  echo $? >"$work/win.status"
  (cd "$work/native" && exec "$native/$(dirname_of "$name")/$name" "$@" </dev/null) \
    >"$work/native.out" 2>"$work/native.err"
  echo $? >"$work/native.status"
  set -e
  for input in "$@"; do
    [[ -f $work/$input ]] && rm -f "$work/win/$input" "$work/native/$input"
  done
  return 0
}
dirname_of() {
  case $1 in
    d88info) echo info ;;
    tod88) echo convert ;;
    *) echo extract ;;
  esac
}

for program in orvencut telpcut d88info tod88; do
  side "$program" --version
  check "$program --version"
done
for program in orvencut telpcut d88info tod88; do
  rm -rf "$work/win" && mkdir "$work/win"
  runexe "$work/win" "$windows/$(dirname_of "$program")/$program.exe" /? >"$work/win.out" 2>&1 ||
    true
  if head -n 1 "$work/win.out" | grep -q "^usage: $program "; then
    passed=$((passed + 1))
    echo "run_32bit: $program /?: the help"
  else
    failed=$((failed + 1))
    echo "run_32bit: FAILED: $program /? gives no help" >&2
  fi
done
for program in orvencut telpcut; do
  for sample in orvencut-sample.d88 telpcut-sample.d88; do
    side "$program" "$sample"
    check "$program $sample ($(find "$work/win" -type f | wc -l) files)"
  done
  side "$program" notes.txt
  check "$program refuses a text file"
done
side orvencut disk1.d88 disk2.d88 disk3.d88 disk4.d88
check "orvencut on the set's four disk files ($(find "$work/win" -type f | wc -l) files)"
side orvencut disk1.d88 disk3.d88 disk4.d88
check "orvencut refuses three disks of a set of four"
for args in "orvencut-sample.d88" "--json orvencut-sample.d88" "$japanese" "--json $japanese" \
  "notes.txt"; do
  # shellcheck disable=SC2086 # the words of each case
  side d88info $args
  check "d88info $args"
done

side tod88 disk1.d88 disk2.d88 -o set.d88
check "tod88 joining two disk files"

echo "run_32bit: $passed passed, $failed failed, in $((SECONDS - started)) s, $how"
((failed == 0))
