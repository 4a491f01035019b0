#!/usr/bin/env python3
"""Generates the 616 level maps of the game, level_1.tmx .. level_616.tmx, with the shared tileset.

The output is a pure function of the fixed seed and of the hand-made maps in content/levels/handmade/,
whose file names start with the level number they take (016_ice.tmx is level 16). Running the generator
again gives byte-identical files, so the committed maps can be checked against it.

Difficulty: every obstacle is introduced on a level of its own (a plain board with one new thing), then
practised for a few levels, and only after that mixed with the others. The board of a level (its size,
obstacles and targets) grows denser over a chapter of twenty levels; its move count follows the chapter's
difficulty shape (see level_role and pass_target below):

  Each chapter is four rounds of five levels. A round opens with a breather, builds up over three levels and
  ends on a hard level; the chapter's last level is its finale, the hardest of the chapter. So a hard level
  comes every five levels and a breather right after it:

    position in chapter  1  2  3  4  5 | 6  7  8  9 10 | 11 ... 15 | 16 17 18 19 20
    role                 B  b  b  b  H | B  b  b  b  H |  B ...  H |  B  b  b  b  F

  The roles are goals for the share of seeds that the hint bot of `pebblix-sim autoplay` (a weak player that
  takes the longest line) passes: breathers and introductions of a new obstacle 95 %, the build-up 90, 85 and
  80 %, hard levels 60 %, finales 50 %. From level 201 on the build-up, hard levels and finales ask five
  points more of the player, from level 401 on ten. The first 50 levels never ask for less than 95 %
  (the report plays seeds the tuning never saw, and there they must stay above 80 %).

Move counts: the generator estimates them from how much work the targets need (hits on obstacles, fish of a
colour per move) with a slack that shrinks as the game goes on. The tuned move counts in
content/levels/tuning.json replace those estimates: tools/levelgen/tune.py plays every level with more moves
than it needs and sets each level's count to the smallest one at which the hint bot reaches its role's goal
(where no count up to 50 reaches it, the smallest that passes as many seeds as 50 moves do), and scales the
targets of levels whose goal needs more than 40 moves down, or of levels passed well within the smallest count
up ("targets" in the same file).
Levels 1-10 keep the estimate (the first levels are generous on purpose), and hand-made levels are tuned by
editing their maps.

First boards: after a level is made (or read from its hand-made map), deal.py names the colours of enough of
its random cells that the first board holds no match and has a move, whatever the other cells draw.

Usage: levelgen.py [--out DIR] [--handmade DIR] [--tuning FILE] [--seed N]
"""

import json

import argparse
import os
import random
import sys

sys.dont_write_bytecode = True  # keep the source folder clean
sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))

import deal  # noqa: E402
import tiles  # noqa: E402
import tmx  # noqa: E402
from mechanics import APPLY_ORDER, MECHANICS, NEEDS, STILL  # noqa: E402,F401
from refill import unfed_cells  # noqa: E402

LEVEL_COUNT = 616
DEFAULT_SEED = 20240616
FISH = ["FishRed", "FishGreen", "FishBlue", "FishYellow", "FishPurple", "FishWhite"]


# Order and level of first appearance. A mechanic is used only from its first level on.
INTRO = [
    ("ice", 11), ("iceblock", 16), ("coin", 21), ("sad", 26), ("wall", 31), ("hedgehog", 36),
    ("snail", 41), ("shark", 46), ("crab", 51), ("egg", 56), ("jelly", 61), ("grass", 66),
    ("shell", 71), ("venom", 76), ("coral", 81), ("portal", 86), ("stack", 91), ("eel", 96),
    ("door", 101), ("pearl", 106), ("conveyor", 111), ("snow", 116), ("ring", 121), ("fire", 126),
    ("butterfly", 131), ("octopus", 136), ("jellypink", 141), ("jellycolor", 146),
]
INTRO_LEVEL = dict(INTRO)
PRACTICE = 4  # levels after an introduction that keep using the new mechanic

# Level-special prop that helps with a mechanic (word of the "Props" property).
PROP_FOR = {"hedgehog": "Defibrillator", "eel": "Sonar", "sad": "Depressant", "ice": "Torch",
            "iceblock": "Torch", "crab": "Hammer", "egg": "Incubator", "grass": "Shovel", "stack": "Shovel",
            "shark": "Somnifacient", "octopus": "Somnifacient", "jelly": "Spongia", "jellypink": "Spongia",
            "shell": "Psychedelic", "venom": "Sucker", "snail": "Weeder"}

# Mechanics that shape the board and cannot share a level.
EXCLUSIVE = [{"portal", "pearl"}, {"portal", "conveyor"}, {"butterfly", "portal"}, {"butterfly", "snail"},
             {"conveyor", "snail"}, {"conveyor", "pearl"}]


CHAPTER = 20


