#!/usr/bin/env python3
"""Difficulty report: both autoplay bots over the shipped levels, as JSON, a plot and a summary.

Runs `pebblix-sim autoplay` once with the hint bot and once with the look-ahead bot (each shows its progress
bar), then writes per level the pass rate of both bots, the moves left when passed and the share of failures
by cause:

  docs/difficulty.json   per level and bot: runs, passes, pass rate, moves left, failure causes
  docs/difficulty.png    pass rate by level, both bots, chapter borders marked
  docs/difficulty.md     the summary: per chapter, the levels under the bars, the bots' cost

The seeds start at --first-seed (1001), far from the seeds the move counts were tuned on (tune.py plays 1 to
40), so the report measures the tuning instead of repeating it.

Usage: difficulty.py [--build BUILD] [--seeds 20] [--first-seed 1001] [--jobs 6] [--from A --to B] [--runs DIR]
                     [--reuse [--replay N,...] [--note TEXT]]
  --runs DIR   where the raw autoplay reports go (default BUILD/difficulty)
  --reuse      read the raw reports of an earlier run instead of playing again
  --replay     with --reuse, play these levels again and put their runs in the raw reports (after a level changed)
"""

import argparse
import json
import os
import subprocess
import sys
import time

sys.dont_write_bytecode = True
sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))

import levelgen  # noqa: E402
import tune  # noqa: E402

BOTS = ["hint", "lookahead"]
CAUSES = ["out of moves", "butterfly escaped", "fault"]
CHAPTER = 20
# The bars the content is tuned to.
LOOKAHEAD_FLOOR = 0.30
EARLY_LEVELS = 50
EARLY_HINT_FLOOR = 0.80


def run_bot(sim, bot, args, runs_dir):
    raw = os.path.join(runs_dir, "autoplay-%s.json" % bot)
    report = os.path.join(runs_dir, "autoplay-%s.md" % bot)
    if not args.reuse:
        command = [sim, "autoplay", "--bot", bot, "--seeds", str(args.seeds), "--first-seed", str(args.first_seed),
                   "--jobs", str(args.jobs), "--from", str(args.first), "--to", str(args.last), "--json", raw]
        began = time.time()
        with open(report, "w", encoding="utf-8") as out:
            status = subprocess.call(command, stdout=out, env=dict(os.environ, PEBBLIX_CONTENT_DIR=args.content))
        seconds = time.time() - began
        with open(raw + ".time", "w", encoding="utf-8") as out:
            out.write("%.1f\n" % seconds)
        if status not in (0, 1):  # 1: a run ended in a fault, which the report shows
            sys.exit("pebblix-sim autoplay --bot %s failed with status %d" % (bot, status))
    with open(raw, encoding="utf-8") as f:
        runs = json.load(f)["runs"]
    if args.replay_levels:
        # Play only these levels again (after their maps changed) and put their runs in place of the old ones:
        # every run depends on its level and seed alone, so this gives what a full run would.
        runs = [r for r in runs if r["level"] not in args.replay_levels]
        for n in sorted(args.replay_levels):
            part = os.path.join(runs_dir, "level-%d-%s.json" % (n, bot))
            command = [sim, "autoplay", "--bot", bot, "--seeds", str(args.seeds), "--first-seed",
                       str(args.first_seed), "--jobs", str(args.jobs), "--from", str(n), "--to", str(n),
                       "--json", part]
            status = subprocess.call(command, stdout=subprocess.DEVNULL,
                                     env=dict(os.environ, PEBBLIX_CONTENT_DIR=args.content))
            if status not in (0, 1):
                sys.exit("pebblix-sim autoplay --bot %s failed with status %d" % (bot, status))
            with open(part, encoding="utf-8") as f:
                runs += json.load(f)["runs"]
        runs.sort(key=lambda r: (r["level"], r["seed"]))
        with open(raw, "w", encoding="utf-8") as f:
            json.dump({"bot": bot, "runs": runs}, f)
    seconds = None
    if os.path.exists(raw + ".time"):
        with open(raw + ".time", encoding="utf-8") as f:
            seconds = float(f.read())
    return runs, seconds


