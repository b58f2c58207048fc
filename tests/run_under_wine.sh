#!/usr/bin/env bash
# Runs the end-to-end cases against the Windows programs under Wine, where
# the console ends lines with CR LF. The test binary is the native one; it
# starts the .exe files through Wine.
#
# The programs' home is 32-bit Windows: where this machine runs 32-bit code,
# the 32-bit build (build/windows) runs under 32-bit Wine. Where the kernel
# refuses 32-bit executables, 32-bit Wine cannot start at all, so the same
# sources built for 64-bit Windows (build/windows64) run under 64-bit Wine;
# both have a 32-bit long and the same C runtime.
#
# Then it runs the platform tests built as a Windows program, and the
# programs in a real Wine console (tests/wine_console.sh, which needs tmux).
#
# Usage: tests/run_under_wine.sh [NATIVE_BUILD]   (default build/default, built
# by `cmake --workflow --preset test`); it builds the Windows programs itself.
set -euo pipefail
cd "$(dirname "$0")/.."
native=$PWD/${1:-build/default}

if /usr/lib/wine/wine --version >/dev/null 2>&1; then
  arch=win32 wine=/usr/lib/wine/wine server=/usr/lib/wine/wineserver32 preset=windows
elif /usr/lib/wine/wine64 --version >/dev/null 2>&1; then
  arch=win64 wine=/usr/lib/wine/wine64 server=/usr/lib/wine/wineserver64 preset=windows64
  echo "run_under_wine: this machine cannot execute 32-bit code; testing the 64-bit build"
else
  echo "run_under_wine: no Wine that runs here (Debian packages wine32:i386 or wine64)" >&2
  exit 1
fi
echo "run_under_wine: building the Windows programs (preset $preset)"
cmake --workflow --preset "$preset" >/dev/null
windows=$PWD/build/$preset

home=$(mktemp -d)
export WINEPREFIX=$home/prefix WINEARCH=$arch WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml="
export WINESERVER=$server
# A locale whose ANSI code page is UTF-8 (65001), as Windows' "Unicode UTF-8
# for worldwide language support" gives, and that is not Japanese: files and
# pipes then carry the bytes that they carry on Linux, and the end-to-end
# cases hold the Windows programs to the same text. The code pages 1252 and
# 932 are checked on their own below.
# Wine takes the code page of file names from the C library's locale, so the
# locale is made here, in a folder of this run's own (package locales).
mkdir -p "$home/locale"
[[ -f /usr/share/i18n/locales/hi_IN ]] ||
  { echo "run_under_wine: the locale sources are missing: apt-get install locales" >&2; exit 1; }
localedef -i hi_IN -f UTF-8 "$home/locale/hi_IN.UTF-8"
localedef -i ja_JP -f UTF-8 "$home/locale/ja_JP.UTF-8"  # for a Japanese console
# (This shell's own C library cannot take the locale from a folder it was
# not started with, and says so; the programs it starts can.)
{ export LOCPATH=$home/locale LANG=hi_IN.UTF-8 LC_ALL=hi_IN.UTF-8; } 2>/dev/null
unset DISPLAY
trap '"$server" -k >/dev/null 2>&1 || true; rm -rf "$home"' EXIT
# A fresh prefix, and a server kept running so that each program starts fast
# and Wine's own first-run messages stay out of the programs' stderr.
echo "run_under_wine: setting up a fresh Wine prefix"
"$wine" wineboot -i >/dev/null 2>&1 </dev/null
"$server" -w
"$server" -p >/dev/null 2>&1
"$wine" cmd /c exit >/dev/null 2>&1 </dev/null

export D88_ORVENCUT=$windows/extract/orvencut.exe
export D88_TELPCUT=$windows/extract/telpcut.exe
export D88_D88INFO=$windows/info/d88info.exe
export D88_TOD88=$windows/convert/tod88.exe
export D88_RUNNER=$wine
export D88_LINE_END=crlf
echo "run_under_wine: running the end-to-end cases under $(basename "$wine")"
# Once in a long while Wine ends a program at its start with status 1 and no
# output (seen once in hundreds of runs, never reproduced). The cases that
# fail are run once more, and the run says which; a case that fails twice
# fails the run.
if ! ctest --test-dir "$native" -R '^EndToEnd' --no-tests=error --timeout 120 \
  --output-on-failure --output-junit "$home/results.xml" </dev/null; then
  echo "run_under_wine: running the failed cases once more"
  ctest --test-dir "$native" --rerun-failed --timeout 120 --output-on-failure </dev/null
  echo "run_under_wine: WARNING: the cases above failed once under Wine and passed the second time"
