#!/usr/bin/env bash
# Builds the benchmarks (optimised) and runs them; arguments go to each one
# (for example --benchmark_filter=Tracer).
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/deps.sh
cmake -S . -B build/bench -G Ninja -DCMAKE_BUILD_TYPE=Release -DMORV_BENCH=ON -DMORV_TESTS=OFF >/dev/null
cmake --build build/bench
for b in build/bench/bench/*_bench; do
  echo "== $(basename "$b")"
  "$b" "$@"
done
