#!/usr/bin/env bash
# Builds Morv and its benchmarks and runs every test: the test suite (window
# tests under xvfb-run), the suite again built with clang under
# AddressSanitizer + UBSan, the offset engines' thread test built with clang
# under ThreadSanitizer, then each fuzz target (from the AddressSanitizer
# build) for a few seconds.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/deps.sh
jobs=${MORV_JOBS:-$(nproc)}
export LC_ALL=C.UTF-8

echo "== the RS274/NGC interpreter for the G-code checks"
# Status 2: the package cannot be had here; the interpreter tests then skip.
scripts/rs274.sh build/rs274 || [ $? -eq 2 ]

echo "== build and test"
# The benchmarks are built here too (not run: scripts/bench.sh runs them), so
# that a change cannot break them unnoticed. The build reads nothing outside
# the repository: the offset benchmark's peer (which scripts/bench.sh uses
# when it sits beside the checkout) is switched off, so that this build is
# the same on every machine.
cmake -S . -B build/release -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DMORV_BENCH=ON \
  -DMORV_OFFSET_PEER_INCLUDE= >/dev/null
cmake --build build/release -j "$jobs"
# ctest runs every test program shuffled (GTEST_SHUFFLE, set where the tests
# are registered); a failing program prints the seed that repeats its order.
xvfb-run -a -s "-screen 0 1280x1024x24" ctest --test-dir build/release --output-on-failure -j "$jobs"

echo "== build with clang, AddressSanitizer + UBSan; test"
# One build serves the sanitized suite and the fuzz targets: clang, both
# sanitizers, the fuzzers' coverage instrumentation, assertions on, -O1 (what
# the sanitizers recommend) and line tables for their backtraces.
CC=clang CXX=clang++ cmake -S . -B build/sanitize -G Ninja -DCMAKE_BUILD_TYPE=Debug \
  "-DCMAKE_C_FLAGS_DEBUG=-O1 -gline-tables-only" "-DCMAKE_CXX_FLAGS_DEBUG=-O1 -gline-tables-only" \
  -DMORV_SANITIZE=ON -DMORV_FUZZ=ON -DMORV_OFFSET_PEER_INCLUDE= >/dev/null
cmake --build build/sanitize -j "$jobs"
ASAN_OPTIONS=detect_leaks=1:abort_on_error=1 UBSAN_OPTIONS=print_stacktrace=1 \
  xvfb-run -a -s "-screen 0 1280x1024x24" ctest --test-dir build/sanitize --output-on-failure -j "$jobs"

echo "== build with clang, ThreadSanitizer; offset engines on several threads"
# Only the thread test program and the libraries it links are built so.
CC=clang CXX=clang++ cmake -S . -B build/tsan -G Ninja -DCMAKE_BUILD_TYPE=Debug \
  "-DCMAKE_C_FLAGS_DEBUG=-O1 -gline-tables-only" "-DCMAKE_CXX_FLAGS_DEBUG=-O1 -gline-tables-only" \
  -DMORV_TSAN=ON -DMORV_GUI=OFF -DMORV_OFFSET_PEER_INCLUDE= >/dev/null
cmake --build build/tsan -j "$jobs" --target offset_threads_tests
TSAN_OPTIONS=halt_on_error=1:second_deadlock_stack=1 \
  ctest --test-dir build/tsan -R '^offset_threads_tests$' --output-on-failure

echo "== fuzz targets"
fuzz_seconds=${MORV_FUZZ_SECONDS:-5}
for f in build/sanitize/fuzz/*_fuzz; do
  name=$(basename "$f")
  work=build/sanitize/corpus/$name
  mkdir -p "$work"
  seeds=() options=()
  [ -d "fuzz/corpus/$name" ] && seeds+=("fuzz/corpus/$name")
  # A target's own libFuzzer options (a larger -max_len) stand beside its seeds.
  [ -f "fuzz/corpus/$name.options" ] && read -ra options < "fuzz/corpus/$name.options"
  echo "-- $name"
  "$f" -max_total_time="$fuzz_seconds" -timeout=10 -rss_limit_mb=2048 -print_final_stats=0 "${options[@]}" \
    "$work" "${seeds[@]}" 2>&1 | tail -n 3
  test "${PIPESTATUS[0]}" -eq 0
done
echo "All tests passed."
