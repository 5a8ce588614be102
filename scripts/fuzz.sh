#!/usr/bin/env bash
# Builds the fuzz targets (clang-14, libFuzzer, AddressSanitizer and UndefinedBehaviorSanitizer)
# into build-fuzz/ and runs them.
#
#   scripts/fuzz.sh --list              the targets
#   scripts/fuzz.sh TARGET SECONDS      one target for that long
#   scripts/fuzz.sh TARGET --runs N     one target for N executions
#   scripts/fuzz.sh --all SECONDS       every target for that long, each from its seeds in a
#                                       fresh scratch corpus (the test run's stage)
#   scripts/fuzz.sh --all --runs N      every target for N executions (the long campaign)
#
# --all runs two targets at a time (FUZZ_PARALLEL=N for another number). ASAN_OPTIONS and
# UBSAN_OPTIONS from the caller are added after the script's own, so they can override them.
# Every run ends with a table, one row per target: the executions, wall and CPU time, rate,
# coverage, corpus and peak memory, and whether it held. Apart from the test run's stage, a
# target keeps what it learns in build-fuzz/corpus/TARGET between runs; the seeds in
# fuzz/corpus/ are only read.
# Any crash, leak, time-out, sanitizer report or violated property fails the run and
# prints the reproducer's path and the command that replays it.
set -euo pipefail
cd "$(dirname "$0")/.."

build=build-fuzz
targets=()
for dir in fuzz/corpus/*/; do
  targets+=("$(basename "$dir")")
done

usage() {
  sed -n '5,10s/^# \{0,1\}//p' "$0" >&2
  exit 2
}

configure_and_build() {
  export CMAKE_CXX_COMPILER_LAUNCHER=${CMAKE_CXX_COMPILER_LAUNCHER:-$(command -v ccache || true)}
  CC=clang-14 CXX=clang++-14 cmake -S . -B "$build" -G Ninja -DVORELDRV_FUZZ=ON -DVORELDRV_GUI=OFF \
    -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
  cmake --build "$build" --target "$@"
}

# run_target NAME CORPUS LOG LIBFUZZER-OPTIONS...: runs one target from the seeds and what
# CORPUS holds; writes LOG, LOG.code (the fuzzer's exit code) and LOG.times (wall, user and
# system seconds). With guard_seconds set, a run that lasts longer is stopped and fails.
guard_seconds=""
run_target() {
  local name=$1 corpus=$2 log=$3
  shift 3
  local artifacts="$build/artifacts/$name"
  mkdir -p "$artifacts" "$corpus"
  cp -r "fuzz/corpus/$name/." "$corpus/"
  local dict=()
  [ -f "fuzz/dict/$name.dict" ] && dict=(-dict="fuzz/dict/$name.dict")
  local guard=()
  [ -n "$guard_seconds" ] && guard=(timeout -k 10 "$guard_seconds")
  local code=0 TIMEFORMAT='%R %U %S'
  { time ASAN_OPTIONS=detect_leaks=1:abort_on_error=1${ASAN_OPTIONS:+:$ASAN_OPTIONS} \
    UBSAN_OPTIONS=halt_on_error=1:print_stacktrace=1${UBSAN_OPTIONS:+:$UBSAN_OPTIONS} \
    "${guard[@]}" "$build/fuzz/fuzz-$name" "$@" "${dict[@]}" -timeout=25 -rss_limit_mb=2048 -print_final_stats=1 \
    -artifact_prefix="$artifacts/" "$corpus" >"$log" 2>&1; } 2>"$log.times" || code=$?
  echo "$code" >"$log.code"
}

failed_log() {
  local log=$1
  [ "$(cat "$log.code")" -ne 0 ] || grep -qE 'ERROR: (AddressSanitizer|LeakSanitizer|libFuzzer)|runtime error:|property violated' "$log"
}

clock() {
  printf '%d:%02d:%02d' $(( $1 / 3600 )) $(( $1 / 60 % 60 )) $(( $1 % 60 ))
}

# The CPU column is user and system time: on a busy machine it shows what the run itself
# took, where the wall time also counts the waits for a core.
table_header() {
  printf '| %-12s | %-6s | %12s | %8s | %8s | %8s | %8s | %7s | %8s |\n' \
    target result executions time CPU 'exec/s' coverage corpus 'peak RSS'
  echo '|--------------|--------|-------------:|---------:|---------:|---------:|---------:|--------:|---------:|'
}

# table_row NAME LOG: the target's row, from the last figures libFuzzer printed.
table_row() {
  local name=$1 log=$2
  local runs seconds cpu rate cov corpus rss result=ok
  runs=$(sed -n 's/^stat::number_of_executed_units: *//p' "$log" | tail -n 1)
  if [ -z "$runs" ]; then
    # A run stopped by a finding prints no final figures; its last status line has the count.
    runs=$(sed -n 's/^#\([0-9]*\).*/\1/p' "$log" | tail -n 1)
  fi
  read -r seconds cpu < <(awk '{ printf "%d %d\n", $1 + 0.5, $2 + $3 + 0.5 }' "$log.times")
  rate='?'
  [ -n "$runs" ] && rate=$(( runs / (seconds > 0 ? seconds : 1) ))
  cov=$(sed -n 's/.* cov: \([0-9]*\).*/\1/p' "$log" | tail -n 1)
  corpus=$(sed -n 's/.* corp: \([0-9]*\)\/.*/\1/p' "$log" | tail -n 1)
  rss=$(sed -n 's/^stat::peak_rss_mb: *//p' "$log" | tail -n 1)
  failed_log "$log" && result=FAILED
  printf '| %-12s | %-6s | %12s | %8s | %8s | %8s | %8s | %7s | %5s MB |\n' "$name" "$result" "${runs:-?}" \
    "$(clock "$seconds")" "$(clock "$cpu")" "$rate" "${cov:-?}" "${corpus:-?}" "${rss:-?}"
}

