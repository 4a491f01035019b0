#!/usr/bin/env python3
"""Checks the shipped level maps and, when given the build's output, the encrypted level files.

  check_levels.py --levels content/levels [--built BUILD/content/data --settings BUILD/generated/BuildSettings.h]

Every problem is printed on its own line; the exit status is 1 when there is any.
"""

import argparse
import filecmp
import os
import re
import subprocess
import sys
import tempfile

sys.dont_write_bytecode = True
sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))

import deal  # noqa: E402
import levelgen  # noqa: E402
from refill import unfed_cells  # noqa: E402
import tmx  # noqa: E402

# The "Type" strings the board reader knows, written out on their own so that a misspelt tile shows up.
KNOWN_TYPES = set(
    "Random FishRed FishGreen FishBlue FishYellow FishPurple FishWhite SadFish ColorfulFish Shark SnowBlock "
    "ElectricEel ElectricEelHouse Shell CoralSeed Coral Numismatics Snail SnailWay SnailWayBegin SnailWayEnd "
    "SeaGrass FireStack Dolphin Butterfly BlackPearl BlackPearlCollector BlackPearlCreator Venom Octopus "
    "Channel_In Channel_Out DoorClose DoorOpen Jellyfish JellyfishPink JellyfishColor".split())
KNOWN_TYPES |= {"Hedgehog_%d" % i for i in range(3)} | {"HermitCrab_%d" % i for i in range(3)}
KNOWN_TYPES |= {"IceBlock_%d" % i for i in range(6)} | {"TortoiseEgg_%d" % i for i in range(2)}
for side in ("Up", "Right", "Down", "Left"):
    KNOWN_TYPES |= {"SeaGrassStack" + side, "Conveyor_" + side, "ConveyorEnd_" + side}
for side in ("Top", "Right", "Bottom", "Left"):
    KNOWN_TYPES.add("Line_" + side)

FISH = ["FishRed", "FishGreen", "FishBlue", "FishYellow", "FishPurple", "FishWhite"]
TARGET_NAMES = set(FISH) | {"IceBlock", "Jellyfish", "Venom", "Snail", "ElectricEel", "Shark", "TortoiseEgg",
                            "HermitCrab", "Numismatics", "BlackPearl", "Hedgehog"}
ELEMENT_NAMES = set(FISH) | {"SadFish", "ColorfulFish", "Numismatics", "Hedgehog_0", "CoralSeed"}
PROP_WORDS = {"Defibrillator", "Sonar", "Depressant", "Torch", "Hammer", "Incubator", "Shovel", "Somnifacient",
              "Spongia", "Psychedelic", "Sucker", "Weeder"}
DIRS = {"Up": (1, 0), "Right": (0, 1), "Down": (-1, 0), "Left": (0, -1)}
OPPOSITE = {"Up": "Down", "Down": "Up", "Left": "Right", "Right": "Left"}


def parse_items(text, numeric_required):
    """'A:1,B' -> [(name, value or None)]; raises ValueError on a malformed item."""
    items = []
    for item in text.split(","):
        name, sep, value = item.partition(":")
        if not name or (numeric_required and not sep):
            raise ValueError(item)
        items.append((name, float(value) if sep else None))
    return items


def trail_reaches_end(level, begin):
    """The trail search of the board: from the begin cell along trail cells to an end cell."""
    def kinds(cell):
        return {k for k, _ in level.entries(*cell)}

    def search(path):
        r, c = path[-1]
        for dr, dc in ((0, 1), (0, -1), (1, 0), (-1, 0)):
            nxt = (r + dr, c + dc)
            if nxt in path or not (0 <= nxt[0] < level.height and 0 <= nxt[1] < level.width):
                continue
            if "SnailWayEnd" in kinds(nxt):
                return True
            if "SnailWay" in kinds(nxt):
                path.append(nxt)
                if search(path):
                    return True
                path.pop()
        return False

    return search([begin])


def belt_cells(level):
    """Cells of every belt found from its entry end, as the board finds them; and the cells with belts."""
    belts, ends = {}, {}
    for (r, c), entries in level.cells.items():
        for kind, _ in entries:
            if kind.startswith("Conveyor_"):
                belts[(r, c)] = kind.split("_")[1]
            elif kind.startswith("ConveyorEnd_"):
                ends[(r, c)] = kind.split("_")[1]

    def search(path):
        cell = path[-1]
        e = belts.get(cell)
        if e is None:
            return False
        if cell in ends and not (len(path) == 1 and ends[cell] == OPPOSITE[e]):
            return False
        for d in ("Right", "Left", "Up", "Down"):
            if d == OPPOSITE[e]:
                continue
            nxt = (cell[0] + DIRS[d][0], cell[1] + DIRS[d][1])
            if nxt in path or not (0 <= nxt[0] < level.height and 0 <= nxt[1] < level.width):
                continue
            if ends.get(nxt) == e:
                path.append(nxt)
                return True
            if nxt in belts:
                path.append(nxt)
                if search(path):
                    return True
                path.pop()
        return False

    shown = set()
    for end in sorted(ends):
        path = [end]
        if search(path):
            shown.update(path)
    return shown, set(belts)


