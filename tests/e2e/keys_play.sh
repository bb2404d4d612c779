#!/usr/bin/env bash
# The game in a real window, played with key presses alone (no mouse): Play, hold the gas down
# the ramp and through the air, the result screen, Retry, and on the new main menu the garage.
#
#   keys_play.sh GAME
#
# It runs its own X server, so no other window takes the keys. Every step waits on the line the
# game logs when it gets there ("screen: ...", "focus: ...", "run over: ..."), never on a fixed
# sleep, with timeouts far above what a slow machine needs: a loaded machine drawing with
# software GL runs the game many times slower than real time. Exits 77 (skipped) when xdotool
# or an X server is missing; on a failure it prints the step and the end of the game's log.
set -u
game=$1

if ! command -v xdotool >/dev/null; then
    echo "SKIPPED: xdotool is not installed (scripts/install-deps.sh installs it)"
    exit 77
fi
if ! command -v Xvfb >/dev/null; then
    echo "SKIPPED: no X server to run the game's window in (install xvfb)"
    exit 77
fi

dir=$(mktemp -d)
xpid=""
gpid=""
cleanup() {
    [ -n "$gpid" ] && kill "$gpid" 2>/dev/null
    [ -n "$xpid" ] && kill "$xpid" 2>/dev/null
    wait 2>/dev/null
    rm -rf "$dir"
}
trap cleanup EXIT

log="$dir/game.log"
fail() {
    echo "FAILED: $1"
    echo "---- the last lines of the game's log"
    tail -n 40 "$log" 2>/dev/null
    exit 1
}

# Waits until the log has more than $1 lines matching $2 (extended regex); $3 seconds at most.
wait_count() {
    local have=$1 pattern=$2 limit=$3 waited=0
    while [ "$(grep -cE -- "$pattern" "$log" 2>/dev/null)" -le "$have" ]; do
        kill -0 "$gpid" 2>/dev/null || fail "the game ended while waiting for '$pattern'"
        [ "$waited" -ge $((limit * 10)) ] && return 1
        sleep 0.1
        waited=$((waited + 1))
    done
    return 0
}
count() { grep -cE -- "$1" "$log" 2>/dev/null; }
last_focus() { grep -oE 'focus: .*' "$log" | tail -n 1 | cut -d' ' -f2-; }

# A key press, then the focus line it brings (none when the focus cannot move that way).
focus_key() {
    local before
    before=$(count 'focus: ')
    xdotool key --clearmodifiers "$1"
    wait_count "$before" 'focus: ' 10 || true
}

# Presses $2 until the focus is on $1 (at most 8 presses).
focus_on() {
    local name=$1 key=$2 i
    for i in 1 2 3 4 5 6 7 8; do
        [ "$(last_focus)" = "$name" ] && return 0
        focus_key "$key"
    done
    [ "$(last_focus)" = "$name" ]
}

# The X server picks a free display and writes its number.
exec 3>"$dir/display"
Xvfb -displayfd 3 -screen 0 1280x800x24 -nolisten tcp >"$dir/xvfb.log" 2>&1 &
xpid=$!
exec 3>&-
for _ in $(seq 1 300); do
    [ -s "$dir/display" ] && break
    sleep 0.1
done
[ -s "$dir/display" ] || { cat "$dir/xvfb.log"; echo "SKIPPED: the X server did not start"; exit 77; }
export DISPLAY=":$(head -n 1 "$dir/display")"

# No ad fills and no consent question: only the game's own screens take the keys.
cat >"$dir/sim.json" <<'JSON'
{ "consent": { "region": "other" },
  "network1": { "interstitial": { "fillRate": 0.0 }, "rewarded": { "fillRate": 0.0 },
                "banner": { "fillRate": 0.0 }, "appOpen": { "enabled": false } },
  "network2": { "interstitial": { "fillRate": 0.0 }, "rewarded": { "fillRate": 0.0 },
                "banner": { "fillRate": 0.0 }, "appOpen": { "enabled": false } } }
JSON

# The leak check at exit can crash on the GL driver's threads; address errors still abort.
ASAN_OPTIONS="${ASAN_OPTIONS:-}:detect_leaks=0" \
    "$game" --data-dir "$dir/data" --offline --ad-sim "$dir/sim.json" --window 800x600 \
    --quality low >"$log" 2>&1 &
gpid=$!

wait_count 0 'screen: MainMenu' 300 || fail "the main menu never opened"
wid=$(xdotool search --sync --name '^Wreckfield$' | head -n 1)
[ -n "$wid" ] || fail "no game window"
xdotool windowfocus --sync "$wid" || fail "the game window takes no focus"
# The menu's buttons fly in: keys until the focus shows and rests on Play.
for _ in $(seq 1 50); do
    focus_key Return
    [ -n "$(last_focus)" ] && break
done
focus_on Play Up || fail "the focus never reached Play (it is on '$(last_focus)')"
xdotool key Return
wait_count 0 'screen: GameMenu' 120 || fail "Return on Play started no run"

# Gas held down the ramp and through the air, until the run is over.
xdotool keydown space
wait_count 0 'run over: ' 600 || { xdotool keyup space; fail "the run never ended"; }
xdotool keyup space
wait_count 0 'screen: FinishMenu' 120 || fail "no result screen"

# The result's choices pop in one after another; the arrows reach Retry (or Next) then.
result=""
for _ in $(seq 1 50); do
    focus_key Left
    case "$(last_focus)" in Retry | Next) result=$(last_focus); break ;; esac
done
[ -n "$result" ] || fail "the focus never reached Retry or Next (it is on '$(last_focus)')"
loads=$(count 'scenes: loaded Theme')
menus=$(count 'screen: MainMenu')
xdotool key Return
wait_count "$loads" 'scenes: loaded Theme' 300 || fail "$result loaded no theme"
wait_count "$menus" 'screen: MainMenu' 300 || fail "no main menu after $result"

# On the new main menu, to the garage. A key pressed while the buttons still fly in may land on
# one that arrived first (SUBSCRIBE or THEMES): left into the menu's column, then along it.
for _ in $(seq 1 50); do
    case "$(last_focus)" in
    Garage) break ;;
    Play) focus_key Down ;;
    Themes) focus_key Up ;;
    *) focus_key Left ;;
    esac
done
[ "$(last_focus)" = Garage ] || fail "the focus never reached Garage (it is on '$(last_focus)')"
xdotool key Return
wait_count 0 'screen: Garage' 120 || fail "Return on Garage opened no garage"
echo "played with keys alone: $(grep -oE 'run over: .*' "$log" | head -n 1), then $result and the garage"
