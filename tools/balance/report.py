#!/usr/bin/python3
"""Turns the balance lab's player reports into CSV, PNG charts and one HTML page.

  report.py report DIR [--seconds S] [--assets DIR]   reads DIR/players.jsonl
  report.py compare A B OUT                           two lab folders side by side
"""
import csv
import html
import json
import os
import sys

import matplotlib

matplotlib.use("Agg")
import matplotlib.pyplot as plt  # noqa: E402
from matplotlib.ticker import MaxNLocator  # noqa: E402

THEMES = 5
PERSONA_COLOURS = ["tab:orange", "tab:green", "tab:red", "tab:purple", "tab:brown", "tab:pink",
                   "tab:olive", "tab:cyan"]
# Per run number: what is plotted, and how a player's value for run i is read.
METRICS = [
    ("coins", "Coins after the run"),
    ("bestDistance", "Best distance so far (m)"),
    ("themesUnlocked", "Themes unlocked"),
    ("engineLevel", "Engine level"),
    ("boostLevel", "Boost level"),
    ("bonusLevel", "Bonus level"),
]


def percentile(values, q):
    if not values:
        return float("nan")
    v = sorted(values)
    x = (len(v) - 1) * q
    lo = int(x)
    hi = min(lo + 1, len(v) - 1)
    return v[lo] + (v[hi] - v[lo]) * (x - lo)


def spread(values):
    return percentile(values, 0.1), percentile(values, 0.5), percentile(values, 0.9)


def load_players(folder):
    players = []
    with open(os.path.join(folder, "players.jsonl")) as f:
        for n, line in enumerate(f, 1):
            line = line.strip()
            if not line:
                continue
            try:
                players.append(json.loads(line))
            except json.JSONDecodeError as e:
                print(f"report: players.jsonl line {n} is not JSON ({e}); skipped", file=sys.stderr)
    return players


def video_coins(run):
    # What the video added: free coins pay the score times the pin's multiplier instead of once.
    if run.get("choice") == "freeCoins":
        return run["finalScore"] * (run.get("multiplier", 1) - 1)
    return 0


def per_run_series(players):
    """{metric: [values of run 1], [values of run 2], ...} over the players that played it."""
    longest = max((len(p["runs"]) for p in players), default=0)
    series = {m: [[] for _ in range(longest)] for m, _ in METRICS}
    for p in players:
        best = 0.0
        completed = set()
        for i, r in enumerate(p["runs"]):
            best = max(best, r.get("distance", 0))
            if r.get("completed"):
                completed.add(r.get("theme"))
            unlocked = r.get("themesUnlocked", min(THEMES, 1 + len(completed)))
            values = {
                "coins": r.get("coinsAfter", 0),
                "bestDistance": best,
                "themesUnlocked": unlocked,
                "engineLevel": r.get("engineLevel", 0),
                "boostLevel": r.get("boostLevel", 0),
                "bonusLevel": r.get("bonusLevel", 0),
            }
            for m, _ in METRICS:
                series[m][i].append(values[m])
    return series


def first_completions(players):
    """{theme: [run number at which each player first completed it]}, and the players' count."""
    firsts = {t: [] for t in range(1, THEMES + 1)}
    for p in players:
        seen = set()
        for i, r in enumerate(p["runs"], 1):
            t = r.get("theme")
            if r.get("completed") and t in firsts and t not in seen:
                seen.add(t)
                firsts[t].append(i)
    return firsts


def player_rows(players):
    rows = []
    for p in players:
        earned = sum(r.get("coinsAfter", 0) - r.get("coinsBefore", 0) for r in p["runs"])
        video = sum(video_coins(r) for r in p["runs"])
        minutes = p.get("gameSeconds", 0) / 60.0
        rows.append(
            {
                "seed": p.get("seed", ""),
                "persona": p.get("persona", ""),
                "runs": len(p["runs"]),
                "ok": p.get("ok", False),
                "coins": p.get("coins", 0),
                "themesUnlocked": p.get("themesUnlocked", 0),
                "coinsEarned": earned,
                "videoCoins": video,
                "videoShare": video / earned if earned > 0 else 0.0,
                "gameMinutes": round(minutes, 2),
                "coinsPerMinute": earned / minutes if minutes > 0 else 0.0,
            }
        )
    return rows


