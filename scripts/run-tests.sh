#!/usr/bin/env bash
# Installs what the build and the tests need, with the BLAS and LAPACK builds of the
# memory-limit test (scripts/install-deps.sh --tests), builds the test configuration
# (AddressSanitizer and UndefinedBehaviorSanitizer) in build/test, one compiler per core or
# CMAKE_BUILD_PARALLEL_LEVEL, and runs every test; GUI tests run under Xvfb, through ctest
# and then once more as one whole process.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/install-deps.sh --tests
jobs=${CMAKE_BUILD_PARALLEL_LEVEL:-$(nproc 2>/dev/null || echo 2)}
cmake -S . -B build/test -DCMAKE_BUILD_TYPE=Debug -DKLS_SANITIZE=ON -DKLS_TESTS=ON -DKLS_BENCH=ON >/dev/null
cmake --build build/test -j "$jobs"
export ASAN_OPTIONS=detect_leaks=1:abort_on_error=1
export UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1
root=$PWD
cd build/test
export LIBGL_ALWAYS_SOFTWARE=1
xvfb-run -a -s "-screen 0 1280x1024x24 +extension GLX" ctest --output-on-failure -j "$jobs"
# The GUI tests once more as one process in a shuffled order, as a developer runs them:
# what one test leaves behind must not break another, and no test may hang.  Same
# environment as ctest gives them.
LSAN_OPTIONS="suppressions=$root/tests/data/ostrel_ui/toolkit_leaks.supp" \
  timeout --kill-after=30 900 \
  xvfb-run -a -s "-screen 0 1280x1024x24 +extension GLX" tests/ostrel_ui_tests --gtest_shuffle
