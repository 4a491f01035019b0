"""Which cells of a board falling pieces can reach."""

# Pieces that stay for the whole level and never let anything fall through their cell.
PERMANENT = {"Shell", "Octopus", "SeaGrassStackUp", "SeaGrassStackRight", "SeaGrassStackDown", "SeaGrassStackLeft"}


def unfed_cells(level):
    """Cells that falling pieces can never reach: refill enters the top row and moves down straight,
    diagonally past a corner free of walls, or through a portal from its entry to its exit."""
    def kinds(cell):
        return {k for k, _ in level.entries(*cell)}

    cells = set(level.cells)
    for (r, c), entries in level.cells.items():
        if any(k in ("FireStack", "Dolphin") for k, _ in entries):
            cells.update([(r + 1, c), (r, c + 1), (r + 1, c + 1)])

    def wall(a, b):
        (ra, ca), (rb, cb) = a, b
        if ra == rb:
            left, right = (a, b) if ca < cb else (b, a)
            return "Line_Right" in kinds(left) or "Line_Left" in kinds(right)
        low, high = (a, b) if ra < rb else (b, a)
        return "Line_Top" in kinds(low) or "Line_Bottom" in kinds(high)

    entry_of, exits = {}, set()
    for cell, entries in level.cells.items():
        for kind, group in entries:
            if kind == "Channel_Out":
                exits.add(cell)
                for other, others in level.cells.items():
                    if ("Channel_In", group) in [tuple(x) for x in others]:
                        entry_of[cell] = other
    entries_cells = set(entry_of.values())
    blocked = {cell for cell in cells if kinds(cell) & PERMANENT}

    def passes(cell):  # a piece on this cell can move on downwards
        return cell in fed and cell not in blocked and cell not in entries_cells

    fed = set()
    changed = True
    while changed:
        changed = False
        for cell in sorted(cells - fed - blocked, reverse=True):
            r, c = cell
            ok = False
            if cell in exits:
                ok = cell in entry_of and entry_of[cell] in fed and entry_of[cell] not in blocked
            elif r == level.height - 1:
                ok = True
            else:
                above = (r + 1, c)
                ok = passes(above) and not wall(above, cell)
                for side in (c - 1, c + 1):
                    src = (r + 1, side)
                    if ok or not passes(src):
                        continue
                    corner_a, corner_b = (r + 1, c), (r, side)
                    ok = (not wall(src, corner_a) and not wall(corner_a, cell)) or \
                         (not wall(src, corner_b) and not wall(corner_b, cell))
            if ok:
                fed.add(cell)
                changed = True
    return sorted(cells - fed - blocked)
