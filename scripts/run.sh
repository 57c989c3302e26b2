#!/usr/bin/env bash
# Builds Nerrik and starts it; arguments go to the program (e.g. /mnr or /mt).
# The first build puts the demo database beside the program, so a newcomer
# starts on its students and tests.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/install-deps.sh
cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DNERRIK_BENCH=OFF >/dev/null
cmake --build build --target nerrik
exec ./build/nerrik "$@"
