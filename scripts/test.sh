#!/usr/bin/env bash
# Installs what the project needs, builds it and runs every test.
#   scripts/test.sh                 # the whole suite
#   WF_SANITIZE=1 scripts/test.sh   # the same under AddressSanitizer + UBSan (own build folder)
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/install-deps.sh

BUILD_DIR=build
EXTRA=()
if [ "${WF_SANITIZE:-0}" = "1" ]; then
    BUILD_DIR=build-asan
    EXTRA+=(-DWF_SANITIZE=ON -DWF_BUILD_BENCH=OFF)
    export ASAN_OPTIONS=detect_leaks=1:abort_on_error=1:strict_string_checks=1
    export UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1
    export LSAN_OPTIONS="suppressions=$(pwd)/tests/lsan.supp:print_suppressions=0"
fi
JOBS="${WF_JOBS:-$(nproc)}"
cmake -S . -B "$BUILD_DIR" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo "${EXTRA[@]}" >/dev/null
cmake --build "$BUILD_DIR" -j "$JOBS"

# Visual tests need a display: give them a virtual one when there is none.
CTEST=(ctest --test-dir "$BUILD_DIR" --output-on-failure -j "$JOBS" --timeout 600)
if [ -z "${DISPLAY:-}" ] && command -v xvfb-run >/dev/null; then
    xvfb-run -a -s "-screen 0 1920x1080x24" "${CTEST[@]}"
else
    "${CTEST[@]}"
fi
