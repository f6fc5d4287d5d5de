#!/usr/bin/env bash
# Installs what the build and the run need (scripts/install-deps.sh, no test packages),
# builds the release configuration in build/release (one compiler per core or
# CMAKE_BUILD_PARALLEL_LEVEL) and runs calmor twice on a copy of
# the radiation example in build/examples/radiation: the first run computes the view
# factors, stores them in open_box.kvfm and sets VISIBILITY to 0 in the copied problem
# file; the second run loads them.  The bundled files under examples/ stay as they are.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/install-deps.sh
jobs=${CMAKE_BUILD_PARALLEL_LEVEL:-$(nproc 2>/dev/null || echo 2)}
cmake -S . -B build/release -DCMAKE_BUILD_TYPE=Release -DKLS_TESTS=OFF >/dev/null
cmake --build build/release -j "$jobs" --target calmor
rm -rf build/examples/radiation
mkdir -p build/examples
cp -r examples/radiation build/examples/radiation
cd build/examples/radiation
calmor=../../release/calmor/calmor
for run in first second; do
  echo "=== $run run"
  "$calmor" --kprb open_box.kprb --kmsh open_box.kmsh --kres open_box.kres
done
echo "Results: build/examples/radiation/open_box.kres (view factors: open_box.kvfm)"
