#!/usr/bin/env bash
# Opens the viewer on the radiation example, from a fresh tree as from a built one:
# installs what the build and the run need (scripts/install-deps.sh, no test packages),
# builds ostrel (and calmor while the example has no view factors) in build/release (one
# compiler per core or CMAKE_BUILD_PARALLEL_LEVEL), computes the view factors once on a copy of the example in
# build/examples/radiation, and starts ostrel on it with ORVIX_DIR set to the build, where
# its icons are drawn.  Further arguments go to ostrel.  The bundled files under examples/
# stay as they are.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/install-deps.sh
jobs=${CMAKE_BUILD_PARALLEL_LEVEL:-$(nproc 2>/dev/null || echo 2)}
cmake -S . -B build/release -DCMAKE_BUILD_TYPE=Release -DKLS_TESTS=OFF >/dev/null
run=build/examples/radiation
if [ -f "$run/open_box.kvfm" ]; then
  cmake --build build/release -j "$jobs" --target ostrel
else
  cmake --build build/release -j "$jobs" --target ostrel calmor
  rm -rf "$run"
  mkdir -p build/examples
  cp -r examples/radiation "$run"
  echo "Computing the view factors of the radiation example in $run"
  if ! (cd "$run" && ../../release/calmor/calmor --kprj open_box >calmor.out 2>&1); then
    cat "$run/calmor.out" >&2
    exit 1
  fi
fi
export ORVIX_DIR="$PWD/build/release"
exec build/release/ostrel/ostrel --kmsh examples/radiation/open_box.kmsh \
  --kvfm "$run/open_box.kvfm" "$@"
