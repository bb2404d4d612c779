#!/usr/bin/env bash
# The retention popups met by the real executable's autoplay, read back from its report.
# usage: autoplay_popups.sh WRECKFIELD ASSETS CASE
#   away     a player back after 25 hours: the daily gift on the first menu, offline earnings
#            on the next, the menu's rate button used once; every run's payout consistent
#   giftbox  completed levels with the gift box switched on for them by a common configuration
#            served on loopback: the box opens, and a granted video pays through coins-added
set -u
game=$1
assets=$2
case_=$3
tmp=$(mktemp -d)
server=""
trap '[ -n "$server" ] && kill "$server" 2>/dev/null; rm -rf "$tmp"' EXIT
fail() {
    echo "FAIL: $*"
    [ -f "$tmp/r.json" ] && cat "$tmp/r.json"
    [ -f "$tmp/log" ] && tail -40 "$tmp/log"
    exit 1
}
# The report's runs, each checked by a python expression over `r` (the report).
check() {
    python3 - "$tmp/r.json" "$1" <<'EOF' || fail "report check failed: $1"
import json, sys
r = json.load(open(sys.argv[1]))
ok = eval(sys.argv[2], {"r": r, "names": lambda ps: [p["name"] for p in ps],
                        "paid": lambda ps, n: [p["coins"] for p in ps if p["name"] == n]})
sys.exit(0 if ok else 1)
EOF
}
# The first start writes the two moments the retention pages measure from.
first_start() {
    timeout 120 "$game" --headless --offline --data-dir "$tmp/d" --quit-after 8 >"$tmp/log" 2>&1 \
        || fail "first start"
    grep -q "DateController: first launch" "$tmp/log" || fail "no first launch"
}

case $case_ in
away)
    first_start
    timeout 280 "$game" --headless --offline --data-dir "$tmp/d" --seed 1 --autoplay 3 \
        --clock-offset 25 --report "$tmp/r.json" >"$tmp/log" 2>&1 || fail "autoplay exit $?"
    check 'r["ok"] and all(run["payoutConsistent"] for run in r["runs"])'
    # First menu: the daily gift (claimed plain: 1000 and the extra 50 of every reward) and not
    # offline earnings (one page per arrival, the daily gift first); the rate button is used.
    check 'sorted(names(r["startPopups"])) == ["DailyGiftPage", "RatePage"]'
    check 'paid(r["startPopups"], "DailyGiftPage") == [1050]'
    # The next menu: 25 h away, capped at five hours of 200, doubled by a video, plus 50.
    check 'paid(r["runs"][0]["popups"], "OfflineEarningsPage") == [2050]'
    check 'r["runs"][0]["popupCoins"] == 2050'
    # Neither comes back within the session, and the game, once rated, is not asked again.
    check 'sum(names(run["popups"]).count("DailyGiftPage") for run in r["runs"]) == 0'
    check 'sum(names(run["popups"]).count("OfflineEarningsPage") for run in r["runs"]) == 1'
    check 'all("RatePage" not in names(run["popups"]) for run in r["runs"])'
    grep -q "rated: the rate button is done" "$tmp/log" || fail "the rate button stays usable"
    ;;
giftbox)
    # The level popups ask for a network connection, which the game reads from the interfaces.
    up=$(grep -lx up /sys/class/net/*/operstate 2>/dev/null | grep -v '/lo/' | head -1)
    if [ -z "$up" ]; then
        echo "SKIP: no network interface is up; the level popups wait for one"
        exit 77
    fi
    mkdir -p "$tmp/srv/ads2018"
    sed -e 's/GiftInLvls="[0-9_]*"/GiftInLvls="1_2_3_4_5"/' \
        -e 's/GiftCoins="[0-9]*"/GiftCoins="500"/' \
        "$assets/remote/ads2018/allcomman.xml" >"$tmp/srv/ads2018/allcomman.xml"
    python3 -u -m http.server 0 --bind 127.0.0.1 --directory "$tmp/srv" >"$tmp/http" 2>&1 &
    server=$!
    for _ in $(seq 50); do grep -q "port" "$tmp/http" && break; sleep 0.1; done
    port=$(sed -n 's/.* port \([0-9]*\).*/\1/p' "$tmp/http" | head -1)
    [ -n "$port" ] || fail "no loopback server: $(cat "$tmp/http")"
    first_start
    # A player whose engine and boost are maxed reaches the finish of every level.
    python3 - "$tmp/d/prefs.sqlite3" <<'EOF' || fail "cannot raise the upgrade levels"
import sqlite3, sys
db = sqlite3.connect(sys.argv[1])
db.executemany("INSERT INTO prefs(key, kind, value) VALUES(?, 0, 100) "
               "ON CONFLICT(key) DO UPDATE SET kind = 0, value = 100",
               [("_EngineLevel",), ("_BoostLevel",)])
db.commit()
EOF
    timeout 280 "$game" --headless --data-dir "$tmp/d" --seed 1 --autoplay 2 \
        --common-config-url "http://127.0.0.1:$port/ads2018/allcomman.xml" \
        --report "$tmp/r.json" >"$tmp/log" 2>&1 || fail "autoplay exit $?"
    check 'r["ok"] and all(run["payoutConsistent"] and run["completed"] for run in r["runs"])'
    check 'all("GiftBoxPopUp" in names(run["popups"]) for run in r["runs"])'
    # No thanks first, then a granted video: a list entry (500 + 100 x 1..9) plus 50, once.
    check 'paid(r["runs"][0]["popups"], "CoinsAddedPopUp") == []'
    check 'len(paid(r["runs"][1]["popups"], "CoinsAddedPopUp")) == 1'
    check 'paid(r["runs"][1]["popups"], "CoinsAddedPopUp")[0] in [550 + 100 * k for k in range(1, 10)]'
    ;;
*)
    fail "unknown case $case_"
    ;;
esac
echo "ok: $case_"