def write_csv(path, header, rows):
    with open(path, "w", newline="") as f:
        w = csv.writer(f)
        w.writerow(header)
        w.writerows(rows)


def band_chart(ax, values_by_run, label, color):
    xs = [i + 1 for i, v in enumerate(values_by_run) if v]
    stats = [spread(v) for v in values_by_run if v]
    ax.fill_between(xs, [s[0] for s in stats], [s[2] for s in stats], alpha=0.2, color=color)
    ax.plot(xs, [s[1] for s in stats], color=color, label=label + " (median, p10-p90)")


def write_tables(folder, players, series, firsts, rows, personas, by_persona):
    write_csv(
        os.path.join(folder, "per_run.csv"),
        ["run", "metric", "players", "p10", "median", "p90"],
        [
            [i + 1, m, len(v), *[round(x, 2) for x in spread(v)]]
            for m, _ in METRICS
            for i, v in enumerate(series[m])
            if v
        ],
    )
    write_csv(
        os.path.join(folder, "themes.csv"),
        ["theme", "players_completed", "share", "p10_run", "median_run", "p90_run"],
        [
            [t, len(v), round(len(v) / len(players), 3), *[round(x, 1) for x in spread(v)]]
            for t, v in firsts.items()
        ],
    )
    keys = list(rows[0].keys())
    write_csv(os.path.join(folder, "players.csv"), keys, [[r[k] for k in keys] for r in rows])
    write_csv(
        os.path.join(folder, "per_run_by_persona.csv"),
        ["run", "persona", "metric", "players", "p10", "median", "p90"],
        [
            [i + 1, name, m, len(v), *[round(x, 2) for x in spread(v)]]
            for name in personas
            for m, _ in METRICS
            for i, v in enumerate(by_persona[name][m])
            if v
        ],
    )


def summarise(players, rows, personas, seconds, assets):
    return {
        "players": len(players),
        "playersOk": sum(1 for r in rows if r["ok"]),
        "runsPerPlayer": max(r["runs"] for r in rows),
        "seconds": seconds,
        "assets": assets,
        "coinsPerMinute": spread([r["coinsPerMinute"] for r in rows]),
        "videoShare": sum(r["videoCoins"] for r in rows)
        / max(1, sum(r["coinsEarned"] for r in rows)),
        "byPersona": {
            name: {
                "players": len([r for r in rows if r["persona"] == name]),
                "coinsPerMinute": percentile(
                    [r["coinsPerMinute"] for r in rows if r["persona"] == name], 0.5
                ),
                "videoShare": sum(r["videoCoins"] for r in rows if r["persona"] == name)
                / max(1, sum(r["coinsEarned"] for r in rows if r["persona"] == name)),
                "themesUnlocked": percentile(
                    [r["themesUnlocked"] for r in rows if r["persona"] == name], 0.5
                ),
            }
            for name in personas
        },
    }


