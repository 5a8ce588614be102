#!/usr/bin/env bash
# Installs what is missing, builds, and runs every test: a normal build, its Debian package
# installed and checked, then the tests again under AddressSanitizer with
# UndefinedBehaviorSanitizer, the core's thread tests under ThreadSanitizer, and each fuzz
# target for a minute. Any failure or sanitizer report fails the run.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/deps.sh

export QT_QPA_PLATFORM=offscreen
# Most tests wait on a line or a timer rather than compute, so twice as many run at once.
jobs=$(( $(nproc) * 2 ))

echo "== build and test"
scripts/build.sh build
ctest --test-dir build --output-on-failure -j"$jobs"

echo "== Debian package"
scripts/check-package.sh build

echo "== AddressSanitizer and UndefinedBehaviorSanitizer"
# Unoptimised sanitizer builds compile in about half the time and report the same faults.
scripts/build.sh build-asan -DVORELDRV_SANITIZE=address -DCMAKE_BUILD_TYPE=Debug
ASAN_OPTIONS=detect_leaks=1:abort_on_error=1 UBSAN_OPTIONS=halt_on_error=1:print_stacktrace=1 \
  ctest --test-dir build-asan --output-on-failure -j"$jobs" -LE screenshot

echo "== ThreadSanitizer (core)"
scripts/build.sh build-tsan -DVORELDRV_SANITIZE=thread -DVORELDRV_GUI=OFF -DCMAKE_BUILD_TYPE=Debug
TSAN_OPTIONS=halt_on_error=1:second_deadlock_stack=1 \
  ctest --test-dir build-tsan --output-on-failure -j"$jobs" -L thread

echo "== Fuzz targets, 60 s each"
scripts/fuzz.sh --all 60