fi
# ctest names a skipped test but not why; the reason is in its output.
awk '/<testcase / { match($0, /name="[^"]*"/); name = substr($0, RSTART + 6, RLENGTH - 7) }
     / Skipped$/ { getline; print "skipped: " name ": " $0 }' "$home/results.xml" |
  sed -e 's/&apos;/'"'"'/g; s/&quot;/"/g; s/&lt;/</g; s/&gt;/>/g; s/&amp;/\&/g'

echo "run_under_wine: building and running the platform tests as a Windows program"
cmake --build "$windows" --target platform_test >/dev/null
"$wine" "$windows/tests/windows/platform_test.exe" --gtest_brief=1 </dev/null

# A file or a pipe gets the code page of the system: 1252 on English
# Windows, whose "×" is 0xD7 and which lacks Japanese ('?'), and 932 on
# Japanese Windows, where the cutters' line is its Shift_JIS bytes exactly.
echo "run_under_wine: code pages 1252 and 932 in a redirected file"
pages=$(mktemp -d)
"$native/sampledisk/make_sample_disks" "$pages" >/dev/null
codepage() {  # codepage LANG WHAT EXPECTED PROGRAM ARGS... (standard error into standard output)
  local lang=$1 what=$2 expected=$3 got
  shift 3
  got=$(cd "$pages" && { LANG=$lang LC_ALL=$lang "$wine" "$@" 2>&1 </dev/null || true; } |
    head -c 2000 | od -An -tx1 | tr -d ' \n')
  if [[ $got != *"$expected"* ]]; then
    echo "run_under_wine: code page: $what: expected bytes $expected in $got" >&2
    exit 1
  fi
  echo "run_under_wine: code page: $what"
}
times=$(printf ' 80 \xC3\x97 2' | od -An -tx1 | tr -d ' \n')
codepage C.UTF-8 "1252: d88info's × is 0xD7" "20383020d72032" "$D88_D88INFO" -s orvencut-sample.d88
codepage ja_JP.UTF-8 "932: d88info's × is 0x81 0x7E" "383020817e2032" "$D88_D88INFO" -s orvencut-sample.d88
codepage hi_IN.UTF-8 "65001: d88info's × is UTF-8" "${times}" "$D88_D88INFO" -s orvencut-sample.d88
codepage ja_JP.UTF-8 "932: the cutters' line is its Shift_JIS bytes" \
  "837483408343838b82f0834981" "$D88_ORVENCUT" missing.d88
# On Japanese Windows the messages are Japanese: "を開けません" after the file.
codepage ja_JP.UTF-8 "932: the reason in Japanese, in Shift_JIS" "82f08a4a82af82dc82b982f1" \
  "$D88_ORVENCUT" missing.d88
codepage C.UTF-8 "1252: the cutters' line lacks its characters" "3f3f3f3f2e0d0a" "$D88_ORVENCUT" missing.d88
note=$(printf 'orvencut: note: the code page' | od -An -tx1 | tr -d ' \n')
codepage C.UTF-8 "1252: a note says that characters became ?" "$note" "$D88_ORVENCUT" missing.d88
codepage C.UTF-8 "1252 and --utf8: the cutters' line in UTF-8" "e38395e382a1e382a4e383ab" \
  "$D88_ORVENCUT" --utf8 missing.d88
# A set refused, and each file's disks named, in Japanese: valid Shift_JIS
# throughout, "枚" (0x96 0x87) among it.
(cd "$pages" && { LANG=ja_JP.UTF-8 LC_ALL=ja_JP.UTF-8 "$wine" "$D88_ORVENCUT" disk1.d88 disk3.d88 disk4.d88 >refused.txt 2>&1 </dev/null || true; })
if [[ $(od -An -tx1 "$pages/refused.txt" | tr -d ' \n') != *9687* ]] ||
  ! iconv -f CP932 -t UTF-8 "$pages/refused.txt" >/dev/null; then
  echo "run_under_wine: code page: a set refused in Japanese is not Shift_JIS:" >&2
  od -c "$pages/refused.txt" | head -n 20 >&2
  exit 1
