#!/usr/bin/env python3
"""Writes the town pictures of the town map, assets/art/towns/town0.svg .. town82.svg.

Each picture is 620 x 360, the page's town map, and serves as a stencil: only its alpha
counts, so it is drawn in one flat colour. A town is a silhouette of its own, seeded by its
number: a ground line, a wall with gates in some, and the buildings of its kind (flat-roofed
blocks, domes, towers, tents, cisterns, palms), so that no two towns share an outline.

    tools/town_pictures.py [--out assets/art/towns] [--count 83]

The output is committed; run it again only to change the look.
"""
import argparse
import math
import os
import random

WIDTH, HEIGHT = 620, 360
INK = "#1E1610"


def fmt(v):
    return ("%.1f" % v).rstrip("0").rstrip(".")


def rect(x, y, w, h):
    return '<rect x="%s" y="%s" width="%s" height="%s"/>' % (fmt(x), fmt(y), fmt(w), fmt(h))


def poly(points):
    return '<polygon points="%s"/>' % " ".join("%s,%s" % (fmt(x), fmt(y)) for x, y in points)


def block(rng, x, base, w, h):
    shapes = [rect(x, base - h, w, h)]
    # A parapet of small steps along the flat roof.
    if rng.random() < 0.5:
        step = rng.choice([6, 8, 10])
        for sx in range(int(x), int(x + w - step), step * 2):
            shapes.append(rect(sx, base - h - 4, step, 4))
    return shapes


def dome(rng, x, base, w, h):
    r = w / 2
    shapes = [rect(x, base - h, w, h)]
    shapes.append('<path d="M%s %s A%s %s 0 0 1 %s %s Z"/>' % (
        fmt(x), fmt(base - h), fmt(r), fmt(r * rng.uniform(0.8, 1.3)), fmt(x + w), fmt(base - h)))
    return shapes


def tower(rng, x, base, w, h):
    shapes = [rect(x, base - h, w, h)]
    if rng.random() < 0.6:
        shapes.append(poly([(x - 3, base - h), (x + w / 2, base - h - w * 1.2), (x + w + 3, base - h)]))
    else:
        shapes.append(rect(x - 3, base - h - 6, w + 6, 6))
    return shapes


def tent(rng, x, base, w, h):
    peak = x + w * rng.uniform(0.35, 0.65)
    return [poly([(x, base), (peak, base - h), (x + w, base)]), rect(peak - 1, base - h - 8, 2, 8)]


def cistern(rng, x, base, w, h):
    return [rect(x, base - h, w, h), '<ellipse cx="%s" cy="%s" rx="%s" ry="%s"/>' % (
        fmt(x + w / 2), fmt(base - h), fmt(w / 2), fmt(h * 0.15))]


def palm(rng, x, base, w, h):
    shapes = [poly([(x - 2, base), (x + 2, base), (x + 4, base - h), (x, base - h)])]
    cx, cy = x + 2, base - h
    for i in range(6):
        a = math.pi * (0.1 + 0.16 * i) + rng.uniform(-0.1, 0.1)
        length = rng.uniform(18, 28)
        tip = (cx - math.cos(a) * length, cy - math.sin(a) * length * 0.5 + length * 0.3)
        shapes.append(poly([(cx, cy - 2), tip, (cx, cy + 2)]))
    return shapes


KINDS = {"block": block, "dome": dome, "tower": tower, "tent": tent, "cistern": cistern, "palm": palm}


def town(number):
    rng = random.Random(7919 * number + 17)
    weights = {
        "block": rng.uniform(1, 5), "dome": rng.uniform(0, 3), "tower": rng.uniform(0, 2),
        "tent": rng.uniform(0, 4), "cistern": rng.uniform(0, 1.5), "palm": rng.uniform(0, 2.5),
    }
    names = list(weights)
    base = rng.uniform(300, 335)
    shapes = []
    # The ground: a low, uneven band across the whole picture.
    ground = [(0, HEIGHT), (0, base)]
    for gx in range(0, WIDTH + 40, 40):
        ground.append((min(gx, WIDTH), base + rng.uniform(-4, 4)))
    ground.append((WIDTH, HEIGHT))
    shapes.append(poly(ground))
    # Two or three rows of buildings, the back ones taller and set higher.
    rows = rng.choice([2, 3, 3])
    for row in range(rows):
        row_base = base - (rows - 1 - row) * rng.uniform(40, 70)
        scale = 1.3 - 0.25 * row
        x = rng.uniform(-20, 30)
        while x < WIDTH - 10:
            kind = rng.choices(names, [weights[n] for n in names])[0]
            w = rng.uniform(24, 70) * (0.5 if kind == "palm" else 1)
            h = rng.uniform(25, 90) * scale
            if kind == "tower":
                w, h = w * 0.45, h * 1.6
            if kind == "tent":
                h *= 0.6
            if row < rows - 1 and kind in ("tent", "palm"):
                kind = "block"  # the back rows stand on the town, not on the sand
            if rng.random() < 0.85:
                shapes.extend(KINDS[kind](rng, x, row_base, w, h))
                # Down to the ground, so no building floats over the one in front.
                shapes.append(rect(x + (w * 0.45 if kind == "palm" else 0), row_base,
                                   3 if kind == "palm" else w, base - row_base + 6))
            x += w + rng.uniform(-6, 20)
    # A wall along the front with gates cut into it as gaps.
    if rng.random() < 0.6:
        wall_h = rng.uniform(18, 34)
        x = 0
        while x < WIDTH:
            span = rng.uniform(80, 200)
            shapes.append(rect(x, base - wall_h, span, wall_h + 6))
            for bx in range(int(x), int(x + span - 8), 16):
                shapes.append(rect(bx, base - wall_h - 6, 8, 6))
            x += span + rng.uniform(20, 40)
    body = "\n".join(shapes)
    return ('<svg xmlns="http://www.w3.org/2000/svg" width="%d" height="%d" viewBox="0 0 %d %d">\n'
            '<!-- Town %d: a silhouette for the town map; only its alpha is used. -->\n'
            '<g fill="%s">\n%s\n</g>\n</svg>\n' % (WIDTH, HEIGHT, WIDTH, HEIGHT, number, INK, body))


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--out", default=os.path.join(os.path.dirname(__file__), "..", "assets", "art", "towns"))
    parser.add_argument("--count", type=int, default=83)
    args = parser.parse_args()
    os.makedirs(args.out, exist_ok=True)
    for n in range(args.count):
        with open(os.path.join(args.out, "town%d.svg" % n), "w") as f:
            f.write(town(n))


if __name__ == "__main__":
    main()
