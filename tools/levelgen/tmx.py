"""Reading and writing level maps (Tiled TMX text with the external tileset pebblix.tsx).

A level is a grid of cells, row 0 at the bottom. Every object of the group "Elements" is a tile object placed
on one cell: in the file its (x, y) is the tile's bottom-left corner with y counted from the top of the map,
so cell (row, col) is x = col * 120, y = (height - row) * 120. Row `height` (y = 0) holds the entry markers of
black pearls, row -1 (y = (height + 1) * 120) their collectors.
"""

import math
import xml.etree.ElementTree as ET
from xml.sax.saxutils import quoteattr

import tiles

TILESET_FILE = "pebblix.tsx"
PICTURE_FILE = "pebblix.png"
PROPERTY_ORDER = ("Target", "Element", "Step", "Score", "Props")


class Level:
    def __init__(self, width, height):
        self.width = width
        self.height = height
        self.cells = {}      # (row, col) -> list of [type, group], in file order
        self.outside = []    # (type, row, col) for rows -1 and height
        self.props = {}

    def add(self, row, col, kind, group=0):
        self.cells.setdefault((row, col), []).append([kind, group])

    def entries(self, row, col):
        return self.cells.get((row, col), [])

    def enabled(self, row, col):
        return (row, col) in self.cells


def write(level, path, tileset=TILESET_FILE):
    with open(path, "w", encoding="utf-8", newline="\n") as f:
        f.write(to_text(level, tileset))


# Kinds that cover a 2 x 2 block from their bottom-left cell; drawn that large in the editor.
BIG_KINDS = ("FireStack", "Dolphin")


def _object(oid, kind, row, col, height, group):
    x = col * tiles.TILE
    y = (height - row) * tiles.TILE
    size = tiles.TILE * (2 if kind in BIG_KINDS else 1)
    head = '  <object id="%d" gid="%d" x="%d" y="%d" width="%d" height="%d"' % (
        oid, tiles.GID[kind], x, y, size, size)
    if not group:
        return [head + "/>"]
    return [head + ">",
            "   <properties>",
            '    <property name="Group" type="int" value="%d"/>' % group,
            "   </properties>",
            "  </object>"]


def to_text(level, tileset=TILESET_FILE):
    objects = []
    oid = 1
    placed = [(kind, row, col, 0) for kind, row, col in level.outside if row == level.height]
    for row in range(level.height - 1, -1, -1):
        for col in range(level.width):
            for kind, group in level.entries(row, col):
                placed.append((kind, row, col, group))
    placed += [(kind, row, col, 0) for kind, row, col in level.outside if row != level.height]
    for kind, row, col, group in placed:
        objects += _object(oid, kind, row, col, level.height, group)
        oid += 1
    out = ['<?xml version="1.0" encoding="UTF-8"?>',
           '<map version="1.10" orientation="orthogonal" renderorder="right-down" width="%d" height="%d" '
           'tilewidth="%d" tileheight="%d" infinite="0" nextlayerid="2" nextobjectid="%d">'
           % (level.width, level.height, tiles.TILE, tiles.TILE, oid),
           " <properties>"]
    for name in PROPERTY_ORDER:
        if name in level.props:
            out.append('  <property name="%s" value=%s/>' % (name, quoteattr(str(level.props[name]))))
    out.append(" </properties>")
    out.append(' <tileset firstgid="1" source="%s"/>' % tileset)
    out.append(' <objectgroup id="1" name="Elements">')
    out += objects
    out.append(" </objectgroup>")
    out.append("</map>")
    return "\n".join(out) + "\n"


class MapError(Exception):
    pass


def _tileset_types(tileset_el, base_dir):
    """Type string by local tile id, from an embedded or external tileset."""
    source = tileset_el.get("source")
    if source:
        import os
        path = os.path.join(base_dir, source)
        if not os.path.exists(path):
            raise MapError("tileset %s not found" % source)
        tileset_el = ET.parse(path).getroot()
    types = {}
    for tile in tileset_el.findall("tile"):
        for prop in tile.findall("properties/property"):
            if prop.get("name") == "Type":
                types[int(tile.get("id"))] = prop.get("value")
    return types


def read(path):
    """Parses a level map; raises MapError (or an XML parse error) when it is not one."""
    import os
    root = ET.parse(path).getroot()
    if root.tag != "map":
        raise MapError("root element is not a map")
    width, height = int(root.get("width")), int(root.get("height"))
    tw, th = int(root.get("tilewidth")), int(root.get("tileheight"))
    level = Level(width, height)
    for prop in root.findall("properties/property"):
        level.props[prop.get("name")] = prop.get("value", "")
    gid_types = {}
    for ts in root.findall("tileset"):
        first = int(ts.get("firstgid"))
        for local, kind in _tileset_types(ts, os.path.dirname(path)).items():
            gid_types[first + local] = kind
    groups = [g for g in root.findall("objectgroup") if g.get("name") == "Elements"]
    if len(groups) != 1:
        raise MapError("expected one object group named Elements")
    for obj in groups[0].findall("object"):
        gid = int(obj.get("gid", "0")) & 0x1FFFFFFF
        if gid not in gid_types:
            raise MapError("object %s has a gid without a Type" % obj.get("id"))
        x, y = float(obj.get("x")), float(obj.get("y"))
        col_f, row_f = x / tw, (height * th - y) / th
        col, row = int(math.floor(col_f + 0.5)), int(math.floor(row_f + 0.5))
        if abs(col_f - col) > 1e-6 or abs(row_f - row) > 1e-6:
            raise MapError("object %s is not on a cell" % obj.get("id"))
        group = 0
        for prop in obj.findall("properties/property"):
            if prop.get("name") == "Group":
                group = int(prop.get("value"))
        kind = gid_types[gid]
        if 0 <= row < height and 0 <= col < width:
            level.add(row, col, kind, group)
        else:
            level.outside.append((kind, row, col))
    return level
