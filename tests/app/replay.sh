#!/usr/bin/env bash
# Reproducibility of whole play sessions, checked against the executable itself.
# usage: replay.sh WRECKFIELD CASE [REUSING_ALLOCATOR.so]
set -u
game=$1
case_=$2
reusing=${3:-}
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
fail() { echo "FAIL: $*"; exit 1; }
# Each replay makes its own data folder from the recording; none may outlive its replay.
export TMPDIR="$tmp/tmpdir"
mkdir -p "$TMPDIR"
# A report without its wall times, which are the only values allowed to differ.
steady() { grep -v '"wallSeconds"' "$1"; }
# The screens a session's log says it switched to, in order.
screens() { grep -o 'screen: .*' "$1"; }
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
    # Where objects land in memory decides nothing: with every freed block handed straight to
    # the next object of its size (a reloaded scene's objects take their predecessors'
    # addresses) and from a data folder of another name length, the session is the same.
    # (The sanitizers' allocator cannot be replaced: there only the folder differs.)
    [ -n "$reusing" ] || echo "note: no reusing allocator in this build; addresses not forced"
    LD_PRELOAD=$reusing play reused-addresses-in-a-longer-folder --autoplay 6 --seed 5
    cmp -s <(steady "$tmp/a.json") <(steady "$tmp/reused-addresses-in-a-longer-folder.json") \
        || fail "seed 5 plays differently when addresses are reused: $(diff <(steady "$tmp/a.json") <(steady "$tmp/reused-addresses-in-a-longer-folder.json") | head -20)"
    ;;
personas)
    # The seed drives the autoplay's choices: two seeds play two different sessions.
    play s1 --autoplay 6 --seed 1
    play s2 --autoplay 6 --seed 2
    ! cmp -s <(steady "$tmp/s1.json") <(steady "$tmp/s2.json") || fail "seeds 1 and 2 play alike"
    # A player who never watches ads takes no video choice and no video upgrade; the report
    # names the persona and the levels each run started with.
    play never --autoplay 4 --seed 3 --persona never-watches-ads
    python3 - "$tmp/never.json" <<'PY' || fail "never-watches-ads: $(cat "$tmp/never.json")"
import json, sys
r = json.load(open(sys.argv[1]))
assert r["ok"] and r["persona"] == "never-watches-ads", r
for run in r["runs"]:
    assert run["choice"] in ("next", "retry") and run["videoUpgrades"] == 0, run
    assert run["persona"] == "never-watches-ads" and run["engineLevel"] >= 1, run
PY
    # An unknown persona stops before the first frame with a line that says so.
    timeout 60 "$game" --headless --offline --data-dir "$tmp/bad" --autoplay 1 --persona nobody \
        >"$tmp/bad.out" 2>&1 && fail "an unknown persona exits with 0"
    grep -q "no persona named 'nobody'" "$tmp/bad.out" || fail "no line names the persona"
    ;;
replay)
    # A recorded 5-run autoplay session replays to the recorded final state, from a store that
    # an earlier session left behind.
    play first --autoplay 2 --seed 8
    play rec --autoplay 5 --seed 6 --persona careful --record "$tmp/s.rec"
    play second --autoplay 5 --seed 6 --persona careful --data-dir "$tmp/first" --record "$tmp/t.rec"
    [ -s "$tmp/t.rec.store" ] || fail "no copy of the starting store"
    for rec in s t; do
        timeout 250 "$game" --headless --replay "$tmp/$rec.rec" >"$tmp/$rec.replay" 2>&1 \
            || fail "$rec: replay exit code $?: $(grep '^replay' "$tmp/$rec.replay")"
        grep -q "^replay: matches the recording" "$tmp/$rec.replay" || fail "$rec: no match line"
        # The recorded presses play it, not the autoplay again.
        ! grep -q "autoplay:" "$tmp/$rec.replay" || fail "$rec: the autoplay ran in the replay"
    done
    # Those presses run the same rules as in the session, once each: a replay switches screens
    # just as its session did.
    cmp -s <(screens "$tmp/rec.out") <(screens "$tmp/s.replay") \
        || fail "the replay switched screens otherwise: $(diff <(screens "$tmp/rec.out") <(screens "$tmp/s.replay") | head -10)"
    # Without one of its recorded upgrade clicks it is another session: the replay says so.
    awk '/"press"/ && /Engine\/Upgrade/ && !done { done = 1; next } { print }' "$tmp/s.rec" >"$tmp/u.rec"
    cmp -s "$tmp/s.rec" "$tmp/u.rec" && fail "the recording has no upgrade click"
    timeout 250 "$game" --headless --replay "$tmp/u.rec" >"$tmp/u.replay" 2>&1 \
        && fail "a diverging replay exits with 0"
    grep -q "^replay: DIFFERS from the recording" "$tmp/u.replay" || fail "no line tells it differs"
    # A damaged recording (values no frame can hold, a torn line) is told apart, never a crash.
    python3 - "$tmp/s.rec" "$tmp/d.rec" <<'PY'
