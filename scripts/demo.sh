#!/usr/bin/env bash
# Installs what is missing, builds, starts the console. Without a display it runs under
# Xvfb and leaves a screenshot.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/deps.sh
scripts/build.sh build

if [ -z "${DISPLAY:-}" ] && [ -z "${WAYLAND_DISPLAY:-}" ]; then
  shot=${VORELDRV_SCREENSHOT:-$PWD/build/demo-screenshot.png}
  xvfb-run -a -s "-screen 0 1024x768x24" bash -c '
    build/console/voreldrv & app=$!
    sleep 3
    import -window root "$0"
    kill $app; wait $app 2>/dev/null || true' "$shot"
  echo "No display: ran under Xvfb; screenshot at $shot"
else
  exec build/console/voreldrv
fi
