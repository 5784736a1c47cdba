#!/usr/bin/env bash
# Builds the benchmarks (optimised) and runs them; arguments go to each one
# (for example --benchmark_filter=Tracer).
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/deps.sh
cmake -S . -B build/bench -G Ninja -DCMAKE_BUILD_TYPE=Release -DMORV_BENCH=ON -DMORV_TESTS=OFF >/dev/null
cmake --build build/bench
# The view benchmark draws with OpenGL: without a display, give it one.
run=()
if [ -z "${DISPLAY:-}" ] && command -v xvfb-run >/dev/null; then
  run=(xvfb-run -a -s "-screen 0 1280x1024x24")
fi
for b in build/bench/bench/*_bench; do
  echo "== $(basename "$b")"
  "${run[@]}" "$b" "$@"
done
