#!/usr/bin/env bash
# scripts/bench.sh [SECONDS]
#
# Measures the performance figures side by side in one run, under Xvfb, and prints them as
# a table of ratios: the console's status period (from its virtual board's frame log)
# against the 100 ms floor; the console's CPU and resident memory while disconnected and
# while connected against an empty Qt Widgets window of the same build and a ticking one
# (the same window with a timer that does nothing every 100 ms, the least a display
# refreshed at that rate costs), all running at the same time; the same phases counted in
# instructions under callgrind, which a loaded machine does not change; the time from start
# to a mapped window, console against empty window; and the wall time of "voreldrv-cli
# info" against its 750 ms floor. SECONDS (default 60) is each CPU window; CPU time is read
# in nanoseconds. The figures are measurements, not pass or fail.
set -euo pipefail
cd "$(dirname "$0")/.."

seconds=${1:-60}
if ! [[ "$seconds" =~ ^[0-9]+$ ]] || [ "$seconds" -lt 1 ]; then
  sed -n '2,13s/^# \{0,1\}//p' "$0" >&2
  exit 2
fi
repeats=5
# Instructions do not depend on the load, so a shorter window is enough for them.
counted_seconds=20

scripts/deps.sh
source scripts/lib/session.sh
trap cleanup_session EXIT
build_programs voreldrv-empty-window voreldrv-cpu-time

work=$session_dir
start_board COM1 "$work/com1.log"
start_board COM2 "$work/com2.log"
start_board COM3 "$work/com3.log"
start_display

now_ms() {
  echo $(( $(date +%s%N) / 1000000 ))
}

# startup_ms TITLE PROGRAM: milliseconds from starting PROGRAM to its window being mapped;
# the program is ended again.
startup_ms() {
  local title=$1 program=$2 begin pid
  begin=$(now_ms)
  "$program" >/dev/null 2>&1 &
  pid=$!
  until xdotool search --onlyvisible --name "^$title" >/dev/null 2>&1; do
    if [ $(( $(now_ms) - begin )) -gt 30000 ]; then
      echo "No window \"$title\" within 30 s." >&2
      return 1
    fi
    sleep 0.005
  done
  echo $(( $(now_ms) - begin ))
  kill -TERM "$pid"
  wait "$pid" 2>/dev/null || true
}

# median: the middle of the numbers on standard input.
median() {
  sort -n | awk '{ v[NR] = $1 } END { print (NR % 2) ? v[(NR + 1) / 2] : int((v[NR / 2] + v[NR / 2 + 1]) / 2) }'
}

# cpu_percent PID... : CPU of each process over the next $seconds, in percent of one core.
cpu_percent() {
  local before after
  before=$(build/bench/voreldrv-cpu-time "$@" | paste -sd ' ')
  sleep "$seconds"
  after=$(build/bench/voreldrv-cpu-time "$@" | paste -sd ' ')
  awk -v a="$before" -v b="$after" -v s="$seconds" \
    'BEGIN { n = split(a, x, " "); split(b, y, " "); for (i = 1; i <= n; i++) printf "%.4f\n", (y[i] - x[i]) / s / 1e7 }'
}

# instructions PID: instructions run so far by every thread of a program under callgrind.
instructions() {
  callgrind_control -e "$1" 2>/dev/null | awk '/^ *Th / { gsub(",", "", $3); s += $3 } END { print s + 0 }'
}

# instructions_per_second PID... : instructions of each program under callgrind over the
# next $counted_seconds, in millions per second.
instructions_per_second() {
  local pid
  for pid in "$@"; do
    callgrind_control -z "$pid" >/dev/null 2>&1
  done
  sleep "$counted_seconds"
  for pid in "$@"; do
    awk -v n="$(instructions "$pid")" -v s="$counted_seconds" 'BEGIN { printf "%.3f\n", n / s / 1e6 }'
  done
}

# stop_programs PID...: ends programs of this session and forgets them.
stop_programs() {
  local pid kept=()
  kill -TERM "$@" 2>/dev/null || true
  wait "$@" 2>/dev/null || true
  for pid in "${session_pids[@]}"; do
    [[ " $* " == *" $pid "* ]] || kept+=("$pid")
  done
  session_pids=("${kept[@]}")
}

rss_mib() {
  awk '/^VmRSS:/ { printf "%.1f\n", $2 / 1024 }' "/proc/$1/status"
}

ratio() {
  awk -v a="$1" -v b="$2" 'BEGIN { if (b > 0) printf "%.2f\n", a / b; else print "-" }'
}

