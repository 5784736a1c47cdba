#!/usr/bin/env bash
# Builds Morv and starts it. Arguments go to the program (a .mvj or .dxf path).
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/deps.sh
cmake -S . -B build/release -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build build/release --target morv
exec build/release/bin/morv "$@"
