#!/usr/bin/env bash
# Installs what is missing, builds, starts the virtual board as COM1 and then the console;
# the board stops when the console ends. Without a display the console runs under Xvfb and
# leaves a screenshot.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/deps.sh
scripts/build.sh build

# The board publishes COM1 in the same port directory the console looks in.
simout=$(mktemp)
build/sim/voreldrv-sim COM1 </dev/null >"$simout" 2>&1 &
sim=$!
# SIGTERM, not SIGINT: a shell without job control starts background programs with SIGINT ignored.
stop_sim() {
  kill -TERM "$sim" 2>/dev/null && wait "$sim" 2>/dev/null || true
  rm -f "$simout"
}
trap stop_sim EXIT

for _ in $(seq 100); do
  grep -q ' -> ' "$simout" && break
  kill -0 "$sim" 2>/dev/null || break
  sleep 0.1
done
if kill -0 "$sim" 2>/dev/null; then
  head -n 1 "$simout"
else
  code=0
  wait "$sim" || code=$?
  cat "$simout" >&2
  if [ "$code" -ne 3 ]; then
    echo "The virtual board did not start (exit code $code)." >&2
    exit 1
  fi
  echo "COM1 is taken already (another virtual board?); the console can use that one." >&2
fi

if [ -z "${DISPLAY:-}" ] && [ -z "${WAYLAND_DISPLAY:-}" ]; then
  shot=${VORELDRV_SCREENSHOT:-$PWD/build/demo-screenshot.png}
  xvfb-run -a -s "-screen 0 1024x768x24" bash -c '
    build/console/voreldrv & app=$!
    sleep 3
    import -window root "$0"
    kill $app; wait $app 2>/dev/null || true' "$shot"
  echo "No display: ran under Xvfb; screenshot at $shot"
else
  build/console/voreldrv
fi
