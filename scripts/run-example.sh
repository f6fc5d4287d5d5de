#!/usr/bin/env bash
# Installs the dependencies, builds the release configuration in build/release and runs
# calmor on the bundled example.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/install-deps.sh
jobs=$(nproc 2>/dev/null || echo 2)
cmake -S . -B build/release -DCMAKE_BUILD_TYPE=Release -DKLS_TESTS=OFF >/dev/null
cmake --build build/release -j "$jobs"
if [ -x build/release/calmor/calmor ] && [ -f examples/plate/plate.kprb ]; then
  cd examples/plate
  ../../build/release/calmor/calmor --kprb plate.kprb --kmsh plate.kmsh --kres plate.kres
else
  echo "Built everything under build/release; the solver cannot run an example yet."
fi
