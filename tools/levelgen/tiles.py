"""The shared level tileset: one tile per "Type" string the board reader knows.

Each tile carries the string property "Type"; the board builds pieces and layers from that string alone
(the number or direction at its end chooses the starting status). The picture is a plain generated sheet so
that the Tiled editor shows every placed object as a labelled square.
"""

import struct
import zlib

TILE = 120
COLUMNS = 10

# (Type string, short label shown on the tile, fill colour). The order fixes the tile ids, and so the gids
# of every committed map: append new strings at the end, never reorder.
TILES = [
    ("Random", "?", (90, 90, 110)),
    ("FishRed", "RED", (246, 68, 88)),
    ("FishGreen", "GRN", (106, 214, 100)),
    ("FishBlue", "BLU", (53, 152, 255)),
    ("FishYellow", "YEL", (251, 212, 54)),
    ("FishPurple", "PUR", (212, 102, 255)),
    ("FishWhite", "WHT", (235, 235, 235)),
    ("SadFish", "SAD", (120, 120, 160)),
    ("ColorfulFish", "RING", (255, 140, 200)),
    ("Hedgehog_0", "PUF0", (200, 160, 90)),
    ("Hedgehog_1", "PUF1", (200, 160, 90)),
    ("Hedgehog_2", "PUF2", (200, 160, 90)),
    ("Shark", "SHRK", (110, 130, 150)),
    ("IceBlock_5", "ICE5", (170, 225, 250)),
    ("IceBlock_4", "ICE4", (150, 210, 245)),
    ("IceBlock_3", "ICE3", (130, 195, 240)),
    ("IceBlock_2", "ICE2", (110, 180, 235)),
    ("IceBlock_1", "ICE1", (90, 165, 230)),
    ("IceBlock_0", "ICE0", (70, 150, 225)),
    ("SnowBlock", "SNOW", (245, 250, 255)),
    ("HermitCrab_0", "CRB0", (230, 110, 60)),
    ("HermitCrab_1", "CRB1", (230, 110, 60)),
    ("HermitCrab_2", "CRB2", (230, 110, 60)),
    ("ElectricEel", "EEL", (240, 240, 80)),
    ("ElectricEelHouse", "HOUS", (150, 140, 60)),
    ("Shell", "SHEL", (240, 200, 180)),
    ("CoralSeed", "SEED", (250, 120, 150)),
    ("Coral", "CORL", (220, 80, 120)),
    ("TortoiseEgg_0", "EGG0", (180, 220, 140)),
    ("TortoiseEgg_1", "EGG1", (160, 200, 120)),
    ("Numismatics", "COIN", (255, 200, 40)),
    ("Snail", "SNL", (160, 110, 200)),
    ("SnailWay", "WAY", (120, 90, 150)),
    ("SnailWayBegin", "WAY0", (120, 90, 150)),
    ("SnailWayEnd", "WAY1", (120, 90, 150)),
    ("SeaGrass", "GRAS", (60, 160, 80)),
    ("SeaGrassStackUp", "STK^", (40, 120, 60)),
    ("SeaGrassStackRight", "STK>", (40, 120, 60)),
    ("SeaGrassStackDown", "STKV", (40, 120, 60)),
    ("SeaGrassStackLeft", "STK<", (40, 120, 60)),
    ("FireStack", "FIRE", (240, 90, 30)),
    ("Dolphin", "DOLP", (80, 150, 220)),
    ("Butterfly", "BFLY", (250, 160, 230)),
    ("BlackPearl", "PRL", (40, 40, 50)),
    ("BlackPearlCollector", "COL", (70, 70, 90)),
    ("BlackPearlCreator", "CRE", (70, 70, 90)),
    ("Venom", "VENM", (120, 60, 150)),
    ("Octopus", "OCTO", (150, 50, 120)),
    ("Conveyor_Up", "BLT^", (130, 130, 130)),
    ("Conveyor_Right", "BLT>", (130, 130, 130)),
    ("Conveyor_Down", "BLTV", (130, 130, 130)),
    ("Conveyor_Left", "BLT<", (130, 130, 130)),
    ("ConveyorEnd_Up", "END^", (100, 100, 100)),
    ("ConveyorEnd_Right", "END>", (100, 100, 100)),
    ("ConveyorEnd_Down", "ENDV", (100, 100, 100)),
    ("ConveyorEnd_Left", "END<", (100, 100, 100)),
    ("Channel_In", "IN", (30, 200, 200)),
    ("Channel_Out", "OUT", (30, 160, 200)),
    ("DoorClose", "DOR0", (140, 90, 50)),
    ("DoorOpen", "DOR1", (180, 130, 80)),
    ("Jellyfish", "JEL", (200, 150, 255)),
    ("JellyfishPink", "JELP", (255, 130, 190)),
    ("JellyfishColor", "JELC", (255, 190, 110)),
    ("Line_Top", "WAL^", (60, 60, 60)),
    ("Line_Right", "WAL>", (60, 60, 60)),
    ("Line_Bottom", "WALV", (60, 60, 60)),
    ("Line_Left", "WAL<", (60, 60, 60)),
]

