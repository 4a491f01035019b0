"""Deals a level's first board so that the player finds it waiting: no ready match, at least one move.

The board fills every cell that names no piece ("Random", or a sad or ringed fish without a colour) with a
fish of a random level colour, and nothing on the board avoids matches. So the level file itself pins the
colour of enough of those cells: a cell stays random only where no draw of the level's colours can complete a
run of three with its neighbours, and the pinned colours are chosen so that no run exists whatever the
random cells draw. One move is planted among the pinned cells (two fish of a colour in a line and a third
beside the line's free end), so the first board always has a move; the hint finds it or a better one.

Where the layout allows, about a third of the fish cells stay random (every third cell along each row and
column), so boards still differ from one play to the next; refills after the first move are random as ever.

A run needs three equal pieces in a row or a column, each matchable: a fish that is not behind a closed door,
or a puffer (which matches only puffers of its own stage). Nothing else matches.
"""

import sys

RANDOM = "?"  # the piece of a cell that draws its colour when the board is built
FISH = ["FishRed", "FishGreen", "FishBlue", "FishYellow", "FishPurple", "FishWhite"]

# Kinds that become a cell's piece rather than a layer under or over it (with the ice blocks below).
MAIN = set(FISH) | {"Random", "SadFish", "ColorfulFish", "Shark", "ElectricEel", "Shell", "CoralSeed",
                    "Numismatics", "Snail", "FireStack", "Dolphin", "Butterfly", "BlackPearl", "Venom", "Octopus",
                    "Jellyfish", "JellyfishPink", "JellyfishColor"}
MAIN |= {"Hedgehog_%d" % i for i in range(3)} | {"HermitCrab_%d" % i for i in range(3)}
MAIN |= {"TortoiseEgg_%d" % i for i in range(2)} | {"IceBlock_%d" % i for i in range(3)}
MAIN |= {"SeaGrassStack" + s for s in ("Up", "Right", "Down", "Left")}
# Pieces the player may pick up (when not electrified and under no snow, sea grass or closed door).
PICKABLE = set(FISH) | {RANDOM, "Hedgehog_0", "Hedgehog_1", "Hedgehog_2", "Numismatics", "Butterfly",
                        "BlackPearl"}
BLOCKING_LAYERS = {"SnowBlock", "SeaGrass", "DoorClose"}
WALL_STEP = {"Line_Top": (1, 0), "Line_Right": (0, 1), "Line_Bottom": (-1, 0), "Line_Left": (0, -1)}


class DealError(Exception):
    pass


def level_colours(level):
    names = [item.partition(":")[0] for item in level.props.get("Element", "").split(",")]
    return [f for f in FISH if f in names]


class Board:
    """The first board as the level file describes it, before any random draw."""

    def __init__(self, level):
        self.level = level
        self.colours = level_colours(level)
        self.cells = set(level.cells)
        self.piece = {}      # cell -> main kind (RANDOM for a fish of a random colour)
        self.layers = {}     # cell -> set of layer kinds
        self.walls = set()   # frozensets of two neighbouring cells with a wall between
        eels = []
        for (r, c), entries in level.cells.items():
            main, snail, layers = None, False, set()
            for kind, _ in entries:
                if kind in ("FireStack", "Dolphin"):
                    for cell in ((r, c), (r + 1, c), (r, c + 1), (r + 1, c + 1)):
                        self.cells.add(cell)
                        self.piece[cell] = "FireStack"
                    main = "FireStack"
                    continue
                if kind in MAIN:
                    if snail or kind in ("SadFish", "ColorfulFish"):
                        continue
                    main = kind
                    continue
                layers.add(kind)
                if kind == "SnailWayBegin":
                    main, snail = "Snail", True
                if kind in WALL_STEP:
                    dr, dc = WALL_STEP[kind]
                    self.walls.add(frozenset([(r, c), (r + dr, c + dc)]))
            if main in (None, "Random"):
                main = RANDOM
            self.piece.setdefault((r, c), main)
            self.layers[(r, c)] = layers
            if main == "ElectricEel":
                eels.append((r, c))
        self.electrified = {(r + dr, c + dc) for r, c in eels for dr in (-1, 0, 1) for dc in (-1, 0, 1)}

    def token(self, cell):
        """What the piece of a cell matches with: a colour, RANDOM, a puffer stage, or None (never matches)."""
        if cell not in self.cells or "DoorClose" in self.layers.get(cell, ()):
            return None
        kind = self.piece.get(cell)
        if kind == RANDOM or kind in FISH or (kind or "").startswith("Hedgehog_"):
            return kind
        return None

    def pickable(self, cell):
        kind = self.piece.get(cell)
        if cell not in self.cells or kind not in PICKABLE:
            return False
        if (kind == RANDOM or kind in FISH) and cell in self.electrified:
            return False
        return not (self.layers.get(cell, set()) & BLOCKING_LAYERS)

    def triples(self):
        """Every three neighbouring cells in a row or a column whose pieces could all match."""
        out = []
        for (r, c) in sorted(self.cells):
            for dr, dc in ((0, 1), (1, 0)):
                line = [(r + i * dr, c + i * dc) for i in range(3)]
                if all(self.token(x) is not None for x in line):
                    out.append(line)
        return out


def can_match(tokens, colours):
    """Three tokens could all be equal for some draw of the random ones."""
    fixed = {t for t in tokens if t != RANDOM}
    if not fixed:
        return True
    if len(fixed) > 1:
        return False
    only = fixed.pop()
    return len(fixed) == 0 and (only in colours or RANDOM not in tokens)


