#!/usr/bin/env python3
"""Tunes the move counts and targets of the generated levels to the difficulty shape of levelgen.py.

The hint bot of `pebblix-sim autoplay` chooses its moves from the board alone, so with more moves a game goes
on exactly as it would have, only longer. The tuner therefore plays every level once per seed with a generous
move count (--wide), notes after how many moves each game met its targets, and sets the level's count to the
smallest one at which the share of passed seeds reaches levelgen.pass_target(n). The counts go to
content/levels/tuning.json (read by levelgen.py), and the maps are written again.

Goals that fit their moves: a level whose goal needs more than ASK_MOST moves (or is not met within --wide)
has all its target counts scaled down, and one that would be passed well within the smallest move count
has its fish and coin targets scaled up. Such levels are played again, for up to --rounds rounds, so that a
level asks for its moves instead of sitting at the cap only because its targets are too large. The target
lists go to "targets" in the same file.

The tuner plays seeds 1 to --seeds (40); the difficulty report plays seeds from REPORT_FIRST_SEED on
(difficulty.py), so its numbers measure the tuning instead of repeating it.

Levels 1-10 keep the generator's estimate and hand-made levels are left to their maps: for those the tuner
only prints the count it would give. With --raise FILE (an autoplay JSON of the look-ahead bot, on tuning
seeds) the counts of levels that bot passes in fewer than --floor of its runs are raised by a fifth instead.

Usage: tune.py [--build BUILD] [--seeds 40] [--jobs 6] [--wide 60] [--rounds 3] [--from A --to B] [--reuse]
       tune.py --raise LOOKAHEAD.json [--floor 0.3]
       tune.py --check-lookahead 10 [--floor 0.4]   (needs the tuned levels built)
"""

import argparse
import json
import math
import os
import re
import shutil
import subprocess
import sys

sys.dont_write_bytecode = True
sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))

import levelgen  # noqa: E402

CAP = 50                  # no level gets more moves than this
ASK_MOST = 40             # a level whose goal needs more moves than this gets smaller targets
REPORT_FIRST_SEED = 1001  # the difficulty report's seeds start here, far from the tuner's
LOOKAHEAD_FLOOR = 0.30


def wide_content(build, levels_dir, wide, work):
    """A content folder like the build's whose levels all have `wide` moves."""
    content = os.path.join(work, "content")
    if os.path.exists(content):
        shutil.rmtree(content)
    os.makedirs(os.path.join(content, "data"))
    built = os.path.join(build, "content")
    for name in os.listdir(built):
        if name != "data":
            os.symlink(os.path.join(built, name), os.path.join(content, name))
    for name in os.listdir(os.path.join(built, "data")):
        if not re.fullmatch(r"level_\d+\.tmx\.bin", name):
            os.symlink(os.path.join(built, "data", name), os.path.join(content, "data", name))
    maps = os.path.join(work, "maps")
    os.makedirs(maps, exist_ok=True)
    names = []
    for n in range(1, levelgen.LEVEL_COUNT + 1):
        name = "level_%d.tmx" % n
        with open(os.path.join(levels_dir, name), encoding="utf-8") as f:
            text = f.read()
        text = re.sub(r'(name="Step" value=")\d+(")', r"\g<1>%d\g<2>" % wide, text, count=1)
        with open(os.path.join(maps, name), "w", encoding="utf-8", newline="\n") as f:
            f.write(text)
        names.append(name)
    for name in ("pebblix.tsx", "pebblix.png"):
        shutil.copy(os.path.join(levels_dir, name), maps)
    subprocess.check_call([os.path.join(build, "tools", "pebblix-levelc"), os.path.join(content, "data")] + names, cwd=maps)
    return content


def needed_moves(runs):
    """Per level, the moves each seed needed to meet the targets (None: not met)."""
    needed = {}
    for r in runs:
        needed.setdefault(r["level"], []).append(r["moves"] if r["outcome"] == "passed" else None)
    return needed


def goal_need(n, needs, limit):
    """The moves (within `limit`) at which the share of seeds that met their targets reaches the goal, or None."""
    done = sorted(m for m in needs if m is not None and m <= limit)
    want = math.ceil(levelgen.pass_target(n) * len(needs) - 1e-9)
    if want <= 0:
        return 0
    return done[want - 1] if len(done) >= want else None


def tuned_count(n, needs, floor, estimate):
    """The smallest move count at which the share of seeds that met their targets reaches the goal; when no
    count up to CAP reaches it, the smallest count that passes as many seeds as CAP does, and no fewer than
    the generator's estimate."""
    need = goal_need(n, needs, CAP)
    if need is None:
        done = sorted(m for m in needs if m is not None and m <= CAP)
        return max(floor, estimate, done[-1] if done else 0), False
    return max(floor, need), True


