#!/usr/bin/env bash
# Measures the programs against their targets, and says for each whether it
# is met. A cost too short to time steadily is counted in instructions
# (valgrind's callgrind repeats exactly); reads are counted in bytes
# (strace); CPU time in microseconds (getrusage).
#   orvencut on the sample set as four disk files: at most 2 times the
#     instructions of bench/floor.cc, a static program that does what
#     orvencut must (each header, the sample that tells disks apart, each
#     track a cut needs, once, with pread; the eleven files, each written
#     whole and flushed under a temporary name, then renamed)
#   orvencut on a file of 64 dense disks (1 GiB): at most 1.25 times its
#     instructions on the sample set (no cost that grows with the file)
#   orvencut on a set whose second disk holds a track of 8 Mi records that
#     never end it (128 MiB): at most 10 times `cat` of the same file
#   d88info on 64 dense disks (1 GiB, 1 Mi records): each byte read at most
#     once (text, -s and --json), and its CPU time (user and system) at
#     most 2 times that of `cat` of the same file
#   peak memory (RSS) of orvencut, telpcut and d88info on every file: at
#     most 2 MiB above a static program that does nothing, beyond the
#     reader's 64 KiB block buffer
#   peak memory of d88info and tod88 on an IMD and an NFD r1 file of over
#     1 GiB each: at most 16 MiB
# The files (3.4 GB in all) go to a temporary folder, removed at the end.
# Needs (Debian): hyperfine time valgrind strace python3.
set -euo pipefail
cd "$(dirname "$0")/.."

for tool in hyperfine /usr/bin/time valgrind strace python3; do
  command -v "$tool" >/dev/null || { echo "bench: $tool is missing" >&2; exit 1; }
done

cmake --preset bench >/dev/null
cmake --build --preset bench --target orvencut telpcut d88info tod88 make_sample_disks floor \
  make_bench_files >/dev/null
bin=$PWD/build/bench
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
mkdir "$work/out"
echo "bench: writing the files to $work"
"$bin/bench/make_bench_files" "$work"
"$bin/sampledisk/make_sample_disks" "$work" >/dev/null
echo 'int main() { return 0; }' >"$work/nothing.cc"
g++ -O2 -static -o "$work/nothing" "$work/nothing.cc"
set4=("$work/disk1.d88" "$work/disk2.d88" "$work/disk3.d88" "$work/disk4.d88")
# The page cache holds every file before anything is timed.
cat "$work"/*.d88 "$work"/big.* >/dev/null

cd "$work/out"
results=$work/results.txt
: >"$results"
# median NAME COMMAND...: the median wall time of a command, in seconds.
median() {
  local name=$1
  shift
  hyperfine -N -i --warmup 5 --min-runs "$runs" --style none --output=null \
    --export-json "$work/$name.json" "$*" >/dev/null 2>&1
  python3 -c 'import json, sys; print(json.load(open(sys.argv[1]))["results"][0]["median"])' \
    "$work/$name.json"
}
# cpu COMMAND...: user plus system time of one run, in seconds, to the
# microsecond (getrusage), the least of five.
cpu() {
  python3 - "$@" <<'PYTHON'
import resource, subprocess, sys
best = None
for _ in range(5):
    before = resource.getrusage(resource.RUSAGE_CHILDREN)
    subprocess.run(sys.argv[1:], stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    after = resource.getrusage(resource.RUSAGE_CHILDREN)
    spent = (after.ru_utime - before.ru_utime) + (after.ru_stime - before.ru_stime)
    best = spent if best is None else min(best, spent)
print(best)
PYTHON
}
# instructions COMMAND...: the instructions one run executes (callgrind),
# in the current folder.
instructions() {
  valgrind --tool=callgrind --callgrind-out-file=/dev/null "$@" 2>&1 >/dev/null |
    sed -n 's/.*Collected : \([0-9]*\).*/\1/p'
}
# bytes_read COMMAND...: the bytes that one run reads from files.
bytes_read() {
  strace -f -e trace=read,pread64 -o "$work/strace.txt" "$@" >/dev/null 2>&1 || true
  python3 -c 'import re, sys
print(sum(int(m.group(1)) for line in open(sys.argv[1])
          if (m := re.search(r"= (\d+)$", line.strip())) and ("read(" in line or "pread64(" in line)
          and "/etc/" not in line))' "$work/strace.txt"
}
# rss COMMAND...: peak resident memory of one run, in KiB.
rss() { { /usr/bin/time -f '%M' "$@" 2>&1 >/dev/null || true; } | tail -n 1; }
# target WHAT VALUE LIMIT: says the figure and whether it is within its target.
target() {
  local verdict
  verdict=$(python3 -c "print('met' if $2 <= $3 else 'NOT MET')")
  printf '%-60s %10.3f  (target %s: %s)\n' "$1" "$2" "$3" "$verdict" | tee -a "$results"
}