def check_map(path, problems):
    def bad(text):
        problems.append("%s: %s" % (os.path.basename(path), text))

    try:
        level = tmx.read(path)
    except Exception as exc:  # any parse failure is a finding, reported with the file name
        bad("not a level map (%s)" % exc)
        return
    with open(path, encoding="utf-8") as f:
        if 'source="%s"' % tmx.TILESET_FILE not in f.read():
            bad("does not use the shared tileset")
    w, h = level.width, level.height
    props = level.props

    try:
        steps = int(props.get("Step", ""))
        if steps <= 0:
            bad("Step is not positive")
    except ValueError:
        bad("Step missing or not a number")
    try:
        elements = parse_items(props.get("Element", ""), False)
        colours = [n for n, _ in elements if n in FISH]
        if not colours:
            bad("Element names no fish colour")
        for name, rate in elements:
            if name not in ELEMENT_NAMES:
                bad("Element names unknown kind %s" % name)
        if sum(r for _, r in elements if r and r > 0) > 100:
            bad("Element rates add up to more than 100")
    except ValueError as exc:
        bad("malformed Element item %s" % exc)
        elements, colours = [], []
    try:
        targets = parse_items(props.get("Target", ""), True)
        if not targets:
            bad("no target")
    except ValueError as exc:
        bad("malformed Target item %s" % exc)
        targets = []
    if "Props" in props and props["Props"] not in PROP_WORDS:
        bad("unknown Props word %r" % props["Props"])
    if not re.fullmatch(r"\d+(,\d+)*", props.get("Score", "")):
        bad("Score is not a list of numbers")

    counts = {}
    for (r, c), entries in level.cells.items():
        for kind, group in entries:
            counts[kind] = counts.get(kind, 0) + 1
            if kind not in KNOWN_TYPES:
                bad("unknown Type %s" % kind)
            if kind in ("BlackPearlCreator", "BlackPearlCollector"):
                bad("%s inside the board at row %d col %d" % (kind, r, c))
            if kind in ("FireStack", "Dolphin"):
                block = [(r + 1, c), (r, c + 1), (r + 1, c + 1)]
                if r + 1 >= h or c + 1 >= w:
                    bad("%s at row %d col %d does not fit on the board" % (kind, r, c))
                elif any(level.enabled(*x) for x in block):
                    bad("%s at row %d col %d overlaps other objects" % (kind, r, c))
            if kind.startswith("Channel_") and group <= 0:
                bad("portal mouth at row %d col %d has no Group" % (r, c))
    for kind, r, c in level.outside:
        counts[kind] = counts.get(kind, 0) + 1
        ok = (kind == "BlackPearlCreator" and r == h and 0 <= c < w) or \
             (kind == "BlackPearlCollector" and r == -1 and 0 <= c < w)
        if not ok:
            bad("%s outside the board at row %d col %d" % (kind, r, c))

    mouths = {}
    for (r, c), entries in level.cells.items():
        for kind, group in entries:
            if kind.startswith("Channel_"):
                mouths.setdefault(group, []).append(kind)
    for group, kinds in mouths.items():
        if sorted(kinds) != ["Channel_In", "Channel_Out"]:
            bad("portal group %d is not one entry and one exit" % group)

    for (r, c), entries in level.cells.items():
        if any(k == "SnailWayBegin" for k, _ in entries) and not trail_reaches_end(level, (r, c)):
            bad("snail trail from row %d col %d has no end" % (r, c))
    for fault in deal.first_board_faults(level):
        bad(fault)
    unfed = unfed_cells(level)
    if unfed:
        bad("cells %s can never be refilled" % unfed)
    shown, belts = belt_cells(level)
    if belts - shown:
        bad("belt cells %s are on no complete belt" % sorted(belts - shown))

    def n(*kinds):
        return sum(counts.get(k, 0) for k in kinds)

    element_names = {name for name, _ in elements}
    for name, count in targets:
        if name not in TARGET_NAMES:
            bad("unknown target %s" % name)
            continue
        if count <= 0:
            bad("target %s has no count" % name)
        limits = {
            "IceBlock": n(*("IceBlock_%d" % i for i in range(6))),
            "Shark": n("Shark"), "HermitCrab": n("HermitCrab_0", "HermitCrab_1", "HermitCrab_2"),
            "TortoiseEgg": n("TortoiseEgg_0", "TortoiseEgg_1"), "ElectricEel": n("ElectricEel"),
            "Jellyfish": n("Jellyfish") + 2 * n("JellyfishPink"),
        }
        if name in limits and count > limits[name]:
            bad("target %s:%d but only %d on the board" % (name, count, limits[name]))
        present = {
            "Venom": n("Venom", "Octopus"), "Snail": n("SnailWayBegin"),
            "BlackPearl": min(n("BlackPearlCreator") + n("BlackPearl"), n("BlackPearlCollector")),
            "Hedgehog": n("Hedgehog_0", "Hedgehog_1", "Hedgehog_2") + ("Hedgehog_0" in element_names),
            "Numismatics": n("Numismatics") + ("Numismatics" in element_names),
        }
        if name in present and not present[name]:
            bad("target %s cannot be collected on this board" % name)
        if name in FISH and name not in colours:
            bad("target %s is not a level colour" % name)