def level_role(n):
    """The level's part in its chapter's difficulty shape."""
    if n <= 10 or n in INTRO_LEVEL.values():
        return "intro"
    pos = (n - 1) % CHAPTER + 1
    if pos == CHAPTER:
        return "finale"
    if pos % 5 == 0:
        return "hard"
    if pos % 5 == 1:
        return "breather"
    return "build"


def pass_target(n):
    """Share of seeds the hint bot should pass on level n: the goal its move count is tuned to."""
    role = level_role(n)
    if role in ("intro", "breather"):
        return 0.95
    later = 0.0 if n <= 200 else (0.05 if n <= 400 else 0.10)
    if role == "build":
        goal = {2: 0.90, 3: 0.85, 4: 0.80}[(n - 1) % 5 + 1] - later
    else:
        goal = (0.60 if role == "hard" else 0.50) - later
    return max(goal, 0.95) if n <= 50 else goal


def difficulty(n):
    """0 (relaxed) .. 1 (tight) for level n (numbered from 1)."""
    if n <= 10:
        return 0.05 * (n - 1) / 9
    progress = min(1.0, (n - 1) / 480.0)
    pos = (n - 1) % 20
    wave = pos / 19.0
    d = 0.12 + 0.5 * progress + 0.3 * wave
    if pos < 3:
        d -= 0.15
    return max(0.0, min(1.0, d))