TYPE_NAMES = [t[0] for t in TILES]
GID = {name: i + 1 for i, name in enumerate(TYPE_NAMES)}  # the maps use firstgid 1

# 3 x 5 glyphs, rows top to bottom separated by "/", "#" lit.
GLYPHS = {
    "A": ".#./#.#/###/#.#/#.#", "B": "##./#.#/##./#.#/##.", "C": ".##/#../#../#../.##", "D": "##./#.#/#.#/#.#/##.",
    "E": "###/#../##./#../###", "F": "###/#../##./#../#..", "G": ".##/#../#.#/#.#/.##", "H": "#.#/#.#/###/#.#/#.#",
    "I": "###/.#./.#./.#./###", "J": "..#/..#/..#/#.#/.#.", "K": "#.#/#.#/##./#.#/#.#", "L": "#../#../#../#../###",
    "M": "#.#/###/###/#.#/#.#", "N": "##./#.#/#.#/#.#/#.#", "O": ".#./#.#/#.#/#.#/.#.", "P": "##./#.#/##./#../#..",
    "R": "##./#.#/##./#.#/#.#", "S": ".##/#../.#./..#/##.", "T": "###/.#./.#./.#./.#.", "U": "#.#/#.#/#.#/#.#/###",
    "V": "#.#/#.#/#.#/#.#/.#.", "W": "#.#/#.#/###/###/#.#", "Y": "#.#/#.#/.#./.#./.#.", "0": "###/#.#/#.#/#.#/###",
    "1": ".#./##./.#./.#./###", "2": "##./..#/.#./#../###", "3": "##./..#/.#./..#/##.", "4": "#.#/#.#/###/..#/..#",
    "5": "###/#../##./..#/##.", "?": "##./..#/.#./.../.#.", "^": ".#./#.#/.../.../...", ">": "#../.#./..#/.#./#..",
    "<": "..#/.#./#../.#./..#",
}


def _glyph(ch):
    rows = GLYPHS.get(ch, ".../.../.../.../...").split("/")
    return [[rows[r][c] == "#" for c in range(3)] for r in range(5)]


def _draw_tile(pixels, width, x0, y0, label, colour):
    border = tuple(max(0, v - 70) for v in colour)
    for y in range(TILE):
        row = (y0 + y) * width
        for x in range(TILE):
            edge = x < 6 or y < 6 or x >= TILE - 6 or y >= TILE - 6
            pixels[row + x0 + x] = border if edge else colour
    scale = 6
    text_w = len(label) * 4 * scale - scale
    ink = (20, 20, 20) if sum(colour) > 380 else (250, 250, 250)
    left = x0 + (TILE - text_w) // 2
    top = y0 + (TILE - 5 * scale) // 2
    for i, ch in enumerate(label):
        g = _glyph(ch)
        for gy in range(5):
            for gx in range(3):
                if not g[gy][gx]:
                    continue
                for dy in range(scale):
                    base = (top + gy * scale + dy) * width
                    for dx in range(scale):
                        pixels[base + left + (i * 4 + gx) * scale + dx] = ink


def write_png(path, width, height, pixels):
    raw = bytearray()
    for y in range(height):
        raw.append(0)
        for r, g, b in pixels[y * width:(y + 1) * width]:
            raw += bytes((r, g, b))

    def chunk(kind, data):
        body = kind + data
        return struct.pack(">I", len(data)) + body + struct.pack(">I", zlib.crc32(body) & 0xFFFFFFFF)

    png = b"\x89PNG\r\n\x1a\n"
    png += chunk(b"IHDR", struct.pack(">IIBBBBB", width, height, 8, 2, 0, 0, 0))
    png += chunk(b"IDAT", zlib.compress(bytes(raw), 9))
    png += chunk(b"IEND", b"")
    with open(path, "wb") as f:
        f.write(png)


def image_size():
    rows = (len(TILES) + COLUMNS - 1) // COLUMNS
    return COLUMNS * TILE, rows * TILE


def write_picture(path):
    width, height = image_size()
    pixels = [(0, 0, 0)] * (width * height)
    for i, (_, label, colour) in enumerate(TILES):
        _draw_tile(pixels, width, (i % COLUMNS) * TILE, (i // COLUMNS) * TILE, label, colour)
    write_png(path, width, height, pixels)


def tileset_text(picture_name):
    width, height = image_size()
    out = ['<?xml version="1.0" encoding="UTF-8"?>',
           '<tileset version="1.10" name="pebblix" tilewidth="%d" tileheight="%d" tilecount="%d" columns="%d">'
           % (TILE, TILE, len(TILES), COLUMNS),
           ' <image source="%s" width="%d" height="%d"/>' % (picture_name, width, height)]
    for i, name in enumerate(TYPE_NAMES):
        out.append(' <tile id="%d">' % i)
        out.append('  <properties>')
        out.append('   <property name="Type" value="%s"/>' % name)
        out.append('  </properties>')
        out.append(' </tile>')
    out.append('</tileset>')
    return "\n".join(out) + "\n"