def scaled_targets(text, factor, kinds=None):
    """The target list with its counts scaled: all of them, or those whose name starts with one of `kinds`."""
    items = []
    for item in text.split(","):
        name, _, count = item.partition(":")
        value = int(count)
        if kinds is None or name.startswith(kinds):
            value = max(1, int(round(value * factor)))
        items.append("%s:%d" % (name, value))
    return ",".join(items)


def fitted_targets(n, needs, floor, wide, target):
    """A new target list for a level whose goal does not fit its moves; None when it fits."""
    need = goal_need(n, needs, wide)
    if need is None:
        fitted = scaled_targets(target, 0.6)
    elif need > ASK_MOST:
        fitted = scaled_targets(target, max(0.5, (ASK_MOST - 6) / need))
    elif need <= floor - 3:
        fitted = scaled_targets(target, min(2.0, (floor + 3) / max(need, 3)), ("Fish", "Numismatics"))
    else:
        return None
    return fitted if fitted != target else None


def estimates(levels_dir, work):
    """The generator's own move counts, without the tuning."""
    out = os.path.join(work, "estimates")
    levelgen.main(["--out", out, "--handmade", os.path.join(levels_dir, "handmade"),
                   "--tuning", os.path.join(work, "no-tuning.json")])
    return {n: read_steps(out, n)[0] for n in range(1, levelgen.LEVEL_COUNT + 1)}


def read_level(levels_dir, n):
    """The move count and the target list of a map."""
    with open(os.path.join(levels_dir, "level_%d.tmx" % n), encoding="utf-8") as f:
        text = f.read()
    steps = int(re.search(r'name="Step" value="(\d+)"', text).group(1))
    return steps, re.search(r'name="Target" value="([^"]*)"', text).group(1)


def read_steps(levels_dir, n):
    steps, target = read_level(levels_dir, n)
    return steps, all(t.split(":")[0].startswith("Fish") for t in target.split(","))


def save(path, tuning, targets, seeds):
    with open(path, "w", encoding="utf-8", newline="\n") as f:
        json.dump({"about": "Move counts and target lists by level, set by tools/levelgen/tune.py from the hint "
                            "bot's games on seeds 1 to %d (the difficulty report plays seeds from %d on); a few "
                            "target lists were first lowered by hand. Read by levelgen.py." % (
                                seeds, REPORT_FIRST_SEED),
                   "seeds": seeds, "steps": {str(k): tuning[k] for k in sorted(tuning)},
                   "targets": {str(k): targets[k] for k in sorted(targets)}}, f, indent=1)
        f.write("\n")


def play_wide(args, build, levels_dir, work, levels, raw):
    """The hint bot's runs over `levels` with --wide moves each."""
    content = wide_content(build, levels_dir, args.wide, work)
    runs = []
    spans = []
    for n in sorted(levels):
        if spans and spans[-1][1] == n - 1:
            spans[-1][1] = n
        else:
            spans.append([n, n])
    for first, last in spans:
        status = subprocess.call([os.path.join(build, "tools", "pebblix-sim"), "autoplay", "--bot", "hint",
                                  "--seeds", str(args.seeds), "--jobs", str(args.jobs), "--from", str(first),
                                  "--to", str(last), "--json", raw],
                                 stdout=subprocess.DEVNULL, env=dict(os.environ, PEBBLIX_CONTENT_DIR=content))
        if status not in (0, 1):
            sys.exit("pebblix-sim autoplay failed with status %d" % status)
        with open(raw, encoding="utf-8") as f:
            runs += json.load(f)["runs"]
    return runs


def lookahead_runs(args, build, levels_dir, handmade):
    """The look-ahead bot's runs, on tuning seeds, over the generated levels whose hint goal is 75 % or less."""
    levels = [n for n in range(max(11, args.first), args.last + 1)
              if n not in handmade and levelgen.pass_target(n) <= 0.75]
    raw = os.path.join(build, "tuning", "lookahead.json")
    runs = []
    for n in levels:
        status = subprocess.call([os.path.join(build, "tools", "pebblix-sim"), "autoplay", "--bot", "lookahead",
                                  "--seeds", str(args.check_lookahead), "--jobs", str(args.jobs), "--from", str(n),
                                  "--to", str(n), "--json", raw],
                                 stdout=subprocess.DEVNULL, env=dict(os.environ, PEBBLIX_CONTENT_DIR=os.path.join(
                                     build, "content")))
        if status not in (0, 1):
            sys.exit("pebblix-sim autoplay failed with status %d" % status)
        with open(raw, encoding="utf-8") as f:
            runs += json.load(f)["runs"]
    return runs


def regenerate(levels_dir):
    levelgen.main(["--out", levels_dir])