def summarise(runs):
    levels = {}
    for r in runs:
        s = levels.setdefault(r["level"], {"movesGiven": r["movesGiven"], "runs": 0, "passed": 0, "movesLeft": [],
                                           "causes": {c: 0 for c in CAUSES}, "botMs": 0.0, "moves": 0,
                                           "passedUntouched": 0})
        s["runs"] += 1
        s["moves"] += r["moves"]
        s["botMs"] += r.get("botMsPerMove", 0.0) * r["moves"]
        if r["outcome"] == "passed":
            s["passed"] += 1
            s["passedUntouched"] += r["moves"] == 0
            s["movesLeft"].append(r["movesLeft"])
        else:
            s["causes"][r["outcome"]] += 1
    out = {}
    for level, s in levels.items():
        failed = s["runs"] - s["passed"]
        out[level] = {
            "movesGiven": s["movesGiven"],
            "runs": s["runs"],
            "passed": s["passed"],
            "passRate": s["passed"] / s["runs"],
            "passedInNoMove": s["passedUntouched"],
            "movesLeftMean": sum(s["movesLeft"]) / len(s["movesLeft"]) if s["movesLeft"] else None,
            "movesLeftMin": min(s["movesLeft"]) if s["movesLeft"] else None,
            "failures": {c: (s["causes"][c] / failed if failed else 0.0) for c in CAUSES},
            "failureCounts": dict(s["causes"]),
            "botMsPerMove": s["botMs"] / s["moves"] if s["moves"] else 0.0,
        }
    return out


def plot(levels, path):
    import matplotlib
    matplotlib.use("Agg")
    import matplotlib.pyplot as plt

    numbers = sorted(levels)
    fig, ax = plt.subplots(figsize=(16, 5.5), dpi=100)
    for first in range(1, numbers[-1] + 1, CHAPTER):
        if first > numbers[0]:
            ax.axvline(first - 0.5, color="#cccccc", linewidth=0.8, zorder=0)
    for bot, colour, label in (("hint", "#d0632b", "hint bot (default)"), ("lookahead", "#2b6cd0", "look-ahead bot")):
        rates = [100 * levels[n][bot]["passRate"] for n in numbers]
        ax.plot(numbers, rates, color=colour, linewidth=0.9, label=label)
    ax.axhline(100 * LOOKAHEAD_FLOOR, color="#2b6cd0", linestyle=":", linewidth=0.9,
               label="look-ahead bar: %s" % percent(LOOKAHEAD_FLOOR))
    ax.hlines(100 * EARLY_HINT_FLOOR, 0.5, EARLY_LEVELS + 0.5, color="#d0632b", linestyle=":", linewidth=1.2,
              label="hint bar on levels 1-%d: %s" % (EARLY_LEVELS, percent(EARLY_HINT_FLOOR)))
    ax.set_xlim(numbers[0] - 0.5, numbers[-1] + 0.5)
    ax.set_ylim(0, 102)
    ax.set_xlabel("level (grey lines: chapter borders, every %d levels)" % CHAPTER)
    ax.set_ylabel("pass rate, % of seeds")
    seeds = levels[numbers[0]]["hint"]["runs"]
    ax.set_title("Pass rate by level, %d seeds per level and bot (seeds the tuning never played)" % seeds)
    ax.legend(loc="lower left", fontsize=8)
    fig.tight_layout()
    fig.savefig(path)


def percent(x):
    return "%.0f%%" % (100 * x)