# One chart per metric, the first completions and coins per minute by persona: (file, title).
def draw_charts(folder, players, series, firsts, rows, personas, by_persona):
    charts = []
    for m, title in METRICS:
        fig, ax = plt.subplots(figsize=(7, 4))
        band_chart(ax, series[m], "all players", "tab:blue")
        for k, persona in enumerate(personas):
            values = by_persona[persona][m]
            xs = [i + 1 for i, v in enumerate(values) if v]
            ax.plot(xs, [percentile(v, 0.5) for v in values if v], linewidth=0.9,
                    linestyle="--", color=PERSONA_COLOURS[k % len(PERSONA_COLOURS)],
                    label=f"{persona} (median)")
        ax.set_title(title)
        ax.set_xlabel("run")
        ax.xaxis.set_major_locator(MaxNLocator(integer=True))
        ax.yaxis.set_major_locator(MaxNLocator(integer=True))
        ax.legend(loc="upper left", fontsize=7)
        name = f"{m}.png"
        fig.tight_layout()
        fig.savefig(os.path.join(folder, name), dpi=90)
        plt.close(fig)
        charts.append((name, title))

    fig, ax = plt.subplots(figsize=(7, 4))
    # A theme nobody completed gets no box (not one at run 0).
    ax.boxplot(
        [firsts[t] for t in firsts],
        labels=[f"theme {t}\n{len(firsts[t])}/{len(players)} players" for t in firsts],
    )
    ax.set_title("Run at which each theme is first completed (players who did)")
    ax.set_ylabel("run")
    fig.savefig(os.path.join(folder, "first_completion.png"), dpi=90, bbox_inches="tight")
    plt.close(fig)
    charts.append(("first_completion.png", "First completion of each theme"))

    fig, ax = plt.subplots(figsize=(7, 4))
    ax.boxplot(
        [[r["coinsPerMinute"] for r in rows if r["persona"] == p] for p in personas], labels=personas
    )
    ax.set_title("Coins earned per minute of play, by persona")
    fig.tight_layout()
    fig.savefig(os.path.join(folder, "coins_per_minute.png"), dpi=90)
    plt.close(fig)
    charts.append(("coins_per_minute.png", "Coins per minute by persona"))
    return charts


def report(folder, seconds=None, assets=None):
    players = load_players(folder)
    if not players:
        print(f"report: no player reports in {folder}", file=sys.stderr)
        return 1
    series = per_run_series(players)
    firsts = first_completions(players)
    rows = player_rows(players)
    personas = sorted({r["persona"] for r in rows})
    # Play styles part ways (some never pass a theme, others pass them all), which one band over
    # all players hides: each persona gets its own series too.
    by_persona = {
        name: per_run_series([p for p in players if p.get("persona", "") == name])
        for name in personas
    }
    write_tables(folder, players, series, firsts, rows, personas, by_persona)
    summary = summarise(players, rows, personas, seconds, assets)
    with open(os.path.join(folder, "summary.json"), "w") as f:
        json.dump(summary, f, indent=2)
    charts = draw_charts(folder, players, series, firsts, rows, personas, by_persona)
    write_html(folder, summary, firsts, len(players), charts)
    print(f"report: {folder}/index.html")
    return 0


def persona_table(summary):
    out = ["<table><tr><th>persona</th><th>players</th><th>coins/min (median)</th>"
           "<th>coins from videos</th><th>themes unlocked (median)</th></tr>"]
    for name, s in summary["byPersona"].items():
        out.append(
            f"<tr><td>{html.escape(name)}</td><td>{s['players']}</td>"
            f"<td>{s['coinsPerMinute']:.0f}</td><td>{100 * s['videoShare']:.0f}%</td>"
            f"<td>{s['themesUnlocked']:.0f}</td></tr>"
        )
    out.append("</table>")
    return "\n".join(out)


def write_html(folder, summary, firsts, players, charts):
    cpm = summary["coinsPerMinute"]
    took = f", {summary['seconds']} s of wall time" if summary.get("seconds") else ""
    parts = [
        "<!doctype html><html><head><meta charset='utf-8'><title>Balance lab</title>",
        "<style>body{font-family:sans-serif;margin:2em}img{max-width:48%;margin:.5%}"
        "table{border-collapse:collapse}td,th{border:1px solid #bbb;padding:.2em .6em}</style>",
        "</head><body><h1>Balance lab</h1>",
        f"<p>{summary['players']} simulated players ({summary['playersOk']} without a fault), "
        f"{summary['runsPerPlayer']} runs each{took}. Data: {html.escape(str(summary['assets']))}.</p>",
        f"<p>Coins earned per minute of play: median {cpm[1]:.0f} (p10 {cpm[0]:.0f}, p90 {cpm[2]:.0f}). "
        f"Share of coins that came from videos: {100 * summary['videoShare']:.1f}%.</p>",
        persona_table(summary),
        "<h2>Themes</h2><table><tr><th>theme</th><th>players who completed it</th>"
        "<th>median run of first completion</th></tr>",
    ]
    for t, v in firsts.items():
        med = f"{percentile(v, 0.5):.0f}" if v else "-"
        parts.append(f"<tr><td>{t}</td><td>{len(v)} of {players}</td><td>{med}</td></tr>")
    parts.append("</table><h2>Charts</h2>")
    for name, title in charts:
        parts.append(f"<img src='{name}' alt='{html.escape(title)}'>")
    parts.append("<p>Tables: per_run.csv, per_run_by_persona.csv, themes.csv, players.csv, "
                 "summary.json.</p></body></html>")
    with open(os.path.join(folder, "index.html"), "w") as f:
        f.write("\n".join(parts))