echo
echo "== orvencut on the sample set as four files, against the floor program (instructions)"
rm -f ./*
cut=$(instructions "$bin/extract/orvencut" "${set4[@]}")
rm -f ./*
floor=$(instructions "$bin/bench/floor" "${set4[@]}")
rm -f ./*
dense=$(instructions "$bin/extract/orvencut" "$work/dense-64.d88")
rm -f ./*
printf 'orvencut %s, floor %s, orvencut on 64 dense disks (1 GiB) %s instructions\n' "$cut" \
  "$floor" "$dense"
target "orvencut / floor, instructions" "$(python3 -c "print($cut / $floor)")" 2
target "orvencut on 1 GiB / on the sample set, instructions" \
  "$(python3 -c "print($dense / $cut)")" 1.25

echo
echo "== a track of 8 Mi records that never end it (128 MiB), against cat"
runs=10
junk=$(median junk "$bin/extract/orvencut" "$work/junk-track.d88")
catjunk=$(median catjunk cat "$work/junk-track.d88")
printf 'orvencut %.1f ms, cat %.1f ms (medians)\n' "$(python3 -c "print($junk * 1e3)")" \
  "$(python3 -c "print($catjunk * 1e3)")"
target "orvencut / cat, wall time" "$(python3 -c "print($junk / $catjunk)")" 10

echo
echo "== d88info on 64 dense disks (1 GiB, 1 Mi records): bytes read, and CPU against cat"
size=$(stat -c %s "$work/dense-64.d88")
for options in "" "-s" "--json"; do
  # shellcheck disable=SC2086 # the options' words, none for the text
  read_bytes=$(bytes_read "$bin/info/d88info" $options "$work/dense-64.d88")
  target "d88info ${options:-(text)}: bytes read / file size" \
    "$(python3 -c "print($read_bytes / $size)")" 1
done
info=$(cpu "$bin/info/d88info" "$work/dense-64.d88")
catdense=$(cpu cat "$work/dense-64.d88")
printf 'd88info %.4f s, cat %.4f s of CPU (user + system, the least of five runs)\n' "$info" \
  "$catdense"
target "d88info / cat, CPU time" "$(python3 -c "print($info / $catdense)")" 2

echo
echo "== peak memory, above a static program that does nothing"
base=$(rss "$work/nothing")
limit=$((2048 + 64))
printf '%-60s %10s KiB\n' "nothing (the base)" "$base"
for run in "orvencut sample set:$bin/extract/orvencut ${set4[*]}" \
  "orvencut junk track:$bin/extract/orvencut $work/junk-track.d88" \
  "telpcut sample:$bin/extract/telpcut $work/telpcut-sample.d88" \
  "d88info dense 1 GiB:$bin/info/d88info $work/dense-64.d88" \
  "d88info --json dense 1 GiB:$bin/info/d88info --json $work/dense-64.d88"; do
  name=${run%%:*}
  # shellcheck disable=SC2086 # the command's words
  peak=$(rss ${run#*:})
  target "$name, KiB above the base" "$((peak - base))" "$limit"
done

echo
echo "== peak memory on the other formats, over 1 GiB each"
for run in "d88info big IMD:$bin/info/d88info $work/big.imd" \
  "d88info --json big IMD:$bin/info/d88info --json $work/big.imd" \
  "d88info big NFD r1:$bin/info/d88info $work/big.nfd" \
  "tod88 big IMD:$bin/convert/tod88 --force $work/big.imd -o $work/out/imd.d88" \
  "tod88 big NFD r1:$bin/convert/tod88 --force $work/big.nfd -o $work/out/nfd.d88"; do
  name=${run%%:*}
  # shellcheck disable=SC2086 # the command's words
  peak=$(rss ${run#*:})
  target "$name, KiB" "$peak" $((16 * 1024))
done

echo
echo "== summary"
cat "$results"
! grep -q "NOT MET" "$results"
