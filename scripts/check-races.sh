#!/usr/bin/env bash
# Checks the threads for races: builds the ThreadSanitizer configuration
# (-DKLS_SANITIZE_THREAD=ON) in build/tsan and runs, at CALMOR_THREADS 8 (or the count
# given as the first argument), a copy of the radiation example twice (the first run
# computes the view factors on several workers with the .kvfm writer beside them, the
# second loads them) and the two parallel plates of bench_radiation (7,200 faces, computed
# then loaded, each run in a process of its own).  Stops at the first report, which names
# the two threads and their stacks; the runs' files stay in build/races.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/install-deps.sh
threads=${1:-8}
jobs=$(nproc 2>/dev/null || echo 2)
cmake -S . -B build/tsan -DCMAKE_BUILD_TYPE=RelWithDebInfo -DKLS_SANITIZE_THREAD=ON \
  -DKLS_TESTS=OFF -DKLS_BENCH=ON >/dev/null
cmake --build build/tsan -j "$jobs" --target calmor bench_radiation
export TSAN_OPTIONS="halt_on_error=1 exitcode=66"
export CALMOR_THREADS=$threads
root=$PWD/build/races
rm -rf "$root"
mkdir -p "$root/radiation" "$root/bench"
cp examples/radiation/open_box.kprb examples/radiation/open_box.kmsh \
  examples/radiation/open_box.kres "$root/radiation"/
for run in first second; do
  echo "=== radiation example, $run run, $threads threads"
  (cd "$root/radiation" &&
    "$PWD/../../tsan/calmor/calmor" --kprb open_box.kprb --kmsh open_box.kmsh \
      --kres open_box.kres >"$run.out")
done
echo "=== bench_radiation, the two parallel plates, $threads threads"
# The open box of one cell that the benchmark runs next takes no time; no closed box.
build/tsan/bench/bench_radiation 60 30 1 200 "$root/bench" 0 | tee "$root/bench.out"
if grep -q FAILED "$root/bench.out"; then
  echo "a run failed: see the report above" >&2
  exit 1
fi
echo "no race reported"
