#!/usr/bin/env python3
"""Draws the battle's area weapon art into assets/art/battle/area/, all in one style: ochre
and rust fire, grey-brown smoke and dust, no white glare.
- SpriteGrenade0_0_1..16.svg, 10 x 10: the grenade in flight, one turn of its spin.
- SpriteExplosion0_0_1..24.svg, 300 x 250: a blast, its centre on the ground at (150, 200);
  a flash of ochre fire that balloons into a rust-edged fireball and rolls up as smoke.
- SpriteFlamethrowerFlame0_0_1..46.svg, 100 x 100: one flame of a burst, its point at (50, 90);
  it swells, burns and thins to smoke over its life.
- SpriteBodyBurn0_0_1..40.svg, 100 x 100: flames licking over a burning person, the ground
  point at (50, 70) as in the figure box; a loop.
Usage: tools/battle_area_art.py"""
import math
import os
import random

OUT = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "assets", "art", "battle", "area")

SAND, OCHRE, AMBER, RUST, EMBER, LEATHER, INK = ("#D8B57A", "#B9843F", "#C98A2E", "#8C4A2B", "#6E2E1A",
                                                 "#5A3621", "#1E1610")
SMOKE, ASH = "#6B5F52", "#4A4038"


def mix(a, b, t):
    t = max(0.0, min(1.0, t))
    ca = [int(a[i:i + 2], 16) for i in (1, 3, 5)]
    cb = [int(b[i:i + 2], 16) for i in (1, 3, 5)]
    return "#%02X%02X%02X" % tuple(int(round(x + (y - x) * t)) for x, y in zip(ca, cb))


def svg(w, h, body):
    return ('<svg xmlns="http://www.w3.org/2000/svg" width="%d" height="%d" viewBox="0 0 %d %d">%s</svg>\n'
            % (w, h, w, h, body))


def blob(cx, cy, r, fill, opacity, rng, lobes=9, squash=1.0):
    """A ragged round puff: a closed curve through jittered points round the centre."""
    pts = []
    for i in range(lobes):
        a = 2 * math.pi * i / lobes
        rr = r * (0.78 + 0.3 * rng.random())
        pts.append((cx + rr * math.cos(a), cy + rr * math.sin(a) * squash))
    d = "M %.2f %.2f " % ((pts[0][0] + pts[-1][0]) / 2, (pts[0][1] + pts[-1][1]) / 2)
    for i in range(lobes):
        p, q = pts[i], pts[(i + 1) % lobes]
        d += "Q %.2f %.2f %.2f %.2f " % (p[0], p[1], (p[0] + q[0]) / 2, (p[1] + q[1]) / 2)
    return '<path d="%sZ" fill="%s" fill-opacity="%.3f"/>' % (d, fill, opacity)


def tongue(x, y, w, h, fill, opacity, lean):
    """A flame tongue: a leaf shape rising from (x, y), h tall, leaning sideways by lean."""
    return ('<path d="M %.2f %.2f Q %.2f %.2f %.2f %.2f Q %.2f %.2f %.2f %.2f Z" fill="%s" fill-opacity="%.3f"/>'
            % (x - w / 2, y, x - w / 2 + lean * 0.3, y - h * 0.6, x + lean, y - h,
               x + w / 2 + lean * 0.3, y - h * 0.6, x + w / 2, y, fill, opacity))


def grenade_frame(frame):
    a = 2 * math.pi * (frame - 1) / 16
    body = '<ellipse cx="5" cy="5.3" rx="3.3" ry="3.9" fill="#5C5A3E" stroke="%s" stroke-width="0.6" ' \
           'transform="rotate(%.1f 5 5)"/>' % (INK, math.degrees(a))
    lx, ly = 5 + 3.4 * math.sin(a), 5 - 3.4 * math.cos(a)
    lever = '<line x1="5" y1="5" x2="%.2f" y2="%.2f" stroke="%s" stroke-width="1.1"/>' % (lx, ly, OCHRE)
    band = '<circle cx="%.2f" cy="%.2f" r="0.9" fill="%s"/>' % (5 - 1.2 * math.sin(a), 5 + 1.2 * math.cos(a), SAND)
    return svg(10, 10, body + band + lever)


