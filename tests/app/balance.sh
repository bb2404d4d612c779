#!/usr/bin/env bash
# The balance lab when it does not end well: nothing of its players is left behind and it does not
# pass off a partial lab as a whole one.
# usage: balance.sh WRECKFIELD CASE
set -u
game=$1
case_=$2
lab=$(cd "$(dirname "$0")/../../tools/balance" && pwd)/run
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
fail() {
    echo "FAIL: $*"
    cat "$tmp/log" 2>/dev/null
    exit 1
}
# The lab's temporaries go here, so what it leaves behind can be seen.
mkdir "$tmp/t"
export TMPDIR=$tmp/t
leftovers() { find "$tmp/t" -mindepth 1 | head -5; }

case $case_ in
interrupted)
    # Stopped while its players play: exit code 130, no page, no data folders, no players.
    "$lab" --players 8 --runs 20 --jobs 2 --game "$game" --out "$tmp/a" >"$tmp/log" 2>&1 &
    run=$!
    for _ in $(seq 300); do
        [ -n "$(find "$tmp/t" -mindepth 2 -maxdepth 2 -type d)" ] && break
        sleep 0.1
    done
    [ -n "$(find "$tmp/t" -mindepth 2 -maxdepth 2 -type d)" ] || fail "no player started"
    kill -TERM "$run"
    wait "$run"
    rc=$?
    [ $rc -eq 130 ] || fail "an interrupted lab exits with $rc"
    [ ! -e "$tmp/a/index.html" ] || fail "an interrupted lab wrote its page"
    grep -q "interrupted after" "$tmp/log" || fail "no line says the lab was interrupted"
    [ -z "$(leftovers)" ] || fail "left behind: $(leftovers)"
    ! pgrep -f -- "$tmp/t/" >/dev/null || fail "games still running: $(pgrep -af -- "$tmp/t/")"
    ;;
crashing_game)
    # Every player's game dies by a signal with its data folder written: each player is named in
    # the log, the lab fails and the folders are gone.
    cat >"$tmp/game" <<'EOF'
#!/usr/bin/env bash
while [ $# -gt 0 ]; do [ "$1" = --data-dir ] && mkdir -p "$2" && echo x >"$2/prefs.sqlite3"; shift; done
kill -KILL $$
EOF
    chmod +x "$tmp/game"
    "$lab" --players 3 --runs 1 --jobs 3 --game "$tmp/game" --out "$tmp/b" >"$tmp/log" 2>&1 \
        && fail "a lab where no player reported exits with 0"
    for k in 1 2 3; do
        grep -q "player $k (.*): no report, exit code 137" "$tmp/log" || fail "player $k not named"
    done
    [ -z "$(leftovers)" ] || fail "left behind: $(leftovers)"
    ;;
*)
    fail "unknown case $case_"
    ;;
esac
echo ok
