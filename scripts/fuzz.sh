#!/usr/bin/env bash
# Builds the fuzz targets (clang-14, libFuzzer, AddressSanitizer and UndefinedBehaviorSanitizer)
# into build-fuzz/ and runs them.
#
#   scripts/fuzz.sh --list              the targets
#   scripts/fuzz.sh TARGET SECONDS      one target for that long
#   scripts/fuzz.sh TARGET --runs N     one target for N executions
#   scripts/fuzz.sh --all SECONDS       every target for that long, two at a time, each
#                                       from its seeds in a fresh scratch corpus (the test run's stage)
#
# One target keeps what it learns in build-fuzz/corpus/TARGET between runs; the seeds in
# fuzz/corpus/ are only read. Any crash, leak, time-out, sanitizer report or violated
# property fails the run and prints the reproducer's path and the command that replays it.
set -euo pipefail
cd "$(dirname "$0")/.."

build=build-fuzz
targets=()
for dir in fuzz/corpus/*/; do
  targets+=("$(basename "$dir")")
done

usage() {
  sed -n '5,9s/^# \{0,1\}//p' "$0" >&2
  exit 2
}

configure_and_build() {
  export CMAKE_CXX_COMPILER_LAUNCHER=${CMAKE_CXX_COMPILER_LAUNCHER:-$(command -v ccache || true)}
  CC=clang-14 CXX=clang++-14 cmake -S . -B "$build" -G Ninja -DVORELDRV_FUZZ=ON -DVORELDRV_GUI=OFF \
    -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
  cmake --build "$build" --target "$@"
}

# run_target NAME CORPUS LOG LIBFUZZER-OPTIONS...: runs one target; its exit code is the
# fuzzer's. With guard_seconds set, a run that lasts longer is stopped and fails.
guard_seconds=""
run_target() {
  local name=$1 corpus=$2 log=$3
  shift 3
  local artifacts="$build/artifacts/$name"
  mkdir -p "$artifacts" "$corpus"
  local dict=()
  [ -f "fuzz/dict/$name.dict" ] && dict=(-dict="fuzz/dict/$name.dict")
  local guard=()
  [ -n "$guard_seconds" ] && guard=(timeout -k 10 "$guard_seconds")
  ASAN_OPTIONS=detect_leaks=1:abort_on_error=1 UBSAN_OPTIONS=halt_on_error=1:print_stacktrace=1 \
    "${guard[@]}" "$build/fuzz/fuzz-$name" "$@" "${dict[@]}" -timeout=25 -rss_limit_mb=2048 -print_final_stats=1 \
    -artifact_prefix="$artifacts/" "$corpus" >"$log" 2>&1
}

# report NAME LOG CODE: one line of figures, and on failure the reproducer and the log's end.
report() {
  local name=$1 log=$2 code=$3
  local runs rate
  runs=$(sed -n 's/^stat::number_of_executed_units: *//p' "$log" | tail -n 1)
  rate=$(sed -n 's/^stat::average_exec_per_sec: *//p' "$log" | tail -n 1)
  if [ "$code" -eq 0 ] && ! grep -qE 'ERROR: (AddressSanitizer|LeakSanitizer|libFuzzer)|runtime error:|property violated' "$log"; then
    printf '%-12s ok      %10s runs %8s/s\n' "$name" "${runs:-?}" "${rate:-?}"
    return 0
  fi
  printf '%-12s FAILED  %10s runs (exit code %s), log %s\n' "$name" "${runs:-?}" "$code" "$log"
  [ "$code" -eq 124 ] && echo "    stopped after $guard_seconds s: it did not end by itself"
  grep -E 'property violated|ERROR: |runtime error:|SUMMARY' "$log" | head -n 8 | sed 's/^/    /'
  local unit
  unit=$(sed -n 's/.*Test unit written to \(.*\)$/\1/p' "$log" | tail -n 1)
  if [ -n "$unit" ]; then
    echo "    reproducer: $unit"
    echo "    replay with: $build/fuzz/fuzz-$name $unit"
  fi
  return 1
}

known_target() {
  local t
  for t in "${targets[@]}"; do
    [ "$t" = "$1" ] && return 0
  done
  echo "No fuzz target named '$1'; scripts/fuzz.sh --list shows them." >&2
  exit 2
}

[ $# -ge 1 ] || usage
case "$1" in
  --list)
    printf '%s\n' "${targets[@]}"
    ;;
  --all)
    [ $# -eq 2 ] || usage
    seconds=$2
    configure_and_build fuzz-all
    scratch="$build/scratch"
    rm -rf "$scratch"
    mkdir -p "$scratch"
    parallel=${FUZZ_PARALLEL:-2}
    # A fuzzer stuck outside libFuzzer's own time-outs must not hold up the test run.
    guard_seconds=$(( seconds + 120 ))
    echo "Fuzzing ${#targets[@]} targets for $seconds s each, $parallel at a time"
    for name in "${targets[@]}"; do
      while [ "$(jobs -rp | wc -l)" -ge "$parallel" ]; do
        wait -n || true
      done
      mkdir -p "$scratch/$name/corpus"
      cp -r "fuzz/corpus/$name/." "$scratch/$name/corpus/"
      (
        code=0
        run_target "$name" "$scratch/$name/corpus" "$scratch/$name/log" -max_total_time="$seconds" || code=$?
        echo "$code" >"$scratch/$name/code"
      ) &
    done
    wait
    failed=0
    for name in "${targets[@]}"; do
      report "$name" "$scratch/$name/log" "$(cat "$scratch/$name/code")" || failed=1
    done
    exit "$failed"
    ;;
  -*)
    usage
    ;;
  *)
    name=$1
    known_target "$name"
    shift
    case "${1:-}" in
      --runs)
        [ $# -eq 2 ] || usage
        limit=(-runs="$2")
        ;;
      [0-9]*)
        [ $# -eq 1 ] || usage
        limit=(-max_total_time="$1")
        ;;
      *)
        usage
        ;;
    esac
    configure_and_build "fuzz-$name"
    corpus="$build/corpus/$name"
    mkdir -p "$corpus" "$build/logs"
    cp -r "fuzz/corpus/$name/." "$corpus/"
    log="$build/logs/$name.log"
    code=0
    started=$(date +%s)
    run_target "$name" "$corpus" "$log" "${limit[@]}" || code=$?
    echo "$(( $(date +%s) - started )) s, corpus $(find "$corpus" -type f | wc -l) inputs"
    report "$name" "$log" "$code"
    ;;
esac
