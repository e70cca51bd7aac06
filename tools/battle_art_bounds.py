#!/usr/bin/env python3
"""Writes the frame boxes of the battle's painted atlases into content/animation/boundaries.json:
"Obstacle" and "ObstacleShadow" (one frame per obstacle type, around the projected centre of
its anchor square, tall enough for its elevation and wide enough for its shadow), "Transport"
and "TransportShadow" (each unit's whole battle picture, imageWidth x imageHeight, in four
directions; 58 frames for animals, 1 for carts and cars) and "UnderGrid" (the ground decals,
centred on their point). The painters in IsoEngine/battle/art/ draw into these boxes.
Usage: tools/battle_art_bounds.py"""
import json
import math
import os

ROOT = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..")
X_REL = math.sin(math.radians(45))
Y_REL = math.cos(math.radians(45)) * 0.574
Z_REL = 0.9
SQ = 32
# The tallest the painters make a thing of each elevation, in map pixels.
HEIGHT = {1: 20, 2: 50, 3: 100}
DECAL_TYPES = 10


def obstacle_box(row):
    segs = row.get("segments") or []
    if segs:
        # the outline in squares from the anchor square's corner
        xs = [p[0] * SQ for p in segs]
        ys = [p[1] * SQ for p in segs]
    else:
        xs = [f["x"] * SQ for f in row["fillSquares"]] + [f["x"] * SQ + SQ for f in row["fillSquares"]] + [0, SQ]
        ys = [f["y"] * SQ for f in row["fillSquares"]] + [f["y"] * SQ + SQ for f in row["fillSquares"]] + [0, SQ]
    el = row["elevation"]
    grow = 12 if el <= 1 else 0
    x0, x1, y0, y1 = min(xs) - SQ / 2 - grow, max(xs) - SQ / 2 + grow, min(ys) - SQ / 2 - grow, max(ys) - SQ / 2 + grow
    corners = [(x, y) for x in (x0, x1) for y in (y0, y1)]
    sx = [X_REL * (x - y) for x, y in corners]
    sy = [Y_REL * (x + y) for x, y in corners]
    h = HEIGHT[3 if el > 2 else 2 if el > 1 else 1]
    left, right = min(sx) - 3, max(sx) + 0.53 * h + 3
    top, bottom = min(sy) - Z_REL * h * 1.05 - 3, max(sy) + 0.14 * h + 3
    return [math.floor(left), math.floor(top), math.ceil(right) - math.floor(left), math.ceil(bottom) - math.floor(top)]


def main():
    path = os.path.join(ROOT, "content", "animation", "boundaries.json")
    data = json.load(open(path))
    obstacles = json.load(open(os.path.join(ROOT, "content", "battle", "obstacles.json")))["rows"]
    transport = json.load(open(os.path.join(ROOT, "content", "catalogue", "transport_types.json")))["rows"]
    ob = {}
    for key, row in obstacles.items():
        if key == "//":
            continue
        ob[key] = {"0": [obstacle_box(row)]}
    tr = {}
    for key, row in transport.items():
        if key == "//":
            continue
        frames = 58 if row["category"] == 1 else 1
        box = [0, 0, row["imageWidth"], row["imageHeight"]]
        tr[key] = {str(d): [box] * frames for d in range(4)}
    def box(b):
        return "[%s]" % ", ".join(str(v) for v in b)

    def atlas(name, types, frames, bounds):
        lines = ['    "%s": {"types": %d, "frames": %d, "box": [0, 0, 0, 0], "bounds": {' % (name, types, frames)]
        rows = []
        for key in sorted(bounds, key=int):
            dirs = ", ".join('"%s": [%s]' % (d, ", ".join(box(b) for b in bl)) for d, bl in bounds[key].items())
            rows.append('      "%s": {%s}' % (key, dirs))
        lines.append(",\n".join(rows))
        lines.append("    }},")
        return "\n".join(lines)

    block = "\n".join([
        atlas("Obstacle", max(int(k) for k in ob), 1, ob),
        atlas("ObstacleShadow", max(int(k) for k in ob), 1, ob),
        atlas("Transport", max(int(k) for k in tr), 58, tr),
        atlas("TransportShadow", max(int(k) for k in tr), 58, tr),
        '    "UnderGrid": {"types": %d, "frames": 1, "box": [-40, -24, 80, 48]},' % DECAL_TYPES,
    ])
    text = open(path).read()
    # the painted atlases lead the list, replaced whole on a rerun
    begin = text.index('"atlases": {') + len('"atlases": {')
    end = text.index('    "Head"', begin)
    text = text[:begin] + "\n" + block + "\n" + text[end:]
    open(path, "w").write(text)


main()