echo "Start-up, $repeats times each"
console_start=$(for _ in $(seq "$repeats"); do startup_ms VorelDRV build/console/voreldrv; done | median)
empty_start=$(for _ in $(seq "$repeats"); do startup_ms "Empty window" build/bench/voreldrv-empty-window; done | median)

echo "voreldrv-cli info, $repeats times"
info_ms=$(for _ in $(seq "$repeats"); do
  begin=$(now_ms)
  build/cli/voreldrv-cli -p COM3 info >/dev/null
  echo $(( $(now_ms) - begin ))
done | median)

build/bench/voreldrv-empty-window >/dev/null 2>&1 &
empty=$!
build/bench/voreldrv-empty-window --tick 100 >/dev/null 2>&1 &
ticking=$!
build/console/voreldrv >"$work/console.out" 2>&1 &
console=$!
session_pids+=("$empty" "$ticking" "$console")
window=$(wait_window VorelDRV)
[ -n "$window" ] || { echo "The console's window did not appear." >&2; exit 1; }
[ -n "$(wait_window "Empty window")" ] || { echo "The empty window did not appear." >&2; exit 1; }
[ -n "$(wait_window "Ticking window")" ] || { echo "The ticking window did not appear." >&2; exit 1; }
sleep 2

echo "CPU and memory disconnected, $seconds s"
read -r cpu_off empty_cpu_off ticking_cpu_off < <(cpu_percent "$console" "$empty" "$ticking" | paste -sd ' ')
rss_off=$(rss_mib "$console")
empty_rss_off=$(rss_mib "$empty")

connect_console "$window" COM1
wait_polled "$work/com1.log" || { echo "The console did not connect to COM1." >&2; exit 1; }
sleep 2
polls_from=$(count_polls "$work/com1.log")
echo "CPU and memory connected, $seconds s"
read -r cpu_on empty_cpu_on ticking_cpu_on < <(cpu_percent "$console" "$empty" "$ticking" | paste -sd ' ')
rss_on=$(rss_mib "$console")
empty_rss_on=$(rss_mib "$empty")
polls_on=$(count_polls "$work/com1.log")
# Phase: the trend window open on its 10 min span beside the connected main window, with
# what the console has polled so far (TREND_FILL_SECONDS more first: 600 fills the span).
# It comes before the counted phases, which end this console and start another.
echo "CPU and memory with the trend window open, 10 min span, $seconds s"
xdotool mousemove --window "$window" 370 60 key ctrl+t
trend_window=$(wait_window "VorelDRV Trends")
[ -n "$trend_window" ] || { echo "The trend window did not appear." >&2; exit 1; }
# Below the main window, which goes on repainting; the span selector has the keyboard focus
# and shows 1 min, one step down is 10 min; the pointer rests off the plot.
xdotool windowsize "$trend_window" 900 480 windowmove "$trend_window" 0 520
sleep 0.5
xdotool mousemove --window "$trend_window" 450 470 key Down
sleep "${TREND_FILL_SECONDS:-0}"
trend_polls=$(( $(count_polls "$work/com1.log") - polls_from ))
trend_from=$(count_polls "$work/com1.log")
read -r cpu_trend empty_cpu_trend < <(cpu_percent "$console" "$empty" | paste -sd ' ')
trend_to=$(count_polls "$work/com1.log")
rss_trend=$(rss_mib "$console")
trend_cpu_polls=$(( $(count_polls "$work/com1.log") - polls_from - trend_polls ))

stop_programs "$console" "$empty" "$ticking"

# The same phases counted in instructions, the console on a board of its own. Under
# valgrind the windows start slowly and answer clicks late, hence the longer waits.
valgrind --tool=callgrind --callgrind-out-file=/dev/null build/bench/voreldrv-empty-window --tick 100 \
  >/dev/null 2>&1 &
ticking=$!
valgrind --tool=callgrind --callgrind-out-file=/dev/null build/console/voreldrv >"$work/counted.out" 2>&1 &
console=$!
session_pids+=("$ticking" "$console")
window=$(timeout 180 xdotool search --sync --onlyvisible --name "^VorelDRV" | head -n 1)
[ -n "$window" ] || { echo "The console's window did not appear under callgrind." >&2; exit 1; }
timeout 180 xdotool search --sync --onlyvisible --name "^Ticking window" >/dev/null ||
  { echo "The ticking window did not appear under callgrind." >&2; exit 1; }
