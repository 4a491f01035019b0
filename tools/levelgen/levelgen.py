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
from refill import unfed_cells  # noqa: E402

LEVEL_COUNT = 616
DEFAULT_SEED = 20240616
FISH = ["FishRed", "FishGreen", "FishBlue", "FishYellow", "FishPurple", "FishWhite"]

# Pieces that never fall: below them cells are filled sideways, so rows must never be closed by them.
STILL = {"Shark", "IceBlock_2", "IceBlock_1", "IceBlock_0", "HermitCrab_0", "HermitCrab_1", "HermitCrab_2",
         "ElectricEel", "Shell", "TortoiseEgg_0", "TortoiseEgg_1", "Snail", "SeaGrassStackUp",
         "SeaGrassStackRight", "SeaGrassStackDown", "SeaGrassStackLeft", "Venom", "Octopus", "Jellyfish",
         "JellyfishPink", "JellyfishColor", "FireStack", "Dolphin", "_fire"}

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


# --- mechanics: each places its things and returns [(target name or None, count, estimated moves)] ---

def m_ice(b, d):
    n = int(8 + 14 * d + b.rng.randint(0, 4))
    top = 0 if d < 0.3 else (1 if d < 0.7 else 2)
    layer_of = {0: "IceBlock_5", 1: "IceBlock_4", 2: "IceBlock_3"}
    rows = set(range(0, b.h - 2))
    cells = b.pick_cells(n, lambda r, c: (r, c) in b.cells and not b.has_layer(r, c, "IceBlock")
                         and b.main.get((r, c)) not in STILL, rows=rows)
    hits = 0
    for (r, c) in cells:
        s = b.rng.randint(0, top)
        b.layer(r, c, layer_of[s])
        hits += s + 1
    return [("IceBlock", len(cells), hits / 1.9 + 2)]


def m_iceblock(b, d):
    n = int(3 + 7 * d + b.rng.randint(0, 2))
    top = 3 if d < 0.4 else (4 if d < 0.75 else 5)
    # "IceBlock_k" starts at status 5 - k; a block of status s takes s + 1 hits to clear away
    placed = b.block_cells(n, lambda cell: "IceBlock_%d" % (5 - b.rng.randint(3, top)),
                           rows=set(range(0, b.h - 2)))
    hits = sum(6 - int(b.main[cell][-1]) for cell in placed)
    return [("IceBlock", len(placed), hits / 1.3 + 3)]