class Board:
    def __init__(self, rng, width, height):
        self.rng = rng
        self.w = width
        self.h = height
        self.cells = set()
        self.main = {}       # (r, c) -> Type of the placed piece
        self.layers = {}     # (r, c) -> list of [Type, group]
        self.reserved = set()
        self.outside = []
        self.extra_elements = []  # (name, rate) added to the "Element" property
        self.fish_only = set()    # cells that must keep a falling fish (trails, belts, portals)

    # --- shape ---
    def shape(self, style):
        w, h, rng = self.w, self.h, self.rng
        bottom = [0] * w
        if style == "bowl":
            depth = rng.randint(1, 2)
            for c in range(w):
                edge = min(c, w - 1 - c)
                bottom[c] = max(0, depth - edge)
        elif style == "vee":
            mid = (w - 1) / 2.0
            for c in range(w):
                bottom[c] = max(0, 2 - int(abs(c - mid) + 0.5)) if w >= 7 else 0
        elif style == "steps":
            for c in range(w):
                edge = min(c, w - 1 - c)
                bottom[c] = 2 if edge == 0 else (1 if edge == 1 else 0)
        for c in range(w):
            for r in range(bottom[c], h):
                self.cells.add((r, c))
        if style == "split" and w % 2 == 1:
            mid = w // 2
            for r in range(0, h - 3):
                self.cells.discard((r, mid))
        if style == "holes":
            count = rng.randint(1, 2)
            for _ in range(count):
                r = rng.randint(1, h - 3)
                c = rng.randint(1, w // 2 - 1) if w >= 6 else 1
                for cc in (c, w - 1 - c):
                    if all((r, x) in self.cells for x in (cc - 1, cc + 1)) and (r - 1, cc) in self.cells:
                        self.cells.discard((r, cc))
        if style == "corners":
            for (r, c) in [(0, 0), (0, 1), (1, 0), (0, w - 1), (0, w - 2), (1, w - 1)]:
                self.cells.discard((r, c))

    def rows_of(self, r):
        return [c for c in range(self.w) if (r, c) in self.cells]

    # --- placement helpers ---
    def free(self, r, c):
        return (r, c) in self.cells and (r, c) not in self.main and (r, c) not in self.reserved \
            and (r, c) not in self.fish_only

    def still_in_row(self, r):
        return sum(1 for c in range(self.w) if self.main.get((r, c)) in STILL)

    def can_block(self, r, c):
        """A piece that never falls may go here: not in the top row (new pieces enter there), at least
        three cells of its row stay able to pass pieces down, and no three such pieces stand side by side
        (the cell under the middle one could never be refilled)."""
        if not self.free(r, c) or r == self.h - 1:
            return False
        if self.still_in_row(r) + 1 > len(self.rows_of(r)) - 3:
            return False
        still = [self.main.get((r, x)) in STILL for x in range(c - 2, c + 3)]
        still[2] = True
        return not any(all(still[i:i + 3]) for i in range(3))

    def put(self, r, c, kind):
        self.main[(r, c)] = kind

    def layer(self, r, c, kind, group=0):
        self.layers.setdefault((r, c), []).append([kind, group])

    def has_layer(self, r, c, prefix):
        return any(k.startswith(prefix) for k, _ in self.layers.get((r, c), []))

    def pick_cells(self, count, pred, symmetric=True, rows=None):
        """Up to `count` cells satisfying pred, mirrored left-right where possible."""
        cand = [(r, c) for (r, c) in sorted(self.cells) if pred(r, c) and (rows is None or r in rows)]
        self.rng.shuffle(cand)
        chosen = []
        for (r, c) in cand:
            if len(chosen) >= count:
                break
            if (r, c) in chosen:
                continue
            chosen.append((r, c))
            mirror = (r, self.w - 1 - c)
            if symmetric and mirror != (r, c) and len(chosen) < count and mirror not in chosen \
                    and pred(*mirror):
                chosen.append(mirror)
        return chosen

    def block_cells(self, count, kind_fn, rows=None, symmetric=True):
        placed = []
        cand = [(r, c) for (r, c) in sorted(self.cells) if rows is None or r in rows]
        self.rng.shuffle(cand)
        for (r, c) in cand:
            if len(placed) >= count:
                break
            group = [(r, c)]
            if symmetric and c != self.w - 1 - c:
                group.append((r, self.w - 1 - c))
            for cell in group:
                if len(placed) < count and self.can_block(*cell):
                    self.put(cell[0], cell[1], kind_fn(cell))
                    placed.append(cell)
        return placed

    def to_level(self, props):
        level = tmx.Level(self.w, self.h)
        for (r, c) in sorted(self.cells):
            for kind, group in self.layers.get((r, c), []):
                level.add(r, c, kind, group)
            main = self.main.get((r, c))
            if main == "_fire":
                continue  # the other three cells of a 2 x 2 obstacle: its object sits on the bottom-left
            if main is None:
                if not self.has_layer(r, c, "SnailWayBegin"):  # the trail start places the snail itself
                    level.add(r, c, "Random")
            else:
                level.add(r, c, main)
        level.outside = list(self.outside)
        level.props = props
        return level


COLOUR_RATE = {4: 3.3, 5: 2.9, 6: 2.5}


def choose_mechanics(n, rng, d):
    unlocked = [m for m, lvl in INTRO if lvl <= n]
    if not unlocked:
        return []
    newest = max(unlocked, key=lambda m: INTRO_LEVEL[m])
    if INTRO_LEVEL[newest] == n:
        chosen = [newest]
    elif n <= INTRO_LEVEL[newest] + PRACTICE:
        chosen = [newest]
        if rng.random() < 0.5 and len(unlocked) > 1:
            chosen.append(rng.choice([m for m in unlocked if m != newest]))
    else:
        count = 1 if d < 0.35 else (2 if d < 0.75 or rng.random() < 0.6 else 3)
        if rng.random() < 0.12:
            count = 0  # a plain breather level now and then
        chosen = []
        pool = list(unlocked)
        while len(chosen) < count and pool:
            m = rng.choice(pool)
            pool.remove(m)
            if any({m, other} <= pair for other in chosen for pair in EXCLUSIVE):
                continue
            chosen.append(m)
    for m in list(chosen):
        need = NEEDS.get(m)
        if need and need not in chosen:
            chosen.append(need)
    return chosen


def pick_size(n, rng, mechanics):
    if n <= 5:
        return 7, 7
    if n <= 15:
        return rng.choice([(7, 8), (8, 8), (8, 7)])
    w = rng.choice([7, 8, 9, 9])
    h = rng.choice([8, 9, 9, 10])
    if "portal" in mechanics:
        h = max(h, 9)
    return w, h


def pick_style(n, rng, mechanics, intro):
    if "pearl" in mechanics:
        return "full"  # pearls are collected in the bottom row, so every column reaches it
    if n <= 10 or intro or {"portal", "conveyor"} & set(mechanics):
        return "full" if n <= 5 or rng.random() < 0.5 else "bowl"
    return rng.choice(["full", "full", "bowl", "vee", "steps", "holes", "corners", "split"])


def generate(n, rng, tuned_steps=None, tuned_target=None):
    """A level whose every cell can be refilled; boards that fail are drawn again from the same stream."""
    for _ in range(50):
        level = generate_once(n, rng, tuned_steps, tuned_target)
        if not unfed_cells(level):
            return level
    raise RuntimeError("level %d: no board without cells that cannot be refilled" % n)


def generate_once(n, rng, tuned_steps=None, tuned_target=None):
    d = difficulty(n)
    mechanics = choose_mechanics(n, rng, d)
    intro = any(INTRO_LEVEL[m] == n for m in mechanics)
    w, h = pick_size(n, rng, mechanics)
    style = pick_style(n, rng, mechanics, intro)
    b = Board(rng, w, h)
    b.shape(style)
    strength = 0.1 if intro else d
    results = []
    for m in APPLY_ORDER:
        if m in mechanics:
            results += [(m, t) for t in MECHANICS[m](b, strength)]

    colours_n = 4 if n <= 12 else (5 if d < 0.8 or n < 200 else rng.choice([5, 6]))
    if n > 40 and d < 0.2:
        colours_n = 4
    colours = sorted(rng.sample(FISH, colours_n), key=FISH.index)
    targets = []
    estimates = []
    for m, (name, count, est) in results:
        if name is None or count <= 0:
            continue
        if name.startswith("Fish"):
            if name not in colours:
                colours = sorted(colours[1:] + [name], key=FISH.index)
            est = count / COLOUR_RATE[len(colours)] + 2
        if any(t[0] == name for t in targets):
            continue
        targets.append((name, count))
        estimates.append(est)
    if not targets or (len(targets) == 1 and not intro and rng.random() < 0.3 * d):
        k = 1 if (n <= 3 or rng.random() < 0.6) else 2
        for colour in rng.sample(colours, k):
            if len(targets) >= 3 or any(t[0] == colour for t in targets):
                continue
            count = int((12 + 26 * d) / k) + rng.randint(0, 4)
            targets.append((colour, count))
            estimates.append(count / COLOUR_RATE[len(colours)] + 2)
    estimates.sort(reverse=True)
    work = estimates[0] + 0.35 * sum(estimates[1:])
    slack = 1.65 - 0.45 * d + (0.25 if intro else 0.0) + (0.3 if n <= 10 else 0.0)
    only_colours = all(t[0] in FISH for t in targets)
    steps = max(10 if only_colours else 12, min(40, int(round(work * slack)) + 2))
    if tuned_steps:
        steps = tuned_steps

    element = ",".join(colours)
    for name, rate in b.extra_elements:
        element += ",%s:%d" % (name, rate)
    props = {
        "Target": tuned_target or ",".join("%s:%d" % t for t in targets),
        "Element": element,
        "Step": str(steps),
        "Score": ",".join(str(steps * k) for k in (500, 800, 1100)),
    }
    helpful = [PROP_FOR[m] for m in mechanics if m in PROP_FOR]
    if any(t[0] == "FishWhite" for t in targets):
        helpful.append("Psychedelic")
    if helpful and not intro and n > 20 and rng.random() < 0.35:
        props["Props"] = rng.choice(sorted(set(helpful)))
    return b.to_level(props)


def read_tuning(path, part="steps"):
    """Tuned move counts ("steps") or target lists ("targets") by level number; none when the file is absent."""
    if not path or not os.path.exists(path):
        return {}
    with open(path, encoding="utf-8") as f:
        table = json.load(f).get(part, {})
    return {int(k): (int(v) if part == "steps" else v) for k, v in table.items()}


def handmade_levels(folder):
    found = {}
    if not os.path.isdir(folder):
        return found
    for name in sorted(os.listdir(folder)):
        if name.endswith(".tmx") and name[:3].isdigit():
            found[int(name[:3])] = os.path.join(folder, name)
    return found


def main(argv=None):
    here = os.path.dirname(os.path.abspath(__file__))
    default_out = os.path.normpath(os.path.join(here, "..", "..", "content", "levels"))
    ap = argparse.ArgumentParser(description=__doc__.split("\n")[0])
    ap.add_argument("--out", default=default_out, help="folder for level_N.tmx and the tileset")
    ap.add_argument("--handmade", default=None, help="folder of hand-made maps (default OUT/handmade)")
    ap.add_argument("--tuning", default=None, help="tuned move counts (default: tuning.json beside the maps)")
    ap.add_argument("--seed", type=int, default=DEFAULT_SEED)
    args = ap.parse_args(argv)
    out = args.out
    os.makedirs(out, exist_ok=True)
    handmade = handmade_levels(args.handmade or os.path.join(default_out, "handmade"))
    tuning_file = args.tuning or os.path.join(default_out, "tuning.json")
    tuning = read_tuning(tuning_file)
    tuned_targets = read_tuning(tuning_file, "targets")

    tiles.write_picture(os.path.join(out, tmx.PICTURE_FILE))
    with open(os.path.join(out, tmx.TILESET_FILE), "w", encoding="utf-8", newline="\n") as f:
        f.write(tiles.tileset_text(tmx.PICTURE_FILE))
    rng = random.Random(args.seed)
    for n in range(1, LEVEL_COUNT + 1):
        # every level draws from its own stream, so editing one level's rules leaves the others alone
        level_rng = random.Random(rng.getrandbits(64))
        path = os.path.join(out, "level_%d.tmx" % n)
        if n in handmade:
            # hand-made maps live one folder down; their pieces stay as drawn, their random cells are dealt
            level = tmx.read(handmade[n])
        else:
            level = generate(n, level_rng, tuning.get(n), tuned_targets.get(n))
        try:
            deal.deal(level, level_rng)
        except deal.DealError as exc:
            raise RuntimeError("level %d: %s" % (n, exc)) from exc
        tmx.write(level, path)
    return 0


if __name__ == "__main__":
    sys.exit(main())
