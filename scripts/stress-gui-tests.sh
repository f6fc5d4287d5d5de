#!/usr/bin/env bash
# Runs the viewer's GUI tests again and again on a busy machine, to show whether they pass
# every time: installs what the tests need (scripts/install-deps.sh --tests), builds the
# test configuration (AddressSanitizer and UndefinedBehaviorSanitizer, leak check on) in
# build/test, starts four busy loops of its own, runs every GUI test through ctest under Xvfb
# 15 rounds (or as many as the first argument says) and prints how many rounds failed.
# Each round's output is kept in build/test/gui-stress/round-<n>.log.  Exits 0 when no
# round failed, 1 otherwise.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/install-deps.sh --tests
rounds=${1:-15}
cmake -S . -B build/test -DCMAKE_BUILD_TYPE=Debug -DKLS_SANITIZE=ON -DKLS_TESTS=ON -DKLS_BENCH=ON >/dev/null
cmake --build build/test -j 4
export ASAN_OPTIONS=detect_leaks=1:abort_on_error=1
export UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1
export LIBGL_ALWAYS_SOFTWARE=1
logs=build/test/gui-stress
rm -rf "$logs"
mkdir -p "$logs"

busy=()
stop_busy()
{
    local pid
    for pid in "${busy[@]}"; do
        kill "$pid" 2>/dev/null || true
    done
    for pid in "${busy[@]}"; do
        wait "$pid" 2>/dev/null || true
    done
    busy=()
}
trap stop_busy EXIT
trap 'stop_busy; exit 130' INT
trap 'stop_busy; exit 143' TERM
for _ in 1 2 3 4; do
    while :; do :; done &
    busy+=("$!")
done

failed=0
for round in $(seq 1 "$rounds"); do
    log=$logs/round-$round.log
    status=0
    (cd build/test &&
         xvfb-run -a -s "-screen 0 1280x1024x24 +extension GLX" \
             ctest --output-on-failure -R "^Ostrel(MainWindow|SceneView|Dialogs|Run|TextAndShots)\." -j4) \
        >"$log" 2>&1 || status=$?
    load=$(cut -d' ' -f1-3 /proc/loadavg)
    if [ "$status" -ne 0 ]; then
        failed=$((failed + 1))
        echo "round $round: failed (load $load):" \
            "$(sed -n 's/^[[:space:]]*[0-9]* - \(Ostrel[^ ]*\) .*/\1/p' "$log" | tr '\n' ' ')"
    else
        echo "round $round: passed (load $load)"
    fi
done
echo "$failed of $rounds rounds failed"
[ "$failed" -eq 0 ]
