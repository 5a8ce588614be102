# Shared by scripts/soak.sh and scripts/bench.sh: a private port directory, virtual boards,
# an Xvfb display and the console driven as an operator drives it. Source it from the
# repository's top folder and call cleanup_session from an EXIT trap.

# Every process started here, stopped (by its id) when the script ends.
session_pids=()
session_dir=$(mktemp -d "${TMPDIR:-/tmp}/voreldrv-session-XXXXXX")
export VORELDRV_PORT_DIR="$session_dir/ports"
mkdir -m 700 "$VORELDRV_PORT_DIR"

cleanup_session() {
  local pid
  for pid in "${session_pids[@]}"; do
    kill -TERM "$pid" 2>/dev/null || true
  done
  for pid in "${session_pids[@]}"; do
    wait "$pid" 2>/dev/null || true
  done
  rm -rf "$session_dir"
}

# Builds the three programs (and the empty window) into build/ when they are missing or old.
build_programs() {
  export CMAKE_CXX_COMPILER_LAUNCHER=${CMAKE_CXX_COMPILER_LAUNCHER:-$(command -v ccache || true)}
  [ -f build/build.ninja ] || cmake -S . -B build -G Ninja >/dev/null
  cmake --build build --target voreldrv voreldrv-sim voreldrv-cli "$@" >/dev/null
}

# start_board NAME LOG [OPTIONS...]: a virtual board published as NAME, its frame log in LOG.
start_board() {
  local name=$1 log=$2
  shift 2
  build/sim/voreldrv-sim "$name" --log "$log" "$@" </dev/null >"$session_dir/$name.out" 2>&1 &
  session_pids+=($!)
  local _
  for _ in $(seq 100); do
    grep -q ' -> ' "$session_dir/$name.out" && return 0
    sleep 0.1
  done
  echo "The virtual board $name did not start:" >&2
  cat "$session_dir/$name.out" >&2
  return 1
}

# Starts Xvfb on a free display and exports DISPLAY.
start_display() {
  # No reset when the last client leaves: a program started during a reset fails to connect.
  Xvfb -displayfd 3 -screen 0 1280x1024x24 -nolisten tcp -noreset 3>"$session_dir/display" 2>/dev/null &
  session_pids+=($!)
  local _
  for _ in $(seq 100); do
    [ -s "$session_dir/display" ] && break
    sleep 0.1
  done
  [ -s "$session_dir/display" ] || { echo "Xvfb did not start" >&2; return 1; }
  export DISPLAY=":$(cat "$session_dir/display")"
}

# wait_window TITLE: the id of the first visible window whose title begins with TITLE.
wait_window() {
  timeout 30 xdotool search --sync --onlyvisible --name "^$1" | head -n 1
}

# click_design WINDOW X Y: a left click at design point (X, Y) of a 740 x 500 window,
# scaled to the window's size.
click_design() {
  local window=$1 x=$2 y=$3 WIDTH HEIGHT
  eval "$(xdotool getwindowgeometry --shell "$window" | grep -E '^(WIDTH|HEIGHT)=')"
  xdotool mousemove --window "$window" $(( x * WIDTH / 740 )) $(( y * HEIGHT / 500 )) click 1
}

# connect_console WINDOW PORT [PACE]: opens the port list, picks PORT by typing its name and
# presses Connect, as an operator does (the port list at (16,432), Connect at (16,466),
# each 105 x 22 at design size). PACE (default 1) stretches the pauses between the steps,
# for a console that answers slowly.
connect_console() {
  local window=$1 port=$2 pace=${3:-1}
  click_design "$window" 68 443
  sleep "$(awk -v p="$pace" 'BEGIN { print 0.5 * p }')"
  xdotool type --delay $(( 50 * pace )) "$port"
  sleep "$(awk -v p="$pace" 'BEGIN { print 0.2 * p }')"
  xdotool key Return
  sleep "$(awk -v p="$pace" 'BEGIN { print 0.3 * p }')"
  click_design "$window" 68 477
}

# count_polls LOG: status requests the board has received so far.
count_polls() {
  grep -c ' rx O' "$1" || true
}

# wait_polled LOG: waits up to 10 s until the board's log shows status polls.
wait_polled() {
  local _
  for _ in $(seq 100); do
    [ "$(count_polls "$1")" -gt 2 ] && return 0
    sleep 0.1
  done
  return 1
}

# proc_figures PID: resident memory in KiB, open descriptors and threads.
proc_figures() {
  local pid=$1 rss threads fds
  rss=$(awk '/^VmRSS:/ {print $2}' "/proc/$pid/status")
  threads=$(awk '/^Threads:/ {print $2}' "/proc/$pid/status")
  fds=$(find "/proc/$pid/fd" -mindepth 1 -maxdepth 1 2>/dev/null | wc -l)
  echo "$rss $fds $threads"
}
