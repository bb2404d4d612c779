#!/usr/bin/env bash
# Installs what the game needs, builds it and runs it: in a window where there is a display,
# otherwise as a headless autoplay demo. Extra arguments go to the game.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/install-deps.sh
cmake -S . -B build-release -G Ninja -DCMAKE_BUILD_TYPE=Release -DWF_BUILD_TESTS=OFF -DWF_BUILD_BENCH=OFF >/dev/null
cmake --build build-release -j "${WF_JOBS:-$(nproc)}" --target wreckfield
if [ -n "${DISPLAY:-}" ]; then
    exec ./build-release/src/app/wreckfield "$@"
else
    exec ./build-release/src/app/wreckfield --headless --autoplay 3 "$@"
fi
