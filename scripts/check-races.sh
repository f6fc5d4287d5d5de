#!/usr/bin/env bash
# Checks the threads for races: builds the ThreadSanitizer configuration
# (-DKLS_SANITIZE_THREAD=ON) in build/tsan and runs, at CALMOR_THREADS 8 (or the count
# given as the first argument), a copy of the radiation example twice (the first run
# computes the view factors on several workers with the .kvfm writer beside them, the
# second loads them), the two parallel plates of bench_radiation (7,200 faces, computed
# then loaded, each run in a process of its own) and the conduction of a cube of 13^3
# cells by the sparse Cholesky (MATRIX_SOLVER 2, bench_calmor: in its process, then as a
# calmor run), whose factors are large enough for page requests.  The cube is solved once
# more by calmor under strace, which shows the page-request threads at work (their
# madvise calls): the script fails if none ran.  Stops at the first report, which names
# the two threads and their stacks; the runs' files stay in build/races.  Installs what
# the build and the benchmarks need, strace too (scripts/install-deps.sh --bench), and
# builds with one compiler per core or CMAKE_BUILD_PARALLEL_LEVEL.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/install-deps.sh --bench
threads=${1:-8}
jobs=${CMAKE_BUILD_PARALLEL_LEVEL:-$(nproc 2>/dev/null || echo 2)}
cmake -S . -B build/tsan -DCMAKE_BUILD_TYPE=RelWithDebInfo -DKLS_SANITIZE_THREAD=ON \
  -DKLS_TESTS=OFF -DKLS_BENCH=ON >/dev/null
cmake --build build/tsan -j "$jobs" --target calmor bench_radiation bench_calmor
export TSAN_OPTIONS="halt_on_error=1 exitcode=66"
export CALMOR_THREADS=$threads
root=$PWD/build/races
rm -rf "$root"
mkdir -p "$root/radiation" "$root/bench" "$root/cube"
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
echo "=== bench_calmor, the 13^3 cube by the sparse Cholesky, $threads threads"
build/tsan/bench/bench_calmor --direct --keep "$root/cube" 1e-9 13 | tee "$root/cube.out"
if grep -q "calmor failed" "$root/cube.out"; then
  echo "a run failed: see its text in $root/cube/cube13/calmor.out" >&2
  exit 1
fi
echo "=== the 13^3 cube again, its page requests seen through strace, $threads threads"
# Only the page requests ask for pages by MADV_POPULATE_WRITE in this run (the .kvfm
# reader, which does too, has nothing to read), each on a thread of its own; strace puts
# the id of the thread before each call, the process's own first.
calmor=$PWD/build/tsan/calmor/calmor
(cd "$root/cube/cube13" &&
  strace -f -qq -e trace=madvise -e signal=none -o "$root/cube.strace" \
    "$calmor" --kprj cube >strace.out)
main=$(awk 'NR == 1 {print $1}' "$root/cube.strace")
requests=$(grep -E '^[0-9]+ +madvise\(.*MADV_POPULATE_WRITE' "$root/cube.strace" |
  awk -v main="$main" '$1 != main {print $1}' | sort -u | wc -l)
echo "page-request threads seen: $requests"
if [ "$requests" -lt 1 ]; then
  echo "no page request ran: the cube no longer exercises that thread" >&2
  exit 1
fi
echo "no race reported"
