#!/usr/bin/env bash
# Headless speed: plays `--autoplay RUNS` sessions for seeds 1-5 and prints the per-run speed
# (game seconds / wall seconds, from each run of the report) as median, p10 and p90, and the
# speed of each whole session and of all of them. Runs one session at a time, so on a quiet
# machine the figures are the game's and not the load's; the load is printed beside them.
#
# usage: scripts/measure-headless.sh [BINARY] [RUNS] [SEEDS...]
#   BINARY defaults to build-release/src/app/wreckfield (built by scripts/run.sh), RUNS to 20,
#   SEEDS to 1 2 3 4 5. WF_JOBS=N plays N sessions at once (faster, less fair).
#   WF_REPEAT=K plays every session K times, one round of all seeds after another, and also
#   prints, per run and per session, the fastest of its K identical plays: the plays do the
#   same work (their reports must agree, wall times aside), so the fastest is the one the
#   machine's other load disturbed least.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
bin=$(realpath -m "${1:-$root/build-release/src/app/wreckfield}")
runs=${2:-20}
shift $(( $# > 2 ? 2 : $# ))
seeds=("$@")
[ ${#seeds[@]} -gt 0 ] || seeds=(1 2 3 4 5)
[ -x "$bin" ] || { echo "measure-headless: no game at $bin (build it with scripts/run.sh)" >&2; exit 1; }
jobs=${WF_JOBS:-1}
repeat=${WF_REPEAT:-1}

out=$(mktemp -d)
trap 'rm -rf "$out"' EXIT
echo "load before: $(cut -d' ' -f1-3 /proc/loadavg)"
for round in $(seq 1 "$repeat"); do
    for seed in "${seeds[@]}"; do
        (
            data="$out/data-$seed-$round"
            mkdir -p "$data"
            if ! "$bin" --headless --autoplay "$runs" --seed "$seed" --data-dir "$data" \
                --report "$out/report-$seed-$round.json" >"$out/log-$seed-$round.txt" 2>&1; then
                echo "measure-headless: seed $seed failed, see its log:" >&2
                tail -n 20 "$out/log-$seed-$round.txt" >&2
            fi
        ) &
        while [ "$(jobs -rp | wc -l)" -ge "$jobs" ]; do wait -n || true; done
    done
done
wait
echo "load after:  $(cut -d' ' -f1-3 /proc/loadavg)"

python3 - "$out" "$repeat" "${seeds[@]}" <<'PY'
import json, os, statistics, sys

folder, repeat, seeds = sys.argv[1], int(sys.argv[2]), sys.argv[3:]

def pct(values, p):
    # Nearest rank on the sorted values.
    s = sorted(values)
    return s[min(len(s) - 1, max(0, round(p / 100 * (len(s) - 1))))]

def without_wall(v):
    if isinstance(v, dict):
        return {k: without_wall(x) for k, x in v.items() if k != "wallSeconds"}
    if isinstance(v, list):
        return [without_wall(x) for x in v]
    return v

def summary(label, per_run, game_total, wall_total):
    if per_run:
        print(f"{label}per run over {len(per_run)} runs: median {statistics.median(per_run):.0f}x, "
              f"p10 {pct(per_run, 10):.0f}x, p90 {pct(per_run, 90):.0f}x")
    if wall_total > 0:
        print(f"{label}all sessions: {game_total:.1f} game s in {wall_total:.2f} wall s = "
              f"{game_total / wall_total:.0f}x")

per_run, game_total, wall_total = [], 0.0, 0.0
best_run, best_game, best_wall = [], 0.0, 0.0
for seed in seeds:
    plays = []
    for rnd in range(1, repeat + 1):
        path = os.path.join(folder, f"report-{seed}-{rnd}.json")
        if not os.path.exists(path):
            print(f"seed {seed} play {rnd}: no report")
            continue
        with open(path) as f:
            r = json.load(f)
        plays.append(r)
        speeds = [run["gameSeconds"] / run["wallSeconds"]
                  for run in r.get("runs", []) if run.get("wallSeconds", 0) > 0]
        per_run += speeds
        game_total += r["gameSeconds"]
        wall_total += r["wallSeconds"]
        print(f"seed {seed}{f' play {rnd}' if repeat > 1 else ''}: {len(speeds)} runs, session "
              f"{r['gameSeconds']:.1f} game s in {r['wallSeconds']:.2f} wall s = "
              f"{r['gameSeconds'] / r['wallSeconds']:.0f}x, ok={r.get('ok')}")
    if repeat > 1 and plays:
        if any(without_wall(p) != without_wall(plays[0]) for p in plays[1:]):
            print(f"seed {seed}: the plays' reports differ beyond wall times; no fastest taken")
            continue
        runs = plays[0].get("runs", [])
        for i, run in enumerate(runs):
            walls = [p["runs"][i].get("wallSeconds", 0) for p in plays]
            walls = [w for w in walls if w > 0]
            if walls:
                best_run.append(run["gameSeconds"] / min(walls))
        best_game += plays[0]["gameSeconds"]
        best_wall += min(p["wallSeconds"] for p in plays)
summary("", per_run, game_total, wall_total)
if repeat > 1:
    summary(f"fastest of {repeat} plays, ", best_run, best_game, best_wall)
PY