fi
echo "run_under_wine: code page: 932: a set refused, in Shift_JIS"
# A pattern that no shell expanded, and a folder, stand for their files in
# the order of the names.
mkdir "$pages/set" && cp "$pages"/disk?.d88 "$pages/set/"
for given in 'disk*.d88' "$(printf 'Z:%s\\set' "${pages//\//\\}")"; do
  output=$(cd "$pages" && { "$wine" "$D88_ORVENCUT" "$given" 2>/dev/null </dev/null || true; })
  joined=$(head -n 1 <<<"$output" | tr -d '\r')
  if [[ $joined != "joined 4 files, in this order: "*'disk1.d88 (image 0 "SYSTEM"), '*'disk4.d88 (image 3 "DATA")' ]]; then
    echo "run_under_wine: orvencut $given did not join the four disks in order: $joined" >&2
    exit 1
  fi
  echo "run_under_wine: orvencut $given joins disk1.d88 to disk4.d88 in order"
done
rm -rf "$pages"

# A file of the run held open by another program (an editor, an emulator):
# nothing is replaced, and the file is named with what to do.
echo "run_under_wine: a file held open by another program"
cmake --build "$windows" --target hold_open >/dev/null
held=$(mktemp -d)
"$native/sampledisk/make_sample_disks" "$held" >/dev/null
mkdir "$held/out"
# Earlier files that differ from the run's: the disks in another order.
(cd "$held/out" && "$wine" "$D88_ORVENCUT" --keep-order ../disk1.d88 ../disk3.d88 ../disk2.d88 \
  ../disk4.d88 >/dev/null 2>&1 </dev/null)
before=$(cd "$held/out" && md5sum DRIVER.BIN MDAT*)
(cd "$held/out" && "$wine" "$windows/tests/windows/hold_open.exe" MDAT5 </dev/null >/dev/null 2>&1 &)
for ((i = 0; i < 300; i++)); do [[ -f $held/out/HELD.txt ]] && break; sleep 0.2; done
[[ -f $held/out/HELD.txt ]] || { echo "run_under_wine: hold_open.exe did not hold MDAT5" >&2; exit 1; }
status=0
said=$(cd "$held/out" && "$wine" "$D88_ORVENCUT" ../disk1.d88 ../disk2.d88 ../disk3.d88 ../disk4.d88 2>&1 </dev/null) ||
  status=$?
said=${said//$'\r'/}
touch "$held/out/RELEASE.txt"
if ((status != 1)) || [[ $said != *"orvencut: MDAT5 is open in another program"* ||
  $before != "$(cd "$held/out" && md5sum DRIVER.BIN MDAT*)" ]]; then
  echo "run_under_wine: a file held open: a file replaced, or not said:" >&2
  echo "$said" >&2
  exit 1
fi
echo "run_under_wine: a file held open by another program replaces nothing, and is named"
rm -rf "$held"

echo "run_under_wine: the programs in a real Wine console (tmux)"
# The console shows text in the terminal's character set: UTF-8.
LANG=C.UTF-8 LC_ALL=C.UTF-8 D88_MAKE_SAMPLES=$native/sampledisk/make_sample_disks tests/wine_console.sh

# README.txt is UTF-8 with a byte-order mark and CR LF, and its Japanese
# line is the programs' own.
readme=$windows/README.txt
line=$'  \xE3\x83\x95\xE3\x82\xA1\xE3\x82\xA4\xE3\x83\xAB\xE3\x82\x92\xE3\x82\xAA\xE3\x83\xBC\xE3\x83\x97\xE3\x83\xB3\xE3\x81\xA7\xE3\x81\x8D\xE3\x81\xBE\xE3\x81\x9B\xE3\x82\x93.\r'
if [[ $(head -c 3 "$readme") != $'\xEF\xBB\xBF' ]] || ! LC_ALL=C grep -qxF "$line" "$readme" ||
  LC_ALL=C grep -q $'[^\r]$' <(sed '$d' "$readme") || ! iconv -f UTF-8 -t UTF-8 "$readme" >/dev/null; then
  echo "run_under_wine: README.txt is not UTF-8 with a byte-order mark, CR LF and the programs' Japanese line" >&2
  exit 1
fi
echo "run_under_wine: README.txt: UTF-8 with a byte-order mark, CR LF, the programs' own Japanese line"