def deal(level, rng):
    """Pins colours into the level's cells (in place) as described above; raises DealError when the placed
    pieces already make a run or no move can be planted."""
    board = Board(level)
    colours = board.colours
    if len(colours) < 3:
        raise DealError("fewer than three colours leave no board without a match")
    triples = board.triples()
    by_cell = {}
    for t in triples:
        for x in t:
            by_cell.setdefault(x, []).append(t)
    free = [x for x in sorted(board.cells) if board.token(x) == RANDOM]
    for t in triples:
        if all(board.token(x) != RANDOM for x in t) and can_match([board.token(x) for x in t], colours):
            raise DealError("placed pieces at %s already make a run" % t)

    for plant in planted_moves(board, free, rng):
        # plant: {cell: colour}; then choose the cells that stay random and pin the rest.
        stay = choose_random(board, free, plant, by_cell, rng)
        pins = colour_pins(board, [x for x in free if x not in stay], plant, stay, by_cell, colours, rng)
        if pins is not None:
            write_pins(level, board, pins)
            return
    raise DealError("no move can be planted on this board")


def planted_moves(board, free, rng):
    """Candidate plantings: cells a, b, t in a line (t at either end) and m beside t off the line, all cells
    the deal may colour; a, b and m get one colour, t another, and swapping m with t lines up three."""
    free_set = set(free)
    options = []
    for (r, c) in free:
        for dr, dc in ((0, 1), (1, 0)):
            for ends in ((0, 1, 2), (2, 1, 0)):
                line = [(r + i * dr, c + i * dc) for i in range(3)]
                a, b, t = line[ends[0]], line[ends[1]], line[ends[2]]
                if not all(x in free_set for x in line):
                    continue
                for m in ((t[0] + dc, t[1] + dr), (t[0] - dc, t[1] - dr)):
                    if m in free_set and board.pickable(m) and board.pickable(t) \
                            and frozenset([m, t]) not in board.walls:
                        options.append((a, b, t, m))
    rng.shuffle(options)
    for a, b, t, m in options[:40]:
        x, y = rng.sample(board.colours, 2)
        yield {a: x, b: x, m: x, t: y}


def choose_random(board, free, plant, by_cell, rng):
    """A set of cells that stay random, no two in one triple: every third cell along the rows and columns
    first (the offset that keeps most), then any other cell that fits."""
    candidates = [x for x in free if x not in plant]
    best = None
    for offset in range(3):
        for slope in (1, 2):
            chosen = [x for x in candidates if (x[0] + slope * x[1]) % 3 == offset]
            if best is None or len(chosen) > len(best):
                best = chosen
    order = list(best)
    rest = [x for x in candidates if x not in set(best)]
    rng.shuffle(rest)
    order += rest
    stay = set()
    for x in order:
        if all(sum(1 for y in t if y in stay) == 0 for t in by_cell.get(x, [])):
            stay.add(x)
    return stay


def colour_pins(board, pinned, plant, stay, by_cell, colours, rng):
    """Colours for the pinned cells so that no triple can match; None when none are found quickly."""
    value = {x: board.token(x) for x in board.cells if board.token(x) not in (None, RANDOM)}
    value.update(plant)
    for x in stay:
        value[x] = RANDOM
    todo = [x for x in pinned if x not in plant]

    def ok(cell):
        for t in by_cell.get(cell, []):
            if all(y in value for y in t) and can_match([value[y] for y in t], colours):
                return False
        return True

    if not all(ok(x) for x in plant):
        return None
    budget = [20000]

    def solve(i):
        if i == len(todo):
            return True
        budget[0] -= 1
        if budget[0] < 0:
            return False
        cell = todo[i]
        for colour in rng.sample(colours, len(colours)):
            value[cell] = colour
            if ok(cell) and solve(i + 1):
                return True
        del value[cell]
        return False

    limit = sys.getrecursionlimit()
    sys.setrecursionlimit(max(limit, len(todo) + 100))
    try:
        if not solve(0):
            return None
    finally:
        sys.setrecursionlimit(limit)
    return {x: value[x] for x in pinned}


def write_pins(level, board, pins):
    """Names the pinned colour in each cell's entries: in place of "Random", else as an entry of its own."""
    for cell, colour in pins.items():
        entries = level.cells[cell]
        for entry in entries:
            if entry[0] == "Random":
                entry[0] = colour
                break
        else:
            # a cell that names no piece, or only a sad or ringed fish: the colour goes in front of the modifier
            at = next((i for i, e in enumerate(entries) if e[0] in ("SadFish", "ColorfulFish")), len(entries))
            entries.insert(at, [colour, 0])


def sure_move(board):
    """A swap of two pieces of fixed colours that lines up three of them whatever the random cells draw."""
    def fixed(cell):
        token = board.token(cell)
        return token if token in FISH else None

    for t in sorted(board.cells):
        for m in ((t[0] + 1, t[1]), (t[0], t[1] + 1), (t[0] - 1, t[1]), (t[0], t[1] - 1)):
            x = fixed(m)
            if x is None or fixed(t) in (None, x) or not (board.pickable(m) and board.pickable(t)) \
                    or frozenset([m, t]) in board.walls:
                continue
            for dr, dc in ((0, 1), (1, 0)):
                for start in range(-2, 1):
                    line = [(t[0] + (start + i) * dr, t[1] + (start + i) * dc) for i in range(3)]
                    if m not in line and all(y == t or fixed(y) == x for y in line):
                        return m, t
    return None


def first_board_faults(level):
    """For the content check: why the level's first board could hold a match or lack a sure move (empty: fine)."""
    board = Board(level)
    faults = []
    colours = board.colours
    for t in board.triples():
        if can_match([board.token(x) for x in t], colours):
            faults.append("cells %s can line up on the first board" % ", ".join("(%d,%d)" % x for x in t))
    if sure_move(board) is None:
        faults.append("the first board has no move that every draw keeps")
    return faults
