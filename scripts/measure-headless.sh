#!/usr/bin/env bash
# Headless speed: plays `--autoplay RUNS` sessions for seeds 1-5 and prints the per-run speed
# (game seconds / wall seconds, from each run of the report) as median, p10 and p90, and the
# speed of each whole session and of all of them. Runs one session at a time, so on a quiet
# machine the figures are the game's and not the load's; the load is printed beside them.
#
# usage: scripts/measure-headless.sh [BINARY] [RUNS] [SEEDS...]
#   BINARY defaults to build-release/src/app/wreckfield (built by scripts/run.sh), RUNS to 20,
#   SEEDS to 1 2 3 4 5. WF_JOBS=N plays N sessions at once (faster, less fair).
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
bin=$(realpath -m "${1:-$root/build-release/src/app/wreckfield}")
runs=${2:-20}
shift $(( $# > 2 ? 2 : $# ))
seeds=("$@")
[ ${#seeds[@]} -gt 0 ] || seeds=(1 2 3 4 5)
[ -x "$bin" ] || { echo "measure-headless: no game at $bin (build it with scripts/run.sh)" >&2; exit 1; }
jobs=${WF_JOBS:-1}

out=$(mktemp -d)
trap 'rm -rf "$out"' EXIT
echo "load before: $(cut -d' ' -f1-3 /proc/loadavg)"
for seed in "${seeds[@]}"; do
    (
        data="$out/data-$seed"
        mkdir -p "$data"
        if ! "$bin" --headless --autoplay "$runs" --seed "$seed" --data-dir "$data" \
            --report "$out/report-$seed.json" >"$out/log-$seed.txt" 2>&1; then
            echo "measure-headless: seed $seed failed, see its log:" >&2
            tail -n 20 "$out/log-$seed.txt" >&2
        fi
    ) &
    while [ "$(jobs -rp | wc -l)" -ge "$jobs" ]; do wait -n || true; done
done
wait
echo "load after:  $(cut -d' ' -f1-3 /proc/loadavg)"

python3 - "$out" "${seeds[@]}" <<'PY'
import json, os, statistics, sys

folder, seeds = sys.argv[1], sys.argv[2:]

def pct(values, p):
    # Nearest rank on the sorted values.
    s = sorted(values)
    return s[min(len(s) - 1, max(0, round(p / 100 * (len(s) - 1))))]

per_run, game_total, wall_total = [], 0.0, 0.0
for seed in seeds:
    path = os.path.join(folder, f"report-{seed}.json")
    if not os.path.exists(path):
        print(f"seed {seed}: no report")
        continue
    with open(path) as f:
        r = json.load(f)
    speeds = [run["gameSeconds"] / run["wallSeconds"]
              for run in r.get("runs", []) if run.get("wallSeconds", 0) > 0]
    per_run += speeds
    game_total += r["gameSeconds"]
    wall_total += r["wallSeconds"]
    print(f"seed {seed}: {len(speeds)} runs, session {r['gameSeconds']:.1f} game s in "
          f"{r['wallSeconds']:.2f} wall s = {r['gameSeconds'] / r['wallSeconds']:.0f}x, "
          f"ok={r.get('ok')}")
if per_run:
    print(f"per run over {len(per_run)} runs: median {statistics.median(per_run):.0f}x, "
          f"p10 {pct(per_run, 10):.0f}x, p90 {pct(per_run, 90):.0f}x")
if wall_total > 0:
    print(f"all sessions: {game_total:.1f} game s in {wall_total:.2f} wall s = "
          f"{game_total / wall_total:.0f}x")
PY
