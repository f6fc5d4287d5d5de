#!/usr/bin/env bash
# Installs the dependencies, builds the test configuration (AddressSanitizer and
# UndefinedBehaviorSanitizer) in build/test and runs every test; GUI tests run under Xvfb.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/install-deps.sh
jobs=$(nproc 2>/dev/null || echo 2)
cmake -S . -B build/test -DCMAKE_BUILD_TYPE=Debug -DKLS_SANITIZE=ON -DKLS_TESTS=ON -DKLS_BENCH=ON >/dev/null
cmake --build build/test -j "$jobs"
export ASAN_OPTIONS=detect_leaks=1:abort_on_error=1
export UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1
cd build/test
export LIBGL_ALWAYS_SOFTWARE=1
xvfb-run -a -s "-screen 0 1280x1024x24 +extension GLX" ctest --output-on-failure -j "$jobs"
