#!/usr/bin/env bash
# Builds the fuzz targets (clang, libFuzzer, ASan + UBSan) in build-fuzz/ and runs them, all at
# once: each first replays its committed inputs, then fuzzes for a while.
#
#   fuzz/run.sh                          every target for 30 s, all its committed inputs
#   fuzz/run.sh --seconds 600 image_decoder
#   fuzz/run.sh --replay                 the committed inputs only, no fuzzing
#   fuzz/run.sh --ci                     what CI runs: see below
#
# A target's committed inputs: corpus/ (seeds), crashes/ (inputs that crashed it, since mended)
# and crashes-open/ (inputs that crash it until a mend lands). With --ci a target replays
# corpus/ and crashes/, and fuzzes only when crashes-open/ is empty, since fuzzing would find
# those faults again; it also says which open inputs no longer crash, to be moved to crashes/.
#
# Inputs that reach new code are kept in build-fuzz/corpus/<target>/ (copy the good ones to
# corpus/). A crash, a sanitizer report, a leak or an input slower than 10 s fails the run; its
# input is left in build-fuzz/artifacts/<target>/ and belongs in crashes-open/ from then on.
set -euo pipefail
cd "$(dirname "$0")/.."

ALL_TARGETS=(remote_config config_lists image_decoder asset_loaders)
declare -A MAX_LEN=([remote_config]=16384 [config_lists]=2048 [image_decoder]=65536
                    [asset_loaders]=65536)

seconds=30
replay=0
ci=0
targets=()
while [ $# -gt 0 ]; do
    case "$1" in
        --seconds) seconds="$2"; shift 2 ;;
        --replay) replay=1; shift ;;
        --ci) ci=1; shift ;;
        -h|--help) sed -n '2,19p' "$0"; exit 0 ;;
        -*) echo "fuzz/run.sh: unknown option $1" >&2; exit 2 ;;
        *)
            if [ -z "${MAX_LEN[$1]:-}" ]; then
                echo "fuzz/run.sh: unknown target $1 (targets: ${ALL_TARGETS[*]})" >&2
                exit 2
            fi
            targets+=("$1"); shift ;;
    esac
done
[ ${#targets[@]} -gt 0 ] || targets=("${ALL_TARGETS[@]}")

WF_FUZZ=1 bash scripts/install-deps.sh
BUILD=build-fuzz
cmake -S . -B "$BUILD" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
    -DCMAKE_C_COMPILER=clang-14 -DCMAKE_CXX_COMPILER=clang++-14 \
    -DWF_FUZZ=ON -DWF_BUILD_TESTS=OFF -DWF_BUILD_BENCH=OFF >/dev/null
cmake --build "$BUILD" -j "${WF_JOBS:-$(nproc)}" --target fuzz_targets

SYMBOLIZER=/usr/lib/llvm-14/bin/llvm-symbolizer
[ -x "$SYMBOLIZER" ] && export ASAN_SYMBOLIZER_PATH="$SYMBOLIZER"
export ASAN_OPTIONS=abort_on_error=1:detect_leaks=1:strict_string_checks=1
export UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1
mkdir -p "$BUILD/logs"
# Scratch folders of the targets; a crashed target cannot remove its own.
base=/dev/shm
[ -d "$base" ] && [ -w "$base" ] || base="${TMPDIR:-/tmp}"
WF_FUZZ_SCRATCH=$(mktemp -d "$base/wf-fuzz-run-XXXXXX")
export WF_FUZZ_SCRATCH
trap 'rm -rf "$WF_FUZZ_SCRATCH"' EXIT

count() { if [ -d "$1" ]; then find "$1" -type f | wc -l; else echo 0; fi; }

# How target $1 runs: "fuzz" or "replay".
mode_of() {
    if [ "$replay" = 1 ] || { [ "$ci" = 1 ] && [ "$(count "fuzz/$1/crashes-open")" -gt 0 ]; }; then
        echo replay
    else
        echo fuzz
    fi
}

run_target() {
    local t="$1" mode="$2"
    local work="$BUILD/corpus/$t" artifacts="$BUILD/artifacts/$t/"
    mkdir -p "$work" "$artifacts"
    local args=(-timeout=10 -rss_limit_mb=2560 -max_len="${MAX_LEN[$t]}" -print_final_stats=1
                -artifact_prefix="$artifacts")
    [ -f "fuzz/$t/$t.dict" ] && args+=(-dict="fuzz/$t/$t.dict")
    if [ "$mode" = replay ]; then args+=(-runs=0); else args+=(-max_total_time="$seconds"); fi
    # The first folder takes what the run finds; the committed ones are only read.
    local dirs=("$work")
    for d in corpus crashes crashes-open; do
        [ "$d" = crashes-open ] && [ "$ci" = 1 ] && continue
        [ -d "fuzz/$t/$d" ] && dirs+=("fuzz/$t/$d")
    done
    "$BUILD/fuzz/fuzz_$t" "${args[@]}" "${dirs[@]}" >"$BUILD/logs/$t.log" 2>&1
}

pids=()
modes=()
for t in "${targets[@]}"; do
    m=$(mode_of "$t")
    modes+=("$m")
    run_target "$t" "$m" &
    pids+=($!)
done

failed=0
for i in "${!targets[@]}"; do
    t="${targets[$i]}"
    log="$BUILD/logs/$t.log"
    if wait "${pids[$i]}"; then
        runs=$(sed -n 's/^stat::number_of_executed_units: *//p' "$log" | tail -1)
        rate=$(sed -n 's/^stat::average_exec_per_sec: *//p' "$log" | tail -1)
        what="replayed"
        [ "${modes[$i]}" = fuzz ] && what="fuzzed ${seconds} s, ${rate:-0} exec/s"
        [ "${modes[$i]}" = replay ] && [ "$ci" = 1 ] && [ "$replay" = 0 ] &&
            what="replayed only, crashes-open/ is not empty"
        echo "fuzz: $t: ok, $what: ${runs:-0} runs; $(count "fuzz/$t/corpus") seeds," \
             "$(count "fuzz/$t/crashes") mended crashes, $(count "fuzz/$t/crashes-open") open;" \
             "$(count "$BUILD/corpus/$t") found inputs in $BUILD/corpus/$t"
    else
        failed=1
        echo "fuzz: $t: FAILED; the end of $log:"
        tail -n 60 "$log" | sed "s/^/  [$t] /"
        ls "$BUILD/artifacts/$t/" 2>/dev/null | sed "s|^|  [$t] input left in $BUILD/artifacts/$t/|"
    fi
    if [ "$ci" = 1 ] && [ -d "fuzz/$t/crashes-open" ]; then
        for f in "fuzz/$t/crashes-open"/*; do
            [ -f "$f" ] || continue
            if "$BUILD/fuzz/fuzz_$t" "$f" >/dev/null 2>&1; then
                echo "fuzz: $t: $f no longer crashes: move it to fuzz/$t/crashes/"
            fi
        done
    fi
done
exit "$failed"
