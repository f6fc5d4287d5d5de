#!/usr/bin/env bash
# Installs what the build and the run need (scripts/install-deps.sh, no test packages),
# builds the release configuration in build/release, one compiler per core or
# CMAKE_BUILD_PARALLEL_LEVEL, and runs calmor on the bundled example (a copy of
# examples/plate, so the example stays as it is).
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/install-deps.sh
jobs=${CMAKE_BUILD_PARALLEL_LEVEL:-$(nproc 2>/dev/null || echo 2)}
cmake -S . -B build/release -DCMAKE_BUILD_TYPE=Release -DKLS_TESTS=OFF >/dev/null
cmake --build build/release -j "$jobs"
run=build/release/example/plate
rm -rf "$run"
mkdir -p "$run"
cp examples/plate/plate.kprb examples/plate/plate.kmsh examples/plate/plate.kres "$run"/
cd "$run"
../../calmor/calmor --kprb plate.kprb --kmsh plate.kmsh --kres plate.kres
echo
echo "Results: $run/plate.kres (log: $run/plate.klog)"
