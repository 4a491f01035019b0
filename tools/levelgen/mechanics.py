"""The mechanics of the level generator: each places its kind of obstacle or goal on a board and returns
[(target name or None, count, estimated moves)]. Used by levelgen.py."""

# Pieces that never fall: below them cells are filled sideways, so rows must never be closed by them.
STILL = {"Shark", "IceBlock_2", "IceBlock_1", "IceBlock_0", "HermitCrab_0", "HermitCrab_1", "HermitCrab_2",
         "ElectricEel", "Shell", "TortoiseEgg_0", "TortoiseEgg_1", "Snail", "SeaGrassStackUp",
         "SeaGrassStackRight", "SeaGrassStackDown", "SeaGrassStackLeft", "Venom", "Octopus", "Jellyfish",
         "JellyfishPink", "JellyfishColor", "FireStack", "Dolphin", "_fire"}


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
