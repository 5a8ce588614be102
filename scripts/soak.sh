#!/usr/bin/env bash
# scripts/soak.sh MINUTES [INTERVAL_MS]
#
# Runs the console under Xvfb, connected to one virtual board (COM1) by clicks on its port
# list and Connect button, and "voreldrv-cli status --watch" against a second board (COM2),
# both for MINUTES. Prints the resident memory, open descriptors and threads of each process
# at the start and at the end, and what the watch lost: rows expected from its interval
# against rows received, late rows, and how its rows compare with the polls that COM2
# answered. Exits non-zero when the console stops polling or the watch fails.
set -euo pipefail
cd "$(dirname "$0")/.."

minutes=${1:-}
interval=${2:-100}
if ! [[ "$minutes" =~ ^[0-9]+$ ]] || [ "$minutes" -lt 1 ] || ! [[ "$interval" =~ ^[0-9]+$ ]]; then
  sed -n '2,9s/^# \{0,1\}//p' "$0" >&2
  exit 2
fi

scripts/deps.sh
source scripts/lib/session.sh
# A failed soak keeps what its programs wrote (frame logs, the watch's rows and messages),
# since the moment and the frames of a failure are the first things to look at.
finish() {
  local code=$? kept
  if [ "$code" -ne 0 ]; then
    kept=$(mktemp -d "${TMPDIR:-/tmp}/voreldrv-soak-XXXXXX")
    cp -p "$session_dir"/*.log "$session_dir"/*.out "$session_dir"/*.csv "$kept"/ 2>/dev/null || true
    echo "What the programs wrote is kept in $kept" >&2
  fi
  cleanup_session
}
trap finish EXIT
build_programs

work=$session_dir
start_board COM1 "$work/com1.log"
start_board COM2 "$work/com2.log"
start_display

# The watch first: it holds COM2, so the console's port list offers COM1 alone.
build/cli/voreldrv-cli -p COM2 status --watch --interval "$interval" --csv "$work/watch.csv" \
  >"$work/watch.out" 2>&1 &
cli=$!
session_pids+=("$cli")
for _ in $(seq 100); do
  [ "$(cat "$work/watch.csv" 2>/dev/null | wc -l)" -gt 1 ] && break
  sleep 0.1
done

build/console/voreldrv >"$work/console.out" 2>&1 &
console=$!
session_pids+=("$console")
window=$(wait_window VorelDRV)
[ -n "$window" ] || { echo "The console's window did not appear." >&2; exit 1; }
connect_console "$window" COM1
if ! wait_polled "$work/com1.log"; then
  echo "The console did not connect to COM1: no status polls in its frame log." >&2
  exit 1
fi

names=(console voreldrv-cli "board COM1" "board COM2")
pids=("$console" "$cli" "${session_pids[0]}" "${session_pids[1]}")
sleep 5
declare -a at_start
for i in "${!pids[@]}"; do
  at_start[i]=$(proc_figures "${pids[i]}")
done
started=$(date +%s)
echo "Soak for $minutes min: console on COM1, status --watch every $interval ms on COM2 (display $DISPLAY)"

end=$(( started + minutes * 60 ))
polls=$(count_polls "$work/com1.log")
while [ "$(date +%s)" -lt "$end" ]; do
  sleep 60
  kill -0 "$console" 2>/dev/null || { echo "The console has ended." >&2; exit 1; }
  kill -0 "$cli" 2>/dev/null || { echo "The watch has ended:" >&2; cat "$work/watch.out" >&2; exit 1; }
  # A console that lost its link lives on, disconnected: its board's log stops growing.
  last_polls=$polls
  polls=$(count_polls "$work/com1.log")
  if [ "$polls" -le "$last_polls" ]; then
    echo "The console stopped polling COM1 in the last minute (a lost link disconnects it)." >&2
    exit 1
  fi
  read -r rss fds threads <<<"$(proc_figures "$console")"
  echo "  $(( ($(date +%s) - started) / 60 )) min: console $rss KiB, $fds descriptors, $threads threads"
done

# The console must still poll at the end: its board saw status requests in the last seconds.
polls_before=$(count_polls "$work/com1.log")
sleep 3
console_polling=$(( $(count_polls "$work/com1.log") - polls_before ))

declare -a at_end
for i in "${!pids[@]}"; do
  at_end[i]=$(proc_figures "${pids[i]}")
done

kill -TERM "$cli"
cli_code=0
wait "$cli" || cli_code=$?

echo
printf '%-14s %12s %12s %9s %9s %9s %9s\n' process "RSS start" "RSS end" "fds start" "fds end" "thr start" "thr end"
for i in "${!pids[@]}"; do
  read -r rss0 fds0 thr0 <<<"${at_start[i]}"
  read -r rss1 fds1 thr1 <<<"${at_end[i]}"
  printf '%-14s %8s KiB %8s KiB %9s %9s %9s %9s\n' "${names[i]}" "$rss0" "$rss1" "$fds0" "$fds1" "$thr0" "$thr1"
done

# Rows of the watch: one per interval from its first to its last row; a row more than half
# an interval late counts as late. Times are ISO 8601 with milliseconds in UTC.
read -r rows expected span late repeated <<<"$(awk -F, -v interval="$interval" '
  NR == 1 { next }
  {
    split(substr($1, 12, 12), t, ":")
    ms = (t[1] * 3600 + t[2] * 60 + t[3]) * 1000 + days * 86400000
    if (rows > 0 && ms < last - 3600000) { days++; ms += 86400000 }
    if (rows == 0) first = ms
    else if (ms - last > interval * 1.5) late++
    last = ms
    rows++
    reading = $2 FS $3 FS $4 FS $5 FS $6 FS $7 FS $14 FS $15
    if (reading == previous) repeated++
    previous = reading
  }
  END { printf "%d %d %.1f %d %d\n", rows, int((last - first) / interval + 0.5) + 1, (last - first) / 1000, late, repeated }' "$work/watch.csv")"
# Status polls COM2 answered between the watch's connect and its closing frame.
polls=$(awk '/ rx M/ { on = 1 } / rx Q9999/ { on = 0 } on && / tx O/ { n++ } END { print n + 0 }' "$work/com2.log")

echo
echo "watch rows: $rows received, $expected expected over $span s at $interval ms: $(( expected - rows )) lost, $late late"
echo "status polls answered on COM2 during the watch: $polls"
# Equal consecutive rows read one poll twice, or two polls that happened to be equal; the
# board's supply voltage jitters, so most polls differ from the one before.
echo "rows equal to the row before (a poll read twice): $repeated"
echo "polls no row showed (polls minus rows that differ from the row before): $(( polls - (rows - repeated) ))"
echo "console still polling at the end: $console_polling status requests in 3 s"
echo "watch exit code after SIGTERM: $cli_code; closing frame sent: $(grep -q ' rx Q9999' "$work/com2.log" && echo yes || echo no)"
[ "$console_polling" -gt 0 ] && [ "$cli_code" -eq 0 ]
