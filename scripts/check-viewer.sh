#!/usr/bin/env bash
# The acceptance check of the README's viewer command: runs `bash scripts/run-viewer.sh`
# on a virtual display (Xvfb, Mesa's software OpenGL), waits for the main window, dumps
# it (xwd), ends the viewer and checks that the picture shows the model.  The picture is
# left in build/viewer-check/viewer.png.  Installs, besides what the viewer's build needs,
# Xvfb, xwd, xwininfo and python3 (scripts/install-deps.sh --viewer-check).  A fresh tree
# builds first: the wait allows CHECK_VIEWER_TIMEOUT seconds (default 1800).
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/install-deps.sh --viewer-check
out=build/viewer-check
mkdir -p "$out"
export LIBGL_ALWAYS_SOFTWARE=1
export CHECK_VIEWER_TIMEOUT="${CHECK_VIEWER_TIMEOUT:-1800}"
exec xvfb-run -a -s "-screen 0 1280x1024x24 +extension GLX" bash -c '
  set -euo pipefail
  out=$1
  bash scripts/run-viewer.sh >"$out/viewer.log" 2>&1 &
  viewer=$!
  shown=0
  for ((t = 0; t < CHECK_VIEWER_TIMEOUT; t++)); do
    if xwininfo -name Ostrel >/dev/null 2>&1; then shown=1; break; fi
    if ! kill -0 "$viewer" 2>/dev/null; then break; fi
    sleep 1
  done
  if [ "$shown" -ne 1 ]; then
    kill "$viewer" 2>/dev/null || true
    echo "the viewer window did not appear; its output:" >&2
    cat "$out/viewer.log" >&2
    exit 1
  fi
  sleep 5 # the first frames of software GL
  xwd -name Ostrel -silent -out "$out/viewer.xwd"
  kill "$viewer"
  wait "$viewer" 2>/dev/null || true
  python3 scripts/check-viewer-picture.py "$out/viewer.xwd" "$out/viewer.png"
' check-viewer "$out"
