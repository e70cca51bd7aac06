#!/usr/bin/env python3
"""Draws assets/art/map/MapBGDetail.svg, the features laid over the travel map's ground
texture (MapBG in assets/art/textures.json): dry river beds, rock outcrops with their
gravel, clay pans with cracks, scrub and the trace of an old road. Everything wraps at the
tile's edges, since the map lays the ground two by two. Plain shapes only, no filters, so
it draws within the art budget. Usage: tools/travel_ground_art.py  (rewrites the file)"""
import math
import os
import random

W, H = 1402, 1108
OUT = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "assets", "art", "map", "MapBGDetail.svg")
rng = random.Random(7)


def f(v):
    return ("%.1f" % v).rstrip("0").rstrip(".")


def copies(x, y, r):
    """The offsets at which something at (x, y) of radius r must also be drawn to wrap."""
    xs = [0] + ([W] if x - r < 0 else []) + ([-W] if x + r > W else [])
    ys = [0] + ([H] if y - r < 0 else []) + ([-H] if y + r > H else [])
    return [(dx, dy) for dx in xs for dy in ys]


def blob(cx, cy, r, jag, points=9):
    pts = []
    for k in range(points):
        a = 2 * math.pi * k / points + rng.uniform(-0.25, 0.25)
        rr = r * rng.uniform(1 - jag, 1 + jag * 0.5)
        pts.append((cx + rr * math.cos(a), cy + rr * math.sin(a) * 0.8))
    return pts


def poly(pts, dx=0, dy=0):
    return "M" + " L".join(f"{f(x + dx)},{f(y + dy)}" for x, y in pts) + " Z"


def dots(points):
    """Many specks as one path of small diamonds: one shape for the renderer, and at a pixel
    or two a diamond reads as a dot at a fraction of an arc's cost."""
    out = []
    for x, y, r in points:
        for dx, dy in copies(x, y, r):
            out.append(f"M{f(x + dx - r)},{f(y + dy)}l{f(r)},{f(-r)} {f(r)},{f(r)} {f(-r)},{f(r)}z")
    return "".join(out)


def periodic_curve(base, amps, along_x=True, steps=90):
    """A meander across the whole tile that leaves it where it entered: sines whose periods
    divide the tile."""
    length = W if along_x else H
    phases = [rng.uniform(0, 2 * math.pi) for _ in amps]
    pts = []
    for k in range(steps + 1):
        t = length * k / steps
        off = sum(a * math.sin(2 * math.pi * n * t / length + p) for (n, a), p in zip(amps, phases))
        pts.append((t, base + off) if along_x else (base + off, t))
    return pts


def band_path(pts, width, dx=0, dy=0):
    """A band of `width` along the curve, as a filled outline: librsvg fills it quicker than
    it strokes the curve."""
    left, right = [], []
    for k, (x, y) in enumerate(pts):
        (ax, ay), (bx, by) = pts[max(k - 1, 0)], pts[min(k + 1, len(pts) - 1)]
        length = math.hypot(bx - ax, by - ay)
        nx, ny = -(by - ay) / length * width / 2, (bx - ax) / length * width / 2
        left.append((x + nx, y + ny))
        right.append((x - nx, y - ny))
    return poly(left + right[::-1], dx, dy)


body = []

# Dry river beds: a broad shaded trough, its banks, a pale bed of silt, scrub on its banks.
wadis = [periodic_curve(300, [(1, 60), (2, 34), (5, 12), (9, 5)]),
         periodic_curve(880, [(1, 45), (3, 30), (6, 10), (11, 4)], along_x=False)]
scrub = []
layers = {(30, "#4F3520", 0.15): [], (12, "#E8D3A4", 0.26): []}
for pts in wadis:
    along_x = pts[0][0] == 0
    # Only what crosses the edge it runs along needs a copy on the far side.
    lo, hi = min(p[1 if along_x else 0] for p in pts) - 40, max(p[1 if along_x else 0] for p in pts) + 40
    side = H if along_x else W
    shifts = [(0, 0)] + [(0, d) if along_x else (d, 0) for d in (side, -side) if lo < 0 < hi + d or lo + d < side < hi]
    for (width, _, _), d in layers.items():
        d += [band_path(pts, width, dx, dy) for dx, dy in shifts]
    for x, y in pts:
        d = rng.choice([-1, 1]) * rng.uniform(7, 16)
        scrub.append((x + (0 if along_x else d) + rng.uniform(-4, 4), y + (d if along_x else 0) + rng.uniform(-4, 4),
                      rng.uniform(1.2, 2.4)))
for (width, colour, opacity), d in layers.items():
    body.append(f'<path d="{"".join(d)}" fill="{colour}" fill-opacity="{opacity}"/>')