def m_coin(b, d):
    b.extra_elements.append(("Numismatics", 6 + int(4 * d)))
    placed = b.pick_cells(2 + int(3 * d), lambda r, c: b.free(r, c) and r >= b.h // 2)
    for (r, c) in placed:
        b.put(r, c, "Numismatics")
    n = len(placed) + 4 + int(8 * d)
    return [("Numismatics", n, n / 0.75 + 3)]


def m_sad(b, d):
    b.extra_elements.append(("SadFish", 5 + int(6 * d)))
    for (r, c) in b.pick_cells(4 + int(8 * d), lambda r, c: b.free(r, c)):
        b.put(r, c, "SadFish")
    return []


def m_wall(b, d):
    # Two short horizontal walls over a row (a cell under three walls in a row could never be refilled),
    # and on harder levels a vertical pair near the sides.
    r = b.rng.randint(2, b.h - 3)
    for c in (1, 2, b.w - 3, b.w - 2):
        if (r, c) in b.cells and (r + 1, c) in b.cells:
            b.layer(r, c, "Line_Top")
    if d > 0.3:
        r2 = b.rng.randint(1, b.h - 2)
        for c in (1, b.w - 3):
            if (r2, c) in b.cells and (r2, c + 1) in b.cells:
                b.layer(r2, c, "Line_Right")
    return []


def m_hedgehog(b, d):
    b.extra_elements.append(("Hedgehog_0", 14 + int(6 * d)))
    ones = b.pick_cells(2 + int(2 * (1 - d)), lambda r, c: b.free(r, c) and r < b.h - 1)
    for (r, c) in ones:
        b.put(r, c, "Hedgehog_1")
    n = 1 + int(2.5 * d)
    return [("Hedgehog", n, 6 * n + 4)]


def m_snail(b, d):
    # A trail along one row; on harder levels it turns up at the right end and comes back two rows higher.
    def open_cell(cell):
        return cell in b.cells and cell not in b.fish_only and cell not in b.main and cell not in b.reserved \
            and not b.layers.get(cell)

    r = b.rng.randint(1, max(1, b.h // 2))
    run = []
    for c in range(b.w):
        if open_cell((r, c)):
            if run and c != run[-1] + 1:
                break
            run.append(c)
        elif run:
            break
    if len(run) < 4:
        return []
    # Short enough for the snail to arrive within the moves: six cells along one row (two on the first
    # levels after its introduction), or four out, one up and four back.
    back_run = run[-4:]
    back = [(r + 1, back_run[-1])] + [(r + 2, c) for c in reversed(back_run)]
    if d > 0.5 and r + 2 < b.h - 1 and all(open_cell(x) for x in back):
        path = [(r, c) for c in back_run] + back
    else:
        path = [(r, c) for c in run[-(2 if d < 0.1 else 6):]]
    for i, (pr, pc) in enumerate(path):
        kind = "SnailWayBegin" if i == 0 else ("SnailWayEnd" if i == len(path) - 1 else "SnailWay")
        b.layer(pr, pc, kind)
        b.fish_only.add((pr, pc))
    b.reserved.add(path[0])
    n = 1 if len(path) > 10 else 1 + int(2 * d)
    return [("Snail", n, n * len(path) / 1.4 + 3)]


def m_shark(b, d):
    n = 2 + int(3 * d)
    placed = b.block_cells(n, lambda cell: "Shark", rows=set(range(1, b.h - 2)))
    return [("Shark", len(placed), len(placed) * 3.0 + 3)]


def m_crab(b, d):
    n = 3 + int(5 * d)
    placed = b.block_cells(n, lambda cell: "HermitCrab_%d" % b.rng.randint(0, 1 + int(d > 0.5)))
    hits = sum(3 - int(b.main[cell][-1]) for cell in placed)  # it leaves at stage 3
    return [("HermitCrab", len(placed), hits / 1.2 + 3)]


def m_egg(b, d):
    n = 3 + int(5 * d)
    placed = b.block_cells(n, lambda cell: "TortoiseEgg_%d" % b.rng.randint(0, 1))
    hits = sum(2 - int(b.main[cell][-1]) for cell in placed)  # it hatches at stage 2
    return [("TortoiseEgg", len(placed), hits / 1.2 + 3)]


def m_jelly(b, d):
    n = 3 + int(5 * d)
    placed = b.block_cells(n, lambda cell: "Jellyfish", rows=set(range(0, b.h - 2)))
    return [("Jellyfish", len(placed), len(placed) * 1.6 + 3)]


def m_grass(b, d):
    for (r, c) in b.pick_cells(5 + int(9 * d), lambda r, c: b.free(r, c) and not b.layers.get((r, c))):
        b.layer(r, c, "SeaGrass")
    return []


def m_stack(b, d):
    # A stack on a side column shooting across its row.
    r = b.rng.randint(1, b.h - 3)
    placed = []
    for c, name in ((0, "SeaGrassStackRight"), (b.w - 1, "SeaGrassStackLeft")):
        if len(placed) == (1 if d < 0.5 else 2):
            break
        if b.can_block(r, c):
            b.put(r, c, name)
            placed.append((r, c))
        r = min(b.h - 2, r + 2)
    return []


def m_shell(b, d):
    b.block_cells(1 + int(2 * d), lambda cell: "Shell", rows=set(range(1, b.h - 2)))
    return [("FishWhite", 18 + int(22 * d), None)]


def m_venom(b, d):
    n = 3 + int(5 * d)
    placed = b.block_cells(n, lambda cell: "Venom", rows=set(range(0, b.h // 2 + 1)))
    return [("Venom", len(placed), len(placed) * 1.8 + 3)]


def m_octopus(b, d):
    placed = b.block_cells(1 + int(d > 0.6), lambda cell: "Octopus", rows=set(range(0, b.h // 2)))
    venoms = b.block_cells(2 + int(3 * d), lambda cell: "Venom", rows=set(range(0, b.h // 2 + 1)))
    n = len(venoms) + 2 * len(placed)
    return [("Venom", n, n * 1.6 + 3)]


def m_coral(b, d):
    b.extra_elements.append(("CoralSeed", 4))
    for (r, c) in b.pick_cells(3 + int(4 * d), lambda r, c: b.free(r, c) and r >= b.h // 2):
        b.put(r, c, "CoralSeed")
    return []


def m_portal(b, d):
    # A closed band of cells splits the board; every column passes its pieces down through a portal pair.
    gap = b.rng.randint(3, b.h - 4)
    group = 1
    for c in range(b.w):
        b.cells.discard((gap, c))
    for c in range(b.w):
        above, below = (gap + 1, c), (gap - 1, c)
        if above in b.cells and below in b.cells:
            b.layer(above[0], above[1], "Channel_In", group)
            b.layer(below[0], below[1], "Channel_Out", group)
            b.fish_only.update([above, below])
            group += 1
    return []


def m_eel(b, d):
    n = 1 + int(2 * d)
    placed = []
    cand = [(r, c) for (r, c) in sorted(b.cells) if 1 <= r <= b.h - 3 and 1 <= c <= b.w - 2]
    b.rng.shuffle(cand)
    for (r, c) in cand:
        if len(placed) >= n:
            break
        if not b.can_block(r, c):
            continue
        if any(abs(r - pr) <= 2 and abs(c - pc) <= 2 for pr, pc in placed):
            continue
        b.put(r, c, "ElectricEel")
        b.layer(r, c, "ElectricEelHouse")
        placed.append((r, c))
        for dr in (-1, 0, 1):
            for dc in (-1, 0, 1):
                b.reserved.add((r + dr, c + dc))
    houses = b.pick_cells(len(placed) + int(2 * d), lambda r, c: b.free(r, c) and not b.layers.get((r, c)),
                          symmetric=False)
    for (r, c) in houses:
        b.layer(r, c, "ElectricEelHouse")
    hits = len(placed) * 2 + len(houses)
    return [("ElectricEel", len(placed), hits * 1.5 + 4)] if placed else []


def m_door(b, d):
    cand = b.pick_cells(3 + int(4 * d), lambda r, c: (r, c) in b.cells and (r, c) not in b.fish_only
                        and b.main.get((r, c)) not in STILL and not b.has_layer(r, c, "Door"))
    for i, (r, c) in enumerate(cand):
        b.layer(r, c, "DoorClose" if i % 2 == 0 else "DoorOpen")
    return []


def m_pearl(b, d):
    bottom = [c for c in range(b.w) if (0, c) in b.cells]
    tops = [c for c in range(b.w) if (b.h - 1, c) in b.cells]
    if not bottom or not tops:
        return []
    creators = [tops[len(tops) // 2]] if d < 0.5 else [tops[1], tops[-2]]
    for c in creators:
        b.outside.append(("BlackPearlCreator", b.h, c))
    collectors = bottom if d < 0.3 else sorted(set(c for c in bottom if c % 2 == 0) | set(creators) & set(bottom))
    for c in collectors:
        b.outside.append(("BlackPearlCollector", -1, c))
    start = (b.h - 2, creators[0])
    if start in b.cells and b.free(*start):
        b.put(start[0], start[1], "BlackPearl")
    n = 2 + int(2 * d)
    return [("BlackPearl", n, n * b.h / 1.6 + 3)]


def m_conveyor(b, d):
    # Straight belts along whole rows, two rows apart, alternating direction.
    rows = [b.rng.randint(1, 2)]
    if d > 0.4 and rows[0] + 3 <= b.h - 2:
        rows.append(rows[0] + 3)
    for i, r in enumerate(rows):
        run = [c for c in range(b.w) if (r, c) in b.cells and (r, c) not in b.fish_only]
        if len(run) < 4 or run != list(range(run[0], run[-1] + 1)):
            continue
        right = i % 2 == 0
        direction = "Right" if right else "Left"
        order = run if right else list(reversed(run))
        for c in order:
            b.layer(r, c, "Conveyor_" + direction)
            b.fish_only.add((r, c))
        b.layer(r, order[0], "ConveyorEnd_" + ("Left" if right else "Right"))
        b.layer(r, order[-1], "ConveyorEnd_" + direction)
    return []


def m_snow(b, d):
    for (r, c) in b.pick_cells(2 + int(2 * d), lambda r, c: b.free(r, c) and not b.layers.get((r, c))
                               and r < b.h - 2):
        b.layer(r, c, "SnowBlock")
    return []


def m_ring(b, d):
    b.extra_elements.append(("ColorfulFish", 5))
    for (r, c) in b.pick_cells(3 + int(4 * d), lambda r, c: b.free(r, c)):
        b.put(r, c, "ColorfulFish")
    return []


def m_fire(b, d):
    placed = 0
    want = 1 + int(d > 0.6)
    cand = [(r, c) for r in range(1, b.h - 3) for c in range(1, b.w - 2)]
    b.rng.shuffle(cand)
    for (r, c) in cand:
        if placed >= want:
            break
        block = [(r, c), (r, c + 1), (r + 1, c), (r + 1, c + 1)]
        if not all(b.free(*x) for x in block):
            continue
        if any(b.still_in_row(x[0]) + 2 > len(b.rows_of(x[0])) - 3 for x in block):
            continue
        b.put(r, c, "FireStack" if placed % 2 == 0 else "Dolphin")
        for x in block[1:]:
            b.put(x[0], x[1], "_fire")
        for x in block:
            b.reserved.add(x)
        placed += 1
    return []


def m_butterfly(b, d):
    cells = b.pick_cells(1 + int(d > 0.5), lambda r, c: b.free(r, c) and r <= 1, symmetric=False)
    for (r, c) in cells:
        b.put(r, c, "Butterfly")
    return []


def m_jellypink(b, d):
    placed = b.block_cells(1 + int(2 * d), lambda cell: "JellyfishPink", rows=set(range(1, b.h - 2)))
    plain = b.block_cells(1 + int(2 * d), lambda cell: "Jellyfish", rows=set(range(0, b.h - 2)))
    n = 2 * len(placed) + len(plain)
    return [("Jellyfish", n, n * 1.4 + 4)] if n else []


def m_jellycolor(b, d):
    b.block_cells(1 + int(d > 0.5), lambda cell: "JellyfishColor", rows=set(range(1, b.h - 2)))
    plain = b.block_cells(2 + int(2 * d), lambda cell: "Jellyfish", rows=set(range(0, b.h - 2)))
    return [("Jellyfish", len(plain), len(plain) * 1.4 + 4)] if plain else []


MECHANICS = {
    "ice": m_ice, "iceblock": m_iceblock, "coin": m_coin, "sad": m_sad, "wall": m_wall, "hedgehog": m_hedgehog,
    "snail": m_snail, "shark": m_shark, "crab": m_crab, "egg": m_egg, "jelly": m_jelly, "grass": m_grass,
    "shell": m_shell, "venom": m_venom, "coral": m_coral, "portal": m_portal, "stack": m_stack, "eel": m_eel,
    "door": m_door, "pearl": m_pearl, "conveyor": m_conveyor, "snow": m_snow, "ring": m_ring, "fire": m_fire,
    "butterfly": m_butterfly, "octopus": m_octopus, "jellypink": m_jellypink, "jellycolor": m_jellycolor,
}
# Board structure first, then layers, then pieces.
APPLY_ORDER = ["portal", "pearl", "conveyor", "snail", "wall", "fire", "eel", "stack", "iceblock", "ice", "snow",
               "door", "grass", "shark", "crab", "egg", "jelly", "jellypink", "jellycolor", "venom", "octopus",
               "shell", "coral", "coin", "hedgehog", "sad", "ring", "butterfly"]
# With fire stacks the fireballs need ice to aim at.
NEEDS = {"fire": "ice"}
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
