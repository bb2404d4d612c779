#!/usr/bin/env bash
# Reproducibility of whole play sessions, checked against the executable itself.
# usage: replay.sh WRECKFIELD CASE
set -u
game=$1
case_=$2
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
fail() { echo "FAIL: $*"; exit 1; }
# A report without its wall times, which are the only values allowed to differ.
steady() { grep -v '"wallSeconds"' "$1"; }
play() { # NAME ARGS...: a headless autoplay session in its own data folder
    local name=$1
    shift
    timeout 250 "$game" --headless --offline --data-dir "$tmp/$name" --report "$tmp/$name.json" \
        "$@" >"$tmp/$name.out" 2>&1 || fail "$name: exit code $?: $(tail -5 "$tmp/$name.out")"
}

case $case_ in
determinism)
    # Two processes, same seed and inputs: the same report byte for byte.
    play a --autoplay 6 --seed 5
    play b --autoplay 6 --seed 5
    cmp -s <(steady "$tmp/a.json") <(steady "$tmp/b.json") \
        || fail "two runs of seed 5 differ: $(diff <(steady "$tmp/a.json") <(steady "$tmp/b.json") | head -20)"
    ;;
*)
    fail "unknown case $case_"
    ;;
esac
echo ok