# Clay pans: pale flats, paler inside, with a net of cracks.
pans = [(1090, 180, 95, 55), (250, 760, 120, 70), (720, 540, 60, 38)]
flats, cores, cracks = [], [], []


def ellipse(cx, cy, rx, ry):
    return f"M{f(cx - rx)},{f(cy)} a{f(rx)},{f(ry)} 0 1 0 {f(2 * rx)},0 a{f(rx)},{f(ry)} 0 1 0 {f(-2 * rx)},0z"


for cx, cy, rx, ry in pans:
    for dx, dy in copies(cx, cy, rx):
        flats.append(ellipse(cx + dx, cy + dy, rx, ry))
        cores.append(ellipse(cx + dx - rx * 0.08, cy + dy - ry * 0.06, rx * 0.62, ry * 0.6))
    for _ in range(int(rx * ry / 260)):
        a, r = rng.uniform(0, 2 * math.pi), math.sqrt(rng.uniform(0, 1)) * 0.8
        x, y = cx + rx * r * math.cos(a), cy + ry * r * math.sin(a)
        seg = [(x, y)]
        for _ in range(3):
            b = rng.uniform(0, 2 * math.pi)
            x, y = x + 9 * math.cos(b), y + 9 * math.sin(b)
            seg.append((x, y))
        cracks += ["M" + " L".join(f"{f(x + dx)},{f(y + dy)}" for x, y in seg) for dx, dy in copies(cx, cy, rx)]
body.append(f'<path d="{"".join(flats)}" fill="#EADBB6" fill-opacity="0.16"/>')
body.append(f'<path d="{"".join(cores)}" fill="#F0E4C6" fill-opacity="0.16"/>')
body.append(f'<path d="{"".join(cracks)}" fill="none" stroke="#6B5238" stroke-opacity="0.35" stroke-width="0.8"/>')

# The trace of an old road: its line leaves the tile where it came in, both ways.
road = [(0, 960), (W, 960 + H)]
segments = []
for dy in (0, -H):
    segments.append(f"M{f(road[0][0])},{f(road[0][1] + dy)} L{f(road[1][0])},{f(road[1][1] + dy)}")
d = "".join(segments)
body.append(f'<path d="{d}" fill="none" stroke="#4A3A2C" stroke-opacity="0.16" stroke-width="7" '
            f'stroke-dasharray="120 14 60 30 200 22 90 40"/>')

# Rock outcrops: a cast shadow, the rock, its sunlit top; gravel strewn round them.
outcrops = [(180, 120), (560, 90), (980, 420), (1290, 620), (420, 430), (90, 980), (640, 900), (1180, 980),
            (860, 250), (1360, 300)]
shadow, rock, top, gravel = [], [], [], []
for k, (ox, oy) in enumerate(outcrops):
    big = k % 3 == 0
    for _ in range(rng.randint(3, 7) + (4 if big else 0)):
        spread = 60 if big else 34
        cx, cy = ox + rng.uniform(-spread, spread), oy + rng.uniform(-spread * 0.7, spread * 0.7)
        r = rng.uniform(10, 34) if big else rng.uniform(4, 17)
        pts = blob(cx, cy, r, 0.35)
        for dx, dy in copies(cx, cy, r + 4):
            shadow.append(poly(pts, dx + r * 0.35 + 1.5, dy + r * 0.35 + 1.5))
            rock.append(poly(pts, dx, dy))
            top.append(poly([(cx + (x - cx) * 0.62 - r * 0.18, cy + (y - cy) * 0.62 - r * 0.2) for x, y in pts],
                            dx, dy))
    for _ in range(30):
        a, r = rng.uniform(0, 2 * math.pi), rng.uniform(20, 80)
        gravel.append((ox + r * math.cos(a) * 1.3, oy + r * math.sin(a), rng.uniform(0.6, 1.6)))
body.append(f'<path d="{dots(gravel)}" fill="#4A3020" fill-opacity="0.35"/>')
body.append(f'<path d="{"".join(shadow)}" fill="#2A1A0E" fill-opacity="0.28"/>')
body.append(f'<path d="{"".join(rock)}" fill="#6A4A2E" fill-opacity="0.9"/>')
body.append(f'<path d="{"".join(top)}" fill="#9C7A50" fill-opacity="0.75"/>')

# Scrub: dry bushes, dark tufts.
for _ in range(60):
    x, y = rng.uniform(0, W), rng.uniform(0, H)
    scrub.append((x, y, rng.uniform(1, 2)))
body.append(f'<path d="{dots(scrub)}" fill="#4E5432" fill-opacity="0.75"/>')

svg = (f'<svg xmlns="http://www.w3.org/2000/svg" width="{W}" height="{H}" viewBox="0 0 {W} {H}">\n'
       + "\n".join(body) + "\n</svg>\n")
with open(OUT, "w") as out:
    out.write(svg)