# explain NAME LOG: for a failed run, why, its reproducer and how to replay it.
explain() {
  local name=$1 log=$2
  local code
  code=$(cat "$log.code")
  echo "$name failed (exit code $code), log $log"
  [ "$code" -eq 124 ] && echo "    stopped after $guard_seconds s: it did not end by itself"
  grep -E 'property violated|ERROR: |runtime error:|SUMMARY' "$log" | head -n 8 | sed 's/^/    /'
  local unit
  unit=$(sed -n 's/.*Test unit written to \(.*\)$/\1/p' "$log" | tail -n 1)
  if [ -n "$unit" ]; then
    echo "    reproducer: $unit"
    echo "    replay with: $build/fuzz/fuzz-$name $unit"
  fi
}

# report LOGDIR NAME...: the table of the named targets' runs, then each failure's
# explanation; fails when any run failed.
report() {
  local logs=$1 name failed=0
  shift
  echo
  table_header
  for name in "$@"; do
    table_row "$name" "$logs/$name.log"
  done
  for name in "$@"; do
    if failed_log "$logs/$name.log"; then
      explain "$name" "$logs/$name.log"
      failed=1
    fi
  done
  return "$failed"
}

known_target() {
  local t
  for t in "${targets[@]}"; do
    [ "$t" = "$1" ] && return 0
  done
  echo "No fuzz target named '$1'; scripts/fuzz.sh --list shows them." >&2
  exit 2
}

# The libFuzzer options for a length given as SECONDS or --runs N, into limit.
limit=()
read_limit() {
  case "${1:-}" in
    --runs)
      [ $# -eq 2 ] && [[ $2 =~ ^[0-9]+$ ]] || usage
      limit=(-runs="$2")
      ;;
    *)
      [ $# -eq 1 ] && [[ $1 =~ ^[0-9]+$ ]] || usage
      limit=(-max_total_time="$1")
      ;;
  esac
}

[ $# -ge 1 ] || usage
case "$1" in
  --list)
    printf '%s\n' "${targets[@]}"
    ;;
  --all)
    shift
    read_limit "$@"
    configure_and_build fuzz-all
    parallel=${FUZZ_PARALLEL:-2}
    if [ "$1" = --runs ]; then
      logs="$build/logs"
      corpora="$build/corpus"
      echo "Fuzzing ${#targets[@]} targets for $2 executions each, $parallel at a time"
    else
      # The test run's stage starts every target from its seeds alone, so that its result
      # does not depend on earlier runs on the machine.
      logs="$build/scratch"
      corpora="$build/scratch/corpus"
      rm -rf "$logs"
      # A fuzzer stuck outside libFuzzer's own time-outs must not hold up the test run.
      guard_seconds=$(( $1 + 120 ))
      echo "Fuzzing ${#targets[@]} targets for $1 s each, $parallel at a time"
    fi
    mkdir -p "$logs"
    for name in "${targets[@]}"; do
      while [ "$(jobs -rp | wc -l)" -ge "$parallel" ]; do
        wait -n || true
      done
      run_target "$name" "$corpora/$name" "$logs/$name.log" "${limit[@]}" &
    done
    wait
    report "$logs" "${targets[@]}"
    ;;
  -*)
    usage
    ;;
  *)
    name=$1
    known_target "$name"
    shift
    read_limit "$@"
    configure_and_build "fuzz-$name"
    mkdir -p "$build/logs"
    run_target "$name" "$build/corpus/$name" "$build/logs/$name.log" "${limit[@]}"
    report "$build/logs" "$name"
    ;;
esac
