#!/usr/bin/env bash
# Measures the programs against their targets, and says for each whether it
# is met:
#   orvencut on the sample set as four disk files: at most 1.03 times the
#     median wall time of bench/floor.cc, run turn about with it (bench/
#     alternate.cc), a static program that does what
#     orvencut must (each header, each track a cut needs, once, with pread;
#     the eleven files with write, each under a temporary name, then renamed)
#   orvencut on a set whose second disk holds a track of 8 Mi records that
#     never end it (128 MiB): at most 10 times `cat` of the same file
#   d88info on 64 dense disks (1 GiB, 1 Mi records): its CPU time (user and
#     system) at most 4 times that of `cat` of the same file
#   peak memory (RSS) of orvencut, telpcut and d88info on every file: at
#     most 2 MiB above a static program that does nothing, beyond the
#     reader's 64 KiB block buffer
#   peak memory of d88info and tod88 on an IMD and an NFD r1 file of over
#     1 GiB each: at most 16 MiB
# The files (3.4 GB in all) go to a temporary folder, removed at the end.
# Needs: hyperfine and /usr/bin/time (Debian: hyperfine time), python3.
set -euo pipefail
cd "$(dirname "$0")/.."

for tool in hyperfine /usr/bin/time python3; do
  command -v "$tool" >/dev/null || { echo "bench: $tool is missing" >&2; exit 1; }
done

cmake --preset demo >/dev/null
cmake --build --preset demo --target orvencut telpcut d88info tod88 make_sample_disks floor \
  make_bench_files alternate >/dev/null
bin=$PWD/build/default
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
# cpu COMMAND...: user plus system time of one run, in seconds, the least of five.
cpu() {
  local best="" t
  for _ in 1 2 3 4 5; do
    t=$({ /usr/bin/time -f '%U %S' "$@" 2>&1 >/dev/null || true; } | tail -n 1 | awk '{print $1 + $2}')
    best=$(python3 -c "print(min(float('$t'), float('${best:-$t}')))")
  done
  echo "$best"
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
echo "== orvencut on the sample set as four files, against the floor program"
# The two run turn about, so that a machine whose speed drifts slows both.
read -r cut floor ratio < <("$bin/bench/alternate" 1000 "$bin/extract/orvencut" "${set4[@]}" -- \
  "$bin/bench/floor" "${set4[@]}")
printf 'orvencut %.3f ms, floor %.3f ms (medians of 1,000 runs each, turn about)\n' \
  "$(python3 -c "print($cut * 1e3)")" "$(python3 -c "print($floor * 1e3)")"
target "orvencut / floor, wall time" "$ratio" 1.03

echo
echo "== a track of 8 Mi records that never end it (128 MiB), against cat"
runs=10
junk=$(median junk "$bin/extract/orvencut" "$work/junk-track.d88")
catjunk=$(median catjunk cat "$work/junk-track.d88")
printf 'orvencut %.1f ms, cat %.1f ms (medians)\n' "$(python3 -c "print($junk * 1e3)")" \
  "$(python3 -c "print($catjunk * 1e3)")"
target "orvencut / cat, wall time" "$(python3 -c "print($junk / $catjunk)")" 10

echo
echo "== d88info on 64 dense disks (1 GiB, 1 Mi records), against cat"
info=$(cpu "$bin/info/d88info" "$work/dense-64.d88")
catdense=$(cpu cat "$work/dense-64.d88")
printf 'd88info %.3f s, cat %.3f s of CPU (user + system, the least of five runs)\n' "$info" \
  "$catdense"
target "d88info / cat, CPU time" "$(python3 -c "print($info / $catdense)")" 4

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