def write_summary(levels, seconds, args, path):
    numbers = sorted(levels)
    lines = ["# Difficulty report", "",
             "Made by `python3 tools/levelgen/difficulty.py --build %s --seeds %d --first-seed %d --jobs %d` over "
             "levels %d to %d: both bots of `pebblix-sim autoplay`, seeds %d to %d each. Per level numbers are in "
             "`difficulty.json`, the plot is `difficulty.png`." % (
                 args.build_name, args.seeds, args.first_seed, args.jobs, numbers[0], numbers[-1], args.first_seed,
                 args.first_seed + args.seeds - 1), ""]
    lines += ["The move counts and targets were tuned to the hint bot's games on seeds 1 to %d "
              "(`tools/levelgen/tune.py`); none of the seeds here was played by the tuning, so both bots' numbers "
              "measure the tuned levels on boards they were not fitted to." % args.tuning_seeds, ""]
    if args.replayed:
        lines += ["After the full run, levels %s were played again by `--reuse --replay` when their maps changed; "
                  "every run depends on its level and seed alone, so the numbers are those a full run gives." %
                  ", ".join(map(str, args.replayed)), ""]
    if args.note:
        lines += [args.note, ""]
    lines += ["The bars: every level passed by the look-ahead bot in at least %s of seeds; no level of the first %d "
              "under %s for the hint bot." % (percent(LOOKAHEAD_FLOOR), EARLY_LEVELS, percent(EARLY_HINT_FLOOR)), ""]
    low_look = [n for n in numbers if levels[n]["lookahead"]["passRate"] < LOOKAHEAD_FLOOR]
    untouched = {bot: [n for n in numbers if levels[n][bot]["passedInNoMove"]] for bot in BOTS}
    at_cap = [n for n in numbers if levels[n]["movesGiven"] >= tune.CAP]
    low_early = [n for n in numbers if n <= EARLY_LEVELS and levels[n]["hint"]["passRate"] < EARLY_HINT_FLOOR]
    lines.append("- levels under %s for the look-ahead bot: %s" % (percent(LOOKAHEAD_FLOOR),
                                                                  ", ".join(map(str, low_look)) or "none"))
    lines.append("- levels of the first %d under %s for the hint bot: %s" % (
        EARLY_LEVELS, percent(EARLY_HINT_FLOOR), ", ".join(map(str, low_early)) or "none"))
    lines.append("- levels passed in 0 moves (before the player's first swap), by either bot: %d%s" % (
        len(set(untouched["hint"]) | set(untouched["lookahead"])),
        " (%s)" % ", ".join(map(str, sorted(set(untouched["hint"]) | set(untouched["lookahead"]))))
        if untouched["hint"] or untouched["lookahead"] else ""))
    lines.append("- levels at the move cap of %d: %s" % (tune.CAP, "; ".join(
        "%d (%s)" % (n, cap_reason(n, args)) for n in at_cap) or "none"))
    for bot in BOTS:
        total = sum(levels[n][bot]["runs"] for n in numbers)
        passed = sum(levels[n][bot]["passed"] for n in numbers)
        counts = {c: sum(levels[n][bot]["failureCounts"][c] for n in numbers) for c in CAUSES}
        cost = " in %.0f s of wall-clock time" % seconds[bot] if seconds.get(bot) else ""
        lines.append("- %s bot: %d of %d runs passed (%s); failures: %s; %d runs%s" % (
            bot, passed, total, percent(passed / total), ", ".join("%s %d" % (c, counts[c]) for c in CAUSES),
            total, cost))
    look_ms = [levels[n]["lookahead"]["botMsPerMove"] for n in numbers]
    lines.append("- the look-ahead bot chose a move in %.0f ms of wall-clock time on average (per level: %.0f to "
                 "%.0f ms)" % (sum(look_ms) / len(look_ms), min(look_ms), max(look_ms)))
    lines += ["", "## Per chapter", "",
              "| chapter | levels | hint bot | look-ahead bot | moves left when passed (hint) | hardest level (hint) |",
              "|---|---|---|---|---|---|"]
    for first in range(numbers[0], numbers[-1] + 1, CHAPTER):
        members = [n for n in numbers if first <= n < first + CHAPTER]
        if not members:
            continue
        rate = {bot: sum(levels[n][bot]["passed"] for n in members) / sum(levels[n][bot]["runs"] for n in members)
                for bot in BOTS}
        left = [levels[n]["hint"]["movesLeftMean"] for n in members if levels[n]["hint"]["movesLeftMean"] is not None]
        hardest = min(members, key=lambda n: (levels[n]["hint"]["passRate"], n))
        lines.append("| %d | %d-%d | %s | %s | %s | %d (%s) |" % (
            (members[0] - 1) // CHAPTER + 1, members[0], members[-1], percent(rate["hint"]),
            percent(rate["lookahead"]), "%.1f" % (sum(left) / len(left)) if left else "-", hardest,
            percent(levels[hardest]["hint"]["passRate"])))
    lines += ["", "## The chapter shape", "",
              "Every chapter: a breather after each hard level, three levels of build-up, a hard level every five "
              "levels and the hardest (the finale) last; introductions of a new obstacle are kept easy. The goal "
              "is the hint bot's pass rate the move counts were tuned to (`levelgen.pass_target`).", "",
              "| role | positions in the chapter | levels | goal (hint bot) | hint bot | look-ahead bot |",
              "|---|---|---|---|---|---|"]
    positions = {"intro": "levels 1-10 and first appearances", "breather": "1, 6, 11, 16",
                 "build": "2-4, 7-9, 12-14, 17-19", "hard": "5, 10, 15", "finale": "20"}
    for role in ("intro", "breather", "build", "hard", "finale"):
        members = [n for n in numbers if levelgen.level_role(n) == role]
        if not members:
            continue
        goal = sum(levelgen.pass_target(n) for n in members) / len(members)
        mean = {bot: sum(levels[n][bot]["passRate"] for n in members) / len(members) for bot in BOTS}
        lines.append("| %s | %s | %d | %s | %s | %s |" % (role, positions[role], len(members), percent(goal),
                                                          percent(mean["hint"]), percent(mean["lookahead"])))
    lines += ["", "## Per level", "",
              "Failures are counted as out of moves / butterfly escaped / fault.", "",
              "| level | moves | role | hint | look-ahead | moves left (hint / look-ahead) | failures (hint) | "
              "failures (look-ahead) |", "|---|---|---|---|---|---|---|---|"]

    def left(stats):
        return "%.1f" % stats["movesLeftMean"] if stats["movesLeftMean"] is not None else "-"

    def failures(stats):
        return " / ".join(str(stats["failureCounts"][c]) for c in CAUSES)

    for n in numbers:
        h = levels[n]["hint"]
        la = levels[n]["lookahead"]
        lines.append("| %d | %d | %s | %s | %s | %s / %s | %s | %s |" % (
            n, h["movesGiven"], levelgen.level_role(n), percent(h["passRate"]), percent(la["passRate"]), left(h),
            left(la), failures(h), failures(la)))
    with open(path, "w", encoding="utf-8") as f:
        f.write("\n".join(lines) + "\n")
    return low_look, low_early