def explosion_frame(frame):
    rng = random.Random(700 + frame)
    t = (frame - 1) / 23.0
    parts = []
    cx, cy = 150, 200
    # dust thrown out along the ground
    dust_r = 30 + 110 * math.sqrt(t)
    parts.append(blob(cx, cy - 4, dust_r, mix(SAND, SMOKE, t), 0.55 * (1 - t) + 0.1, rng, 13, 0.32))
    # the fireball rising and turning to smoke
    rise = 150 * t
    fire_r = 28 + 78 * math.sqrt(t)
    heat = max(0.0, 1 - t * 1.3)
    for k in range(7):
        ox = rng.uniform(-0.5, 0.5) * fire_r
        oy = -rise * rng.uniform(0.5, 1.0) - rng.uniform(0, 0.4) * fire_r
        r = fire_r * rng.uniform(0.45, 0.8)
        parts.append(blob(cx + ox, cy - 20 + oy, r, mix(ASH, SMOKE, rng.random()), 0.7 * (1 - t * 0.8), rng))
    if heat > 0:
        parts.append(blob(cx, cy - 25 - rise * 0.5, fire_r * 0.95, mix(RUST, EMBER, 1 - heat), 0.9 * heat, rng))
        parts.append(blob(cx, cy - 28 - rise * 0.5, fire_r * 0.7, mix(AMBER, RUST, 1 - heat), 0.95 * heat, rng))
        parts.append(blob(cx, cy - 30 - rise * 0.5, fire_r * 0.4, mix(OCHRE, AMBER, 1 - heat), heat, rng))
    # stones and grit flung out early on
    if t < 0.5:
        for _ in range(14):
            a = rng.uniform(math.pi, 2 * math.pi)
            d = (20 + 160 * t) * rng.uniform(0.6, 1.0)
            parts.append('<circle cx="%.1f" cy="%.1f" r="%.1f" fill="%s" fill-opacity="%.2f"/>'
                         % (cx + d * math.cos(a), cy - 20 + d * math.sin(a) * 0.8, rng.uniform(1, 2.4), LEATHER,
                            1 - 2 * t))
    return svg(300, 250, "".join(parts))


def flame_frame(frame):
    rng = random.Random(900 + frame)
    t = (frame - 1) / 45.0
    parts = []
    x, y = 50, 90
    size = 10 + 26 * math.sin(math.pi * min(1.0, t * 1.4)) if t < 0.72 else 10 + 26 * (1 - t) * 2.2
    burning = max(0.0, 1 - t * 1.25)
    # smoke gathers above it as it dies
    for k in range(3):
        parts.append(blob(x + rng.uniform(-8, 8), y - size * 1.2 - k * 9 - 20 * t, size * 0.5 + 6 * t,
                          SMOKE, 0.15 + 0.4 * t * (1 - t * 0.6), rng))
    if burning > 0:
        parts.append(blob(x, y - size * 0.45, size * 0.75, RUST, 0.8 * burning, rng, 8, 0.8))
        for k in range(4):
            parts.append(tongue(x + rng.uniform(-0.4, 0.4) * size, y - size * 0.2, size * 0.55,
                                size * rng.uniform(1.0, 1.7), mix(AMBER, RUST, rng.random() * 0.5), 0.85 * burning,
                                rng.uniform(-6, 6)))
        parts.append(blob(x, y - size * 0.4, size * 0.35, OCHRE, 0.9 * burning, rng, 7, 0.8))
    return svg(100, 100, "".join(parts))


def body_burn_frame(frame):
    # a loop: the tongues flicker on phases that come round after 40 frames
    rng = random.Random(1100)
    parts = []
    for k in range(9):
        base_x = 50 + rng.uniform(-11, 11)
        base_y = 70 - rng.uniform(4, 46)
        phase = rng.uniform(0, 2 * math.pi)
        speed = rng.choice([1, 2, 3])
        s = 0.5 + 0.5 * math.sin(2 * math.pi * speed * frame / 40 + phase)
        h = 10 + 12 * s
        lean = 4 * math.sin(2 * math.pi * frame / 40 + phase)
        parts.append(tongue(base_x, base_y, 7 + 3 * s, h, mix(RUST, AMBER, s), 0.55 + 0.3 * s, lean))
        parts.append(tongue(base_x, base_y, 3 + 2 * s, h * 0.6, OCHRE, 0.5 + 0.4 * s, lean * 0.6))
    smoke_y = 18 - 6 * math.sin(2 * math.pi * frame / 40)
    parts.insert(0, blob(50, smoke_y, 13, SMOKE, 0.35, random.Random(1200 + frame % 40), 9, 0.8))
    return svg(100, 100, "".join(parts))


def main():
    os.makedirs(OUT, exist_ok=True)
    sheets = [("Grenade", 16, grenade_frame), ("Explosion", 24, explosion_frame),
              ("FlamethrowerFlame", 46, flame_frame), ("BodyBurn", 40, body_burn_frame)]
    for atlas, frames, draw in sheets:
        for frame in range(1, frames + 1):
            with open(os.path.join(OUT, "Sprite%s0_0_%d.svg" % (atlas, frame)), "w") as f:
                f.write(draw(frame))


if __name__ == "__main__":
    main()