def check_generator(levels_dir, problems):
    with tempfile.TemporaryDirectory() as out:
        levelgen.main(["--out", out, "--handmade", os.path.join(levels_dir, "handmade"),
                       "--tuning", os.path.join(levels_dir, "tuning.json")])
        names = sorted(os.listdir(out))
        _, mismatch, errors = filecmp.cmpfiles(levels_dir, out, names, shallow=False)
        for name in mismatch + errors:
            problems.append("%s differs from what the generator writes" % name)


def cipher_key(settings_path):
    with open(settings_path, encoding="utf-8") as f:
        match = re.search(r'kCipherKeyText\[\] = R"KEY\((.*?)\)KEY"', f.read())
    if not match:
        raise ValueError("no cipher key text in %s" % settings_path)
    key = match.group(1).encode("ascii")[:32]
    return (key + b"\0" * (32 - len(key))).hex()


def check_built(levels_dir, built_dir, settings_path, problems):
    key = cipher_key(settings_path)
    for name in (tmx.TILESET_FILE,):
        if not filecmp.cmp(os.path.join(levels_dir, name), os.path.join(built_dir, name), shallow=False):
            problems.append("built %s differs from the source" % name)
    samples = {1, levelgen.LEVEL_COUNT} | set(levelgen.handmade_levels(os.path.join(levels_dir, "handmade")))
    for number in range(1, levelgen.LEVEL_COUNT + 1):
        binary = os.path.join(built_dir, "level_%d.tmx.bin" % number)
        if not os.path.exists(binary):
            problems.append("level_%d.tmx.bin was not built" % number)
            continue
        if number not in samples:
            continue
        with open(os.path.join(levels_dir, "level_%d.tmx" % number), "rb") as f:
            text = f.read()
        plain = subprocess.run(["openssl", "enc", "-d", "-aes-256-cbc", "-nopad", "-K", key, "-iv", "0" * 32,
                                "-in", binary], capture_output=True, check=False)
        if plain.returncode != 0:
            problems.append("openssl cannot decrypt level_%d.tmx.bin" % number)
        elif len(plain.stdout) % 16 or plain.stdout.rstrip(b"\0") != text:
            problems.append("level_%d.tmx.bin does not decrypt to its map" % number)


def main(argv=None):
    ap = argparse.ArgumentParser(description=__doc__.split("\n")[0])
    ap.add_argument("--levels", required=True)
    ap.add_argument("--built")
    ap.add_argument("--settings")
    args = ap.parse_args(argv)
    problems = []
    for number in range(1, levelgen.LEVEL_COUNT + 1):
        check_map(os.path.join(args.levels, "level_%d.tmx" % number), problems)
    with open(os.path.join(args.levels, tmx.TILESET_FILE), encoding="utf-8") as f:
        tileset = f.read()
    tile_types = re.findall(r'<property name="Type" value="([^"]*)"/>', tileset)
    for name in sorted(KNOWN_TYPES - set(tile_types)):
        problems.append("the tileset has no tile of Type %s" % name)
    for name in sorted(set(tile_types) - KNOWN_TYPES):
        problems.append("the tileset has a tile of unknown Type %s" % name)
    if len(tile_types) != len(set(tile_types)):
        problems.append("the tileset repeats a Type")
    check_generator(args.levels, problems)
    if args.built:
        check_built(args.levels, args.built, args.settings, problems)
    for p in problems:
        print(p)
    print("%d problem(s) in %d levels" % (len(problems), levelgen.LEVEL_COUNT))
    return 1 if problems else 0


if __name__ == "__main__":
    sys.exit(main())