def compare(a, b, out):
    os.makedirs(out, exist_ok=True)
    pa, pb = load_players(a), load_players(b)
    if not pa or not pb:
        print("compare: both folders need player reports", file=sys.stderr)
        return 1
    sa, sb = per_run_series(pa), per_run_series(pb)
    names = [os.path.basename(os.path.normpath(a)), os.path.basename(os.path.normpath(b))]
    charts = []
    for m, title in METRICS:
        fig, ax = plt.subplots(figsize=(7, 4))
        band_chart(ax, sa[m], names[0], "tab:blue")
        band_chart(ax, sb[m], names[1], "tab:orange")
        ax.set_title(title)
        ax.set_xlabel("run")
        ax.xaxis.set_major_locator(MaxNLocator(integer=True))
        ax.yaxis.set_major_locator(MaxNLocator(integer=True))
        ax.legend(loc="upper left", fontsize=8)
        fig.tight_layout()
        fig.savefig(os.path.join(out, f"{m}.png"), dpi=90)
        plt.close(fig)
        charts.append(f"{m}.png")
    ra, rb = player_rows(pa), player_rows(pb)
    fa, fb = first_completions(pa), first_completions(pb)

    def line(label, fn):
        return f"<tr><td>{label}</td><td>{fn(ra, fa, pa)}</td><td>{fn(rb, fb, pb)}</td></tr>"

    rows = [
        line("players", lambda r, f, p: len(p)),
        line("coins/min (median)", lambda r, f, p: f"{percentile([x['coinsPerMinute'] for x in r], 0.5):.0f}"),
        line(
            "coins from videos",
            lambda r, f, p: f"{100 * sum(x['videoCoins'] for x in r) / max(1, sum(x['coinsEarned'] for x in r)):.1f}%",
        ),
    ]
    for t in range(1, THEMES + 1):
        rows.append(
            line(
                f"theme {t}: completed by / median first run",
                lambda r, f, p, t=t: f"{len(f[t])} / {percentile(f[t], 0.5):.0f}" if f[t] else "0 / -",
            )
        )
    page = [
        "<!doctype html><html><head><meta charset='utf-8'><title>Balance lab: compare</title>",
        "<style>body{font-family:sans-serif;margin:2em}img{max-width:48%;margin:.5%}"
        "table{border-collapse:collapse}td,th{border:1px solid #bbb;padding:.2em .6em}</style></head><body>",
        f"<h1>{html.escape(names[0])} vs {html.escape(names[1])}</h1>",
        f"<table><tr><th></th><th>{html.escape(names[0])}</th><th>{html.escape(names[1])}</th></tr>",
        *rows,
        "</table>",
        *[f"<img src='{c}'>" for c in charts],
        "</body></html>",
    ]
    with open(os.path.join(out, "index.html"), "w") as f:
        f.write("\n".join(page))
    print(f"compare: {out}/index.html")
    return 0


def main(argv):
    if len(argv) >= 2 and argv[0] == "report":
        seconds = assets = None
        if "--seconds" in argv:
            seconds = float(argv[argv.index("--seconds") + 1])
        if "--assets" in argv:
            assets = argv[argv.index("--assets") + 1]
        return report(argv[1], seconds, assets)
    if len(argv) == 4 and argv[0] == "compare":
        return compare(argv[1], argv[2], argv[3])
    print(__doc__, file=sys.stderr)
    return 2


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