def tuning_seeds():
    """The last seed the tuning played (it plays seeds 1 to this)."""
    path = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "content", "levels", "tuning.json")
    with open(path, encoding="utf-8") as f:
        return int(json.load(f)["seeds"])


def cap_reason(n, args):
    """Why a level stays at the move cap: its goal is not met with fewer moves even on its smallest targets."""
    handmade = levelgen.handmade_levels(os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..",
                                                     "content", "levels", "handmade"))
    if n in handmade or n <= 10:
        return "its move count is set by hand"
    path = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "content", "levels",
                        "level_%d.tmx" % n)
    _, target = tune.read_level(os.path.dirname(path), n)
    return "targets %s, scaled down by the tuner as far as they go; the hint bot's goal of %s still needs the " \
           "whole count" % (target, percent(levelgen.pass_target(n)))


def ensure_matplotlib():
    """Debian's python3-matplotlib belongs to the system's interpreter; run there when this one lacks it."""
    try:
        import matplotlib  # noqa: F401
    except ImportError:
        system = "/usr/bin/python3"
        if os.path.exists(system) and os.path.realpath(sys.executable) != os.path.realpath(system):
            os.execv(system, [system, "-B", os.path.abspath(__file__)] + sys.argv[1:])
        sys.exit("difficulty: the plot needs matplotlib (Debian package python3-matplotlib)")


