#!/usr/bin/env bash
# End-to-end checks of the executable against bad local input and faults.
# usage: faults.sh WRECKFIELD CASE
set -u
game=$1
case_=$2
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
fail() { echo "FAIL: $*"; exit 1; }

case $case_ in
crash_report)
    # Each way of crashing leaves a report with a backtrace; the next start tells of it once.
    for kind in segv:SIGSEGV abort:SIGABRT "throw:uncaught exception"; do
        flag=${kind%%:*} what=${kind#*:}
        d=$tmp/$flag
        timeout 120 "$game" --headless --offline --data-dir "$d" --debug-crash "$flag" \
            >"$tmp/out" 2>&1
        rc=$?
        [ $rc -ne 0 ] && [ $rc -ne 124 ] || fail "$flag: exit code $rc"
        report=$(ls "$d"/crashes/crash-*.txt 2>/dev/null | head -1)
        [ -n "$report" ] || fail "$flag: no report in $d/crashes"
        head -1 "$report" | grep -q "fatal: $what" || fail "$flag: report says $(head -1 "$report")"
        frames=$(sed -n '/^backtrace:/,$p' "$report" | grep -c 'wreckfield')
        [ "$frames" -ge 3 ] || fail "$flag: backtrace has $frames frames of the game"
        sed -n '/^backtrace:/,$p' "$report" | grep -q 'Engine' || fail "$flag: no engine frame"
        timeout 120 "$game" --headless --offline --data-dir "$d" --quit-after 0.5 >"$tmp/out" 2>&1 \
            || fail "$flag: the next start failed"
        grep -q "an earlier run ended in $what.*; its report is $d/crashes/crash-" "$tmp/out" \
            || fail "$flag: the next start does not say where the report is"
        grep -q '"type":"EarlierCrash"' "$d/crashes/nonfatal.jsonl" \
            || fail "$flag: no non-fatal entry"
        timeout 120 "$game" --headless --offline --data-dir "$d" --quit-after 0.5 >"$tmp/out" 2>&1
        ! grep -q "an earlier run ended" "$tmp/out" || fail "$flag: told twice"
    done
    ;;
capped_reads)
    # Files that never end are refused at their cap, quickly.
    out=$(timeout 20 "$game" --check-config /dev/zero 2>&1)
    rc=$?
    [ $rc -eq 1 ] || fail "--check-config /dev/zero: exit code $rc"
    echo "$out" | grep -q "/dev/zero is larger than 1 MB" || fail "--check-config: $out"
    timeout 60 "$game" --headless --offline --data-dir "$tmp/d" --ad-sim /dev/zero --quit-after 0.5 \
        >"$tmp/out" 2>&1 || fail "--ad-sim /dev/zero: exit code $?"
    grep -q "ad simulation settings: /dev/zero is larger than 1 MB" "$tmp/out" \
        || fail "--ad-sim: $(cat "$tmp/out")"
    ;;
damaged_assets)
    # A damaged value: an error line naming the file and field, and the game plays on.
    src=$(dirname "$0")/../../assets
    cp -r "$src" "$tmp/assets"
    sed -i 's/"gravity": \[0, -9.81, 0\]/"gravity": ["0", "-9.81", "0"]/' "$tmp/assets/project.json"
    sed -i 's/"length": 1.6/"length": "1.6"/' "$tmp/assets/resources/Animations/Pin.json"
    timeout 120 "$game" --headless --offline --assets "$tmp/assets" --data-dir "$tmp/d" \
        --quit-after 8 >"$tmp/out" 2>&1 || fail "damaged values: exit code $?"
    grep -q "project.json: physics.gravity: expected \[x, y, z\] numbers" "$tmp/out" \
        || fail "no line names project.json and the gravity"
    grep -q "Animations/Pin.json: state Swing.length: expected a number" "$tmp/out" \
        || fail "no line names Pin.json and the length"
    # A scene that cannot be built at all stops the game with code 1.
    echo '{"objects": [ {"name": ' >"$tmp/assets/scenes/Theme1.json"
    timeout 120 "$game" --headless --offline --assets "$tmp/assets" --data-dir "$tmp/d" \
        >"$tmp/out" 2>&1
    rc=$?
    [ $rc -eq 1 ] || fail "damaged scene: exit code $rc"
    grep -q "Theme1.json: not valid JSON" "$tmp/out" || fail "$(tail -3 "$tmp/out")"
    grep -q "the scene Theme1 cannot be built; the game stops" "$tmp/out" || fail "no stop line"
    ;;
empty_assets)
    mkdir "$tmp/assets"
    timeout 60 "$game" --headless --offline --assets "$tmp/assets" --data-dir "$tmp/d" \
        >"$tmp/out" 2>&1
    rc=$?
    [ $rc -eq 1 ] || fail "exit code $rc"
    grep -q "the build list is empty" "$tmp/out" || fail "$(cat "$tmp/out")"
    ;;
data_dir)
    # A data folder that cannot be made leaves none of the folders above it behind.
    long=$(printf 'x%.0s' $(seq 300))
    timeout 60 "$game" --headless --offline --data-dir "$tmp/new1/new2/$long" --quit-after 0.5 \
        >"$tmp/out" 2>&1
    rc=$?
    [ $rc -eq 1 ] || fail "exit code $rc"
    [ ! -e "$tmp/new1" ] || fail "left $tmp/new1 behind"
    grep -q "cannot create the data directory" "$tmp/out" || fail "$(cat "$tmp/out")"
    ;;
max_seed)
    timeout 60 "$game" --headless --offline --seed 18446744073709551615 --data-dir "$tmp/d" \
        --quit-after 0.5 >"$tmp/out" 2>&1 || fail "exit code $?: $(cat "$tmp/out")"
    ;;
*)
    fail "unknown case $case_"
    ;;
esac
echo ok