import json, sys
lines = open(sys.argv[1]).read().splitlines()
out = [lines[0]]
for n, line in enumerate(lines[1:-1]):
    row = json.loads(line)
    if "in" in row and n % 3 == 0:
        row["in"].update(x="nan", y="-inf", a=["inf", "nan", "1e30", "-1e30"], k=[-4, 9999])
    if "dt" in row:
        row["dt"] = "-1"
    out.append(json.dumps(row))
out.append(lines[-1][: len(lines[-1]) // 2])
open(sys.argv[2], "w").write("\n".join(out) + "\n")
PY
    cp "$tmp/s.rec.store" "$tmp/d.rec.store" 2>/dev/null
    timeout 250 "$game" --headless --replay "$tmp/d.rec" >"$tmp/d.replay" 2>&1
    rc=$?
    [ $rc -eq 1 ] || fail "a damaged recording: exit code $rc: $(tail -3 "$tmp/d.replay")"
    # A frame number past any session stops the replay at that line, which the log names.
    awk 'NR == 5 { sub(/"f":[0-9]+/, "\"f\":1e300") } { print }' "$tmp/s.rec" >"$tmp/r.rec"
    cp "$tmp/s.rec.store" "$tmp/r.rec.store" 2>/dev/null
    timeout 250 "$game" --headless --replay "$tmp/r.rec" >"$tmp/r.replay" 2>&1
    rc=$?
    [ $rc -eq 1 ] || fail "a frame out of range: exit code $rc: $(tail -3 "$tmp/r.replay")"
    grep -q "r.rec line 5: a frame number out of range (1e+300); the rest is ignored" \
        "$tmp/r.replay" || fail "no line names the frame out of range: $(grep replay: "$tmp/r.replay" | tail -3)"
    grep -q "r.rec is damaged; it played only to frame" "$tmp/r.replay" || fail "no damaged line"
    # A store copy that is not the one recorded is refused before the first frame.
    printf 'x' >>"$tmp/t.rec.store"
    timeout 60 "$game" --headless --replay "$tmp/t.rec" >"$tmp/v.replay" 2>&1 \
        && fail "a replay from a changed store exits with 0"
    grep -q "is not the store the recording began with" "$tmp/v.replay" || fail "no store line"
    # A replay that cannot start (no assets where it is told to look) leaves no folder either.
    timeout 60 "$game" --headless --replay "$tmp/u.rec" --assets "$tmp/no-assets" \
        >"$tmp/a.replay" 2>&1 && fail "a replay without assets exits with 0"
    # A session after a crash finds the last writes in the store's log beside it, and so does
    # its replay.
    "$game" --headless --offline --data-dir "$tmp/killed" --autoplay 50 >/dev/null 2>&1 &
    pid=$!
    for _ in $(seq 1 600); do
        [ "$(stat -c %s "$tmp/killed/prefs.sqlite3-wal" 2>/dev/null || echo 0)" -gt 100000 ] && break
        sleep 0.1
    done
    kill -9 $pid
    wait $pid 2>/dev/null
    [ -s "$tmp/killed/prefs.sqlite3-wal" ] || fail "the killed session left no log beside its store"
    play after --autoplay 2 --seed 3 --data-dir "$tmp/killed" --record "$tmp/k.rec"
    timeout 250 "$game" --headless --replay "$tmp/k.rec" >"$tmp/k.replay" 2>&1 \
        || fail "after a crash: $(grep '^replay' "$tmp/k.replay")"
    # A session without the autoplay ends where its recording does.
    timeout 60 "$game" --headless --offline --data-dir "$tmp/idle" --quit-after 3 \
        --record "$tmp/i.rec" >/dev/null 2>&1 || fail "idle record: exit code $?"
    timeout 60 "$game" --headless --replay "$tmp/i.rec" >"$tmp/i.replay" 2>&1 \
        || fail "idle replay: $(grep '^replay' "$tmp/i.replay")"
    ;;
timezone)
    # The session's time zone travels with its recording. Offline earnings pay whole local
    # hours: 5.5 hours away across the night Berlin's clocks went back are 4 local hours there
    # and 5 in UTC, so a replay that read another zone would pay another sum.
    play first --autoplay 1 --seed 2
    read -r offset stamp < <(python3 -c "
import time
T = 1792897200  # 2026-10-25 03:00 UTC, two hours after the change
ticks = int((T - 5.5 * 3600) * 10**7) + 621355968000000000
print((T - time.time()) / 3600.0, ticks - 2**63)  # the stamp of a local reading")
    python3 - "$tmp/first/prefs.sqlite3" "$stamp" <<'PY' || fail "cannot set the stamp"
import sqlite3, sys
db = sqlite3.connect(sys.argv[1])
db.execute("INSERT INTO prefs(key, kind, value) VALUES('OfflineEarningsLastTime', 2, ?) "
           "ON CONFLICT(key) DO UPDATE SET kind = 2, value = excluded.value", (sys.argv[2],))
db.commit()
PY
    TZ=Europe/Berlin timeout 250 "$game" --headless --offline --data-dir "$tmp/first" \
        --autoplay 1 --seed 2 --clock-offset "$offset" --report "$tmp/z.json" \
        --record "$tmp/z.rec" >"$tmp/z.out" 2>&1 || fail "berlin: exit code $?"
    grep -q '"name": "OfflineEarningsPage"' "$tmp/z.json" || fail "no offline earnings were paid"
    TZ=UTC timeout 250 "$game" --headless --replay "$tmp/z.rec" >"$tmp/z.replay" 2>&1 \
        || fail "replay under UTC: $(grep '^replay' "$tmp/z.replay")"
    grep -q "local time in Europe/Berlin (UTC+01:00)" "$tmp/z.replay" || fail "no zone line"
    # Told it ran in UTC, the same recording plays another session.
    sed '1s/"tz":"[^"]*"/"tz":"UTC"/; 1s/"tzOffset":[-0-9]*/"tzOffset":0/' "$tmp/z.rec" >"$tmp/u.rec"
    for f in "$tmp"/z.rec.*; do cp "$f" "$tmp/u.rec.${f#"$tmp"/z.rec.}"; done
    TZ=Europe/Berlin timeout 250 "$game" --headless --replay "$tmp/u.rec" >"$tmp/u.replay" 2>&1 \
        && fail "a replay in another zone exits with 0"
    grep -q "^replay: DIFFERS from the recording" "$tmp/u.replay" || fail "no line tells it differs"
    ;;
watch)
    # Watched in a window, a replay runs at the speed asked for: the speed changes how much game
    # time goes by in a second, never what the session comes to. A busy machine may draw slower
    # than a speed asks, never faster.
    [ -n "${DISPLAY:-}" ] || { echo "skipped: no display"; exit 0; }
    timeout 60 "$game" --headless --offline --data-dir "$tmp/idle" --quit-after 3 \
        --record "$tmp/i.rec" >/dev/null 2>&1 || fail "record: exit code $?"
    # The GL driver leaves the process before the leak check and takes the names of its own
    # allocations with it, so a sanitizer build checks a window session for leaks elsewhere.
    # Above the window's drawing rate frames are passed over undrawn: 4x holds where software GL
    # draws a frame for every four recorded ones or fewer. A busy machine draws slower still, so
    # this only asks for well above the 1.3x that drawing every frame gave.
    for speed in 0.25 0.5 4; do
        ASAN_OPTIONS="${ASAN_OPTIONS:-}:detect_leaks=0" timeout 120 "$game" --replay "$tmp/i.rec" --replay-speed $speed --quality low \
            >"$tmp/w$speed.out" 2>&1 || fail "$speed x: $(grep '^replay' "$tmp/w$speed.out")"
        grep -q "^replay: matches the recording" "$tmp/w$speed.out" || fail "$speed x: no match"
        grep "^replay: watched" "$tmp/w$speed.out" | python3 -c "
import re, sys
m = re.match(r'replay: watched ([0-9.]+) s of the recording \(([0-9.]+) s of game time\) in ([0-9.]+) s', sys.stdin.read())
recorded, game, wall = float(m[1]), float(m[2]), float(m[3])
assert recorded > 2.9 and game > 2.9 and wall >= 0.95 * recorded / $speed, (recorded, wall)
assert $speed < 4 or wall <= recorded / 1.8, ('4x played below 1.8x', recorded, wall)" \
            || fail "$speed x: $(grep '^replay: watched' "$tmp/w$speed.out")"
    done
    # Headless, the same replay runs flat out.
    timeout 60 "$game" --headless --replay "$tmp/i.rec" >"$tmp/h.out" 2>&1 || fail "headless"
    ! grep -q "^replay: watched" "$tmp/h.out" || fail "a headless replay was paced"
    ;;
window)
    # A session played in a window replays to its recorded state, headless and watched. Its
    # frames are longer than a headless session's, so one frame often runs several things
    # timed a little apart (a menu's switch-off and switch-on): a rule run that the recording
    # does not hold shows here. Short ads keep the two runs near a minute.
    [ -n "${DISPLAY:-}" ] || { echo "skipped: no display"; exit 0; }
    cat >"$tmp/ads.json" <<'JSON'
{ "network1": { "interstitial": { "length": 0.5 }, "rewarded": { "length": 0.5 },
                "appOpen": { "length": 0.5 } },
  "network2": { "interstitial": { "length": 0.5 }, "rewarded": { "length": 0.5 } } }