def main(argv=None):
    ensure_matplotlib()
    here = os.path.dirname(os.path.abspath(__file__))
    root = os.path.normpath(os.path.join(here, "..", ".."))
    ap = argparse.ArgumentParser(description=__doc__.split("\n")[0])
    ap.add_argument("--build", default=os.path.join(root, "build"))
    ap.add_argument("--seeds", type=int, default=20)
    ap.add_argument("--first-seed", type=int, default=tune.REPORT_FIRST_SEED)
    ap.add_argument("--jobs", type=int, default=6)
    ap.add_argument("--from", dest="first", type=int, default=1)
    ap.add_argument("--to", dest="last", type=int, default=levelgen.LEVEL_COUNT)
    ap.add_argument("--runs", default=None)
    ap.add_argument("--docs", default=os.path.join(root, "docs"))
    ap.add_argument("--reuse", action="store_true")
    ap.add_argument("--replay", default="", help="with --reuse: levels (comma-separated) to play again")
    ap.add_argument("--note", default="", help="a paragraph for the summary (why levels were played again)")
    args = ap.parse_args(argv)
    args.replay_levels = {int(x) for x in args.replay.split(",") if x}
    args.tuning_seeds = tuning_seeds()
    if args.first_seed <= args.tuning_seeds:
        sys.exit("difficulty: the report's seeds must not be the tuning's (1 to %d)" % args.tuning_seeds)
    build = os.path.abspath(args.build)
    args.build_name = os.path.relpath(build, root) if build.startswith(root + os.sep) else build
    args.content = os.path.join(build, "content")
    sim = os.path.join(build, "tools", "pebblix-sim")
    runs_dir = args.runs or os.path.join(build, "difficulty")
    os.makedirs(runs_dir, exist_ok=True)

    replayed_file = os.path.join(runs_dir, "replayed.txt")
    if not args.reuse and os.path.exists(replayed_file):
        os.remove(replayed_file)
    args.replayed = set()
    if os.path.exists(replayed_file):
        with open(replayed_file, encoding="utf-8") as f:
            args.replayed = {int(x) for x in f.read().split()}
    args.replayed = sorted(args.replayed | args.replay_levels)
    with open(replayed_file, "w", encoding="utf-8") as f:
        f.write(" ".join(map(str, args.replayed)) + "\n")
    per_bot = {}
    seconds = {}
    for bot in BOTS:
        runs, seconds[bot] = run_bot(sim, bot, args, runs_dir)
        per_bot[bot] = summarise(runs)
    numbers = sorted(set(per_bot["hint"]) & set(per_bot["lookahead"]))
    levels = {n: {"chapter": (n - 1) // CHAPTER + 1, "role": levelgen.level_role(n),
                  "movesGiven": per_bot["hint"][n]["movesGiven"],
                  "hint": per_bot["hint"][n], "lookahead": per_bot["lookahead"][n]} for n in numbers}

    os.makedirs(args.docs, exist_ok=True)
    with open(os.path.join(args.docs, "difficulty.json"), "w", encoding="utf-8") as f:
        json.dump({"seeds": args.seeds, "firstSeed": args.first_seed, "tuningSeeds": [1, args.tuning_seeds],
                   "chapterLevels": CHAPTER,
                   "levels": [dict(level=n, **levels[n]) for n in numbers]}, f, indent=1)
        f.write("\n")
    plot(levels, os.path.join(args.docs, "difficulty.png"))
    low_look, low_early = write_summary(levels, seconds, args, os.path.join(args.docs, "difficulty.md"))
    print("difficulty: %d levels; under the look-ahead bar: %d; early levels under the hint bar: %d" % (
        len(numbers), len(low_look), len(low_early)))
    return 0


if __name__ == "__main__":
    sys.exit(main())