def main(argv=None):
    here = os.path.dirname(os.path.abspath(__file__))
    root = os.path.normpath(os.path.join(here, "..", ".."))
    levels_dir = os.path.join(root, "content", "levels")
    ap = argparse.ArgumentParser(description=__doc__.split("\n")[0])
    ap.add_argument("--build", default=os.path.join(root, "build"))
    ap.add_argument("--seeds", type=int, default=40)
    ap.add_argument("--jobs", type=int, default=6)
    ap.add_argument("--wide", type=int, default=60)
    ap.add_argument("--rounds", type=int, default=3)
    ap.add_argument("--from", dest="first", type=int, default=1)
    ap.add_argument("--to", dest="last", type=int, default=levelgen.LEVEL_COUNT)
    ap.add_argument("--reuse", action="store_true", help="start from the runs of the last tuning")
    ap.add_argument("--raise", dest="raise_from", default=None)
    ap.add_argument("--floor", type=float, default=LOOKAHEAD_FLOOR)
    ap.add_argument("--check-lookahead", type=int, default=0, metavar="SEEDS",
                    help="play the look-ahead bot on tuning seeds 1 to SEEDS over the levels with low goals and "
                         "raise those it passes in fewer than --floor of its runs")
    args = ap.parse_args(argv)
    build = os.path.abspath(args.build)
    tuning_path = os.path.join(levels_dir, "tuning.json")
    tuning = levelgen.read_tuning(tuning_path)
    targets = levelgen.read_tuning(tuning_path, "targets")
    handmade = levelgen.handmade_levels(os.path.join(levels_dir, "handmade"))

    if args.raise_from or args.check_lookahead:
        if args.raise_from:
            with open(args.raise_from, encoding="utf-8") as f:
                runs = json.load(f)["runs"]
        else:
            runs = lookahead_runs(args, build, levels_dir, handmade)
        rate = {}
        for r in runs:
            rate.setdefault(r["level"], []).append(r["outcome"] == "passed")
        for n, passed in sorted(rate.items()):
            if sum(passed) >= args.floor * len(passed):
                continue
            steps, _ = read_steps(levels_dir, n)
            more = min(CAP, max(steps + 3, int(round(steps * 1.2))))
            if n in handmade or n <= 10:
                print("level %d (not generated): look-ahead bot %d/%d, would raise %d -> %d" % (
                    n, sum(passed), len(passed), steps, more))
                continue
            print("level %d: look-ahead bot %d/%d, %d -> %d moves" % (n, sum(passed), len(passed), steps, more))
            tuning[n] = more
        save(tuning_path, tuning, targets, args.seeds)
        regenerate(levels_dir)
        return 0

    work = os.path.join(build, "tuning")
    os.makedirs(work, exist_ok=True)
    saved = os.path.join(work, "needed.json")
    tuned = [n for n in range(args.first, args.last + 1) if n not in handmade and n > 10]
    needed = {}
    if args.reuse and os.path.exists(saved):
        with open(saved, encoding="utf-8") as f:
            needed = {int(k): v for k, v in json.load(f).items()}
    todo = [n for n in range(args.first, args.last + 1) if n not in needed]
    for round_ in range(args.rounds):
        if todo:
            runs = play_wide(args, build, levels_dir, work, todo, os.path.join(work, "wide.json"))
            needed.update(needed_moves(runs))
            with open(saved, "w", encoding="utf-8") as f:
                json.dump({str(k): v for k, v in sorted(needed.items())}, f)
        if round_ == args.rounds - 1:
            break
        todo = []
        for n in tuned:
            _, only_colours = read_steps(levels_dir, n)
            steps, target = read_level(levels_dir, n)
            fitted = fitted_targets(n, needed[n], 10 if only_colours else 12, args.wide, target)
            if fitted:
                print("round %d, level %d: targets %s -> %s" % (round_ + 1, n, target, fitted))
                targets[n] = fitted
                todo.append(n)
        if not todo:
            break
        save(tuning_path, tuning, targets, args.seeds)
        regenerate(levels_dir)

    short = []
    estimate = estimates(levels_dir, work)
    for n in sorted(needed):
        if not args.first <= n <= args.last:
            continue
        steps, only_colours = read_steps(levels_dir, n)
        count, reached = tuned_count(n, needed[n], 10 if only_colours else 12, estimate[n])
        if not reached:
            short.append(n)
        if n in handmade or n <= 10:
            if count > steps:
                print("level %d (not generated): %d moves, the goal of %.0f%% wants %d" % (
                    n, steps, 100 * levelgen.pass_target(n), count))
            continue
        tuning[n] = count
    save(tuning_path, tuning, targets, args.seeds)
    regenerate(levels_dir)
    at_cap = [n for n in tuned if tuning.get(n) == CAP]
    print("tuned %d levels; goal not reached within %d moves: %s; at the cap: %s" % (
        len(tuned), CAP, ", ".join(map(str, short)) or "none", ", ".join(map(str, at_cap)) or "none"))
    return 0


if __name__ == "__main__":
    sys.exit(main())