sleep 5
echo "Instructions disconnected, $counted_seconds s"
read -r instr_off ticking_instr_off < <(instructions_per_second "$console" "$ticking" | paste -sd ' ')
# Under callgrind the port list opens and takes keys several times more slowly.
connect_console "$window" COM2 4
for _ in $(seq 300); do
  [ "$(count_polls "$work/com2.log")" -gt 2 ] && break
  sleep 0.1
done
[ "$(count_polls "$work/com2.log")" -gt 2 ] || { echo "The console under callgrind did not connect." >&2; exit 1; }
sleep 5
echo "Instructions connected, $counted_seconds s"
read -r instr_on ticking_instr_on < <(instructions_per_second "$console" "$ticking" | paste -sd ' ')

# Status period: the gaps between the status requests of the connected window, polls FROM+1
# to TO of the board's log. Every fifth gap also holds the counter and text exchanges, so
# the mean lies above the median. A command goes out with the next status request, so the
# period also bounds how long a click waits for the wire.
gaps() {
  awk -v from="$1" -v to="$2" '/ rx O/ && ++n > from && n <= to { if (last) print ($1 - last) / 1000; last = $1 }' \
    "$work/com1.log"
}
period=$(gaps "$polls_from" "$polls_on" | median | xargs printf '%.1f')
period_mean=$(gaps "$polls_from" "$polls_on" | awk '{ s += $1 } END { printf "%.1f", s / NR }')
trend_period=$(gaps "$trend_from" "$trend_to" | median | xargs printf '%.1f')
trend_period_mean=$(gaps "$trend_from" "$trend_to" | awk '{ s += $1 } END { printf "%.1f", s / NR }')

echo
echo "Performance, $(nproc) cores, $(. /etc/os-release && echo "$PRETTY_NAME"), Xvfb; CPU in % of one core"
printf '| %-36s | %12s | %-26s | %6s |\n' figure measured "compared with" ratio
printf '|%s|%s|%s|%s|\n' "$(printf -- '-%.0s' {1..38})" "$(printf -- '-%.0s' {1..14})" "$(printf -- '-%.0s' {1..28})" "$(printf -- '-%.0s' {1..8})"
row() {
  printf '| %-36s | %12s | %-26s | %6s |\n' "$1" "$2" "$3" "$4"
}
row "status period (median)" "$period ms" "floor 100 ms" "$(ratio "$period" 100)"
row "status period (mean)" "$period_mean ms" "floor 100 ms" "$(ratio "$period_mean" 100)"
row "console CPU, disconnected" "$cpu_off %" "empty window $empty_cpu_off %" "$(ratio "$cpu_off" "$empty_cpu_off")"
row "console CPU, disconnected" "$cpu_off %" "ticking window $ticking_cpu_off %" "$(ratio "$cpu_off" "$ticking_cpu_off")"
row "console CPU, connected" "$cpu_on %" "empty window $empty_cpu_on %" "$(ratio "$cpu_on" "$empty_cpu_on")"
row "console CPU, connected" "$cpu_on %" "ticking window $ticking_cpu_on %" "$(ratio "$cpu_on" "$ticking_cpu_on")"
row "console instructions, disconnected" "$instr_off M/s" "ticking window $ticking_instr_off M/s" "$(ratio "$instr_off" "$ticking_instr_off")"
row "console instructions, connected" "$instr_on M/s" "ticking window $ticking_instr_on M/s" "$(ratio "$instr_on" "$ticking_instr_on")"
row "console memory, disconnected" "$rss_off MiB" "empty window $empty_rss_off MiB" "$(ratio "$rss_off" "$empty_rss_off")"
row "console memory, connected" "$rss_on MiB" "empty window $empty_rss_on MiB" "$(ratio "$rss_on" "$empty_rss_on")"
row "start to window mapped (median)" "$console_start ms" "empty window $empty_start ms" "$(ratio "$console_start" "$empty_start")"
row "voreldrv-cli info (median)" "$info_ms ms" "floor 750 ms" "$(ratio "$info_ms" 750)"
row "status period, trend window (median)" "$trend_period ms" "connected $period ms" "$(ratio "$trend_period" "$period")"
row "status period, trend window (mean)" "$trend_period_mean ms" "connected $period_mean ms" "$(ratio "$trend_period_mean" "$period_mean")"
row "console CPU, trend window, 10 min" "$cpu_trend %" "connected $cpu_on %" "$(ratio "$cpu_trend" "$cpu_on")"
row "console memory, trend window" "$rss_trend MiB" "connected $rss_on MiB" "$(ratio "$rss_trend" "$rss_on")"
echo "(the console had polled $trend_polls times since it connected when the trend window's CPU"
echo " window began, $trend_cpu_polls times during it)"