JSON
    # No leak check in a window (see the watch case).
    windowed=(env "ASAN_OPTIONS=${ASAN_OPTIONS:-}:detect_leaks=0" "$game" --quality low)
    timeout 180 "${windowed[@]}" --offline --autoplay 2 --seed 1 --window 426x240 \
        --ad-sim "$tmp/ads.json" --data-dir "$tmp/w" --record "$tmp/w.rec" >"$tmp/w.out" 2>&1 \
        || fail "window session: exit code $?: $(tail -5 "$tmp/w.out")"
    timeout 60 "$game" --headless --replay "$tmp/w.rec" >"$tmp/h.replay" 2>&1 \
        || fail "headless: $(grep '^replay' "$tmp/h.replay")"
    grep -q "^replay: matches the recording" "$tmp/h.replay" || fail "headless: no match line"
    cmp -s <(screens "$tmp/w.out") <(screens "$tmp/h.replay") \
        || fail "the replay switched screens otherwise: $(diff <(screens "$tmp/w.out") <(screens "$tmp/h.replay") | head -10)"
    timeout 60 "${windowed[@]}" --replay "$tmp/w.rec" --replay-speed 4 >"$tmp/v.replay" 2>&1 \
        || fail "watched: $(grep '^replay' "$tmp/v.replay")"
    grep -q "^replay: matches the recording" "$tmp/v.replay" || fail "watched: no match line"
    ;;
*)
    fail "unknown case $case_"
    ;;
esac
left=$(ls -A "$TMPDIR")
[ -z "$left" ] || fail "replays left their data folders behind: $left"
echo ok
