#!/usr/bin/env bash
# Measures orvencut and telpcut on the sample disks: median wall time against
# a static program that does nothing, system calls, peak memory, and the same
# run on a sparse 64-image D88 file of over 1 GiB, to show that the cost does
# not grow with the size of the file.
# Needs: hyperfine, strace, /usr/bin/time (Debian: hyperfine strace time).
set -euo pipefail
cd "$(dirname "$0")/.."

for tool in hyperfine strace /usr/bin/time python3; do  # python3: the table of medians
  command -v "$tool" >/dev/null || { echo "bench: $tool is missing" >&2; exit 1; }
done

cmake --preset demo >/dev/null
cmake --build --preset demo --target orvencut telpcut make_sample_disks >/dev/null
bin=$PWD/build/default
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
mkdir "$work/out"
"$bin/sampledisk/make_sample_disks" "$work" >/dev/null

echo 'int main() { return 0; }' >"$work/nothing.cc"
g++ -O2 -static -o "$work/nothing" "$work/nothing.cc"

"$bin/sampledisk/make_sample_disks" --large "$work" >/dev/null

cd "$work/out"
echo "== median wall time (hyperfine)"
hyperfine -N --warmup 20 --min-runs 300 --style none --export-json "$work/times.json" \
  -n nothing "$work/nothing" \
  -n "orvencut sample ($(du -h --apparent-size ../orvencut-sample.d88 | cut -f1))" \
  "$bin/extract/orvencut ../orvencut-sample.d88" \
  -n "orvencut 64 images ($(du -h --apparent-size ../large-64.d88 | cut -f1), sparse)" \
  "$bin/extract/orvencut ../large-64.d88" \
  -n "telpcut sample" "$bin/extract/telpcut ../telpcut-sample.d88" >/dev/null 2>&1
python3 - "$work/times.json" <<'PY'
import json, sys
results = json.load(open(sys.argv[1]))["results"]
base = results[0]["median"]
print(f"{'run':<36} {'median (ms)':>12} {'over nothing (ms)':>18}")
for r in results:
    print(f"{r['command']:<36} {r['median'] * 1e3:>12.2f} {(r['median'] - base) * 1e3:>18.2f}")
PY

echo
echo "== system calls and peak memory"
printf '%-36s %10s %14s\n' run syscalls "peak RSS (KiB)"
measure() {
  local name=$1
  shift
  local calls rss
  calls=$(strace -f -c -o "$work/strace.txt" "$@" >/dev/null && awk '/^100.00/ {print $4}' "$work/strace.txt")
  rss=$(/usr/bin/time -f '%M' "$@" 2>&1 >/dev/null | tail -n 1)
  printf '%-36s %10s %14s\n' "$name" "$calls" "$rss"
}
measure nothing "$work/nothing"
measure "orvencut sample" "$bin/extract/orvencut" ../orvencut-sample.d88
measure "orvencut 64 images, over 1 GiB" "$bin/extract/orvencut" ../large-64.d88
measure "telpcut sample" "$bin/extract/telpcut" ../telpcut-sample.d88
