#!/usr/bin/env python3
"""Tunes the move counts of the generated levels to the difficulty shape of levelgen.py.

The hint bot of `pebblix-sim autoplay` chooses its moves from the board alone, so with more moves a game goes
on exactly as it would have, only longer. The tuner therefore plays every level once per seed with a generous
move count (--wide), notes after how many moves each game met its targets, and sets the level's count to the
smallest one at which the share of passed seeds reaches levelgen.pass_target(n). The counts go to
content/levels/tuning.json (read by levelgen.py); run levelgen.py and rebuild afterwards.

Levels 1-10 keep the generator's estimate and hand-made levels are left to their maps: for those the tuner
only prints the count it would give. With --raise FILE (an autoplay JSON of the look-ahead bot over the tuned
levels) the counts of levels that bot passes in fewer than 30 % of its runs are raised by a fifth instead.

Usage: tune.py [--build BUILD] [--seeds 40] [--jobs 6] [--wide 60] [--from A --to B] [--reuse]
       tune.py --raise LOOKAHEAD.json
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

CAP = 50          # no level gets more moves than this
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


def tuned_count(n, needs, floor, estimate):
    """The smallest move count at which the share of seeds that met their targets reaches the goal; when no
    count up to CAP reaches it, the smallest count that passes as many seeds as CAP does, and no fewer than
    the generator's estimate."""
    goal = levelgen.pass_target(n)
    done = sorted(m for m in needs if m is not None and m <= CAP)
    want = math.ceil(goal * len(needs) - 1e-9)
    if want <= 0:
        return floor, True
    if len(done) < want:
        return max(floor, estimate, done[-1] if done else 0), False
    return max(floor, done[want - 1]), True


def estimates(levels_dir, work):
    """The generator's own move counts, without the tuning."""
    out = os.path.join(work, "estimates")
    levelgen.main(["--out", out, "--handmade", os.path.join(levels_dir, "handmade"),
                   "--tuning", os.path.join(work, "no-tuning.json")])
    return {n: read_steps(out, n)[0] for n in range(1, levelgen.LEVEL_COUNT + 1)}


def read_steps(levels_dir, n):
    with open(os.path.join(levels_dir, "level_%d.tmx" % n), encoding="utf-8") as f:
        text = f.read()
    steps = int(re.search(r'name="Step" value="(\d+)"', text).group(1))
    target = re.search(r'name="Target" value="([^"]*)"', text).group(1)
    return steps, all(t.split(":")[0].startswith("Fish") for t in target.split(","))


def save(path, tuning, targets, seeds):
    with open(path, "w", encoding="utf-8", newline="\n") as f:
        json.dump({"about": "Move counts by level, set by tools/levelgen/tune.py from the hint bot's games on "
                            "seeds 1 to %d; target counts lowered by hand where moves alone did not make a level "
                            "passable. Read by levelgen.py." % seeds,
                   "seeds": seeds, "steps": {str(k): tuning[k] for k in sorted(tuning)},
                   "targets": {str(k): targets[k] for k in sorted(targets)}}, f, indent=1)
        f.write("\n")


def main(argv=None):
    here = os.path.dirname(os.path.abspath(__file__))
    root = os.path.normpath(os.path.join(here, "..", ".."))
    levels_dir = os.path.join(root, "content", "levels")
    ap = argparse.ArgumentParser(description=__doc__.split("\n")[0])
    ap.add_argument("--build", default=os.path.join(root, "build"))
    ap.add_argument("--seeds", type=int, default=40)
    ap.add_argument("--jobs", type=int, default=6)
    ap.add_argument("--wide", type=int, default=60)
    ap.add_argument("--from", dest="first", type=int, default=1)
    ap.add_argument("--to", dest="last", type=int, default=levelgen.LEVEL_COUNT)
    ap.add_argument("--reuse", action="store_true")
    ap.add_argument("--raise", dest="raise_from", default=None)
    args = ap.parse_args(argv)
    build = os.path.abspath(args.build)
    tuning_path = os.path.join(levels_dir, "tuning.json")
    tuning = levelgen.read_tuning(tuning_path)
    targets = levelgen.read_tuning(tuning_path, "targets")
    handmade = levelgen.handmade_levels(os.path.join(levels_dir, "handmade"))

    if args.raise_from:
        with open(args.raise_from, encoding="utf-8") as f:
            runs = json.load(f)["runs"]
        rate = {}
        for r in runs:
            rate.setdefault(r["level"], []).append(r["outcome"] == "passed")
        for n, passed in sorted(rate.items()):
            if sum(passed) >= LOOKAHEAD_FLOOR * len(passed):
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
        return 0

    work = os.path.join(build, "tuning")
    os.makedirs(work, exist_ok=True)
    raw = os.path.join(work, "wide.json")
    if not args.reuse:
        content = wide_content(build, levels_dir, args.wide, work)
        status = subprocess.call([os.path.join(build, "tools", "pebblix-sim"), "autoplay", "--bot", "hint",
                                  "--seeds", str(args.seeds), "--jobs", str(args.jobs), "--from", str(args.first),
                                  "--to", str(args.last), "--json", raw],
                                 stdout=subprocess.DEVNULL, env=dict(os.environ, PEBBLIX_CONTENT_DIR=content))
        if status not in (0, 1):
            sys.exit("pebblix-sim autoplay failed with status %d" % status)
    with open(raw, encoding="utf-8") as f:
        needed = needed_moves(json.load(f)["runs"])

    short = []
    estimate = estimates(levels_dir, work)
    for n in sorted(needed):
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
    print("tuned %d levels; goal not reached within %d moves: %s" % (
        len([n for n in needed if n not in handmade and n > 10]), CAP, ", ".join(map(str, short)) or "none"))
    return 0


if __name__ == "__main__":
    sys.exit(main())
