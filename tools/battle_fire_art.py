#!/usr/bin/env python3
"""Draws the battle's fire art into assets/art/battle/fire/: the rocket in flight and its
ground shadow (Rocket.svg, RocketShadow.svg: 16 tiles of 15 x 15 stacked downward, tile n
the rocket flying at field angle pi - n pi / 8, seen through the battle's isometric
projection) and the 12 frames of the smoke a shot kicks up where it strikes an obstacle
(SpriteShotSmoke0_0_1.svg .. _12.svg, 40 x 60: the ground point under the strike at (20, 60),
the strike itself at a figure's chest height, (20, 26); a burst of grit and ochre dust that
rises, greys and thins away). Usage: tools/battle_fire_art.py"""
import math
import os
import random

OUT = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "assets", "art", "battle", "fire")
TILE = 15
# The battle view: 45 degrees of turn, the vertical squashed to 0.574.
X_REL = math.sin(math.radians(45))
Y_REL = math.cos(math.radians(45)) * 0.574

SAND, OCHRE, RUST, LEATHER, INK = "#D8B57A", "#B9843F", "#8C4A2B", "#5A3621", "#1E1610"


def screen(dx, dy):
    return X_REL * (dx - dy), Y_REL * (dx + dy)


def rocket_tile(n, shadow):
    """One tile: the rocket's parts along its projected axis, nose forward."""
    theta = math.pi - n * math.pi / 8
    ux, uy = screen(math.sin(theta), math.cos(theta))  # screen step of one map pixel forward
    px, py = screen(math.cos(theta), -math.sin(theta))  # one map pixel to the side
    cx, cy = TILE / 2, TILE / 2 + TILE * n

    def at(along, side):
        return cx + ux * along + px * side, cy + uy * along + py * side

    def poly(points, fill, extra=""):
        pts = " ".join("%.2f,%.2f" % at(a, s) for a, s in points)
        return '<polygon points="%s" fill="%s"%s/>' % (pts, fill, extra)

    # in map pixels; a map pixel is at most one screen pixel, so the rocket fits its tile
    half = 1.5  # the tube's half-width
    body = [(-5.5, -half), (3.5, -half), (3.5, half), (-5.5, half)]
    nose = [(3.5, -half), (6.8, 0), (3.5, half)]
    fins = [(-5.5, -half), (-6.8, -3.4), (-3.5, -half), (-3.5, half), (-6.8, 3.4), (-5.5, half)]
    if shadow:
        fill = ' fill-opacity="0.5"'
        return "".join(poly(p, "#000000", fill) for p in (fins, body, nose))
    parts = [
        poly(fins, LEATHER),
        poly(body, "#6B6350", ' stroke="%s" stroke-width="0.5"' % INK),
        poly([(-1.5, -half), (0, -half), (0, half), (-1.5, half)], OCHRE),
        poly(nose, RUST, ' stroke="%s" stroke-width="0.4"' % INK),
    ]
    # the light falls from the top left: a thin highlight on the upper side of the tube
    hx1, hy1 = at(-5, -half * 0.5)
    hx2, hy2 = at(3.2, -half * 0.5)
    parts.append('<line x1="%.2f" y1="%.2f" x2="%.2f" y2="%.2f" stroke="%s" stroke-width="0.5" '
                 'stroke-opacity="0.7"/>' % (hx1, hy1, hx2, hy2, SAND))
    return "".join(parts)


def rocket_sheet(shadow):
    tiles = "".join(rocket_tile(n, shadow) for n in range(16))
    return ('<svg xmlns="http://www.w3.org/2000/svg" width="%d" height="%d" viewBox="0 0 %d %d">%s</svg>\n'
            % (TILE, TILE * 16, TILE, TILE * 16, tiles))


def mix(a, b, t):
    ca = [int(a[i:i + 2], 16) for i in (1, 3, 5)]
    cb = [int(b[i:i + 2], 16) for i in (1, 3, 5)]
    return "#%02X%02X%02X" % tuple(int(round(x + (y - x) * t)) for x, y in zip(ca, cb))


def smoke_frame(frame):
    """Frame 1 to 12: grit flies out fast and falls, the dust cloud swells, rises and fades."""
    t = (frame - 1) / 11
    rng = random.Random(65)
    W, H, hx, hy = 40, 60, 20, 26
    out = ['<svg xmlns="http://www.w3.org/2000/svg" width="%d" height="%d" viewBox="0 0 %d %d">' % (W, H, W, H)]
    out.append('<defs><radialGradient id="puff"><stop offset="0" stop-color="#FFFFFF" stop-opacity="1"/>'
               '<stop offset="1" stop-color="#FFFFFF" stop-opacity="0"/></radialGradient></defs>')
    colour = mix(mix(OCHRE, RUST, 0.35), "#8A847A", min(1, t * 1.2))
    fade = 0.2 + 0.8 * (1 - t) ** 1.4
    for k in range(7):
        ang = rng.uniform(-math.pi * 0.85, -math.pi * 0.15)
        reach = rng.uniform(4, 10)
        rise = 4 + 14 * t + rng.uniform(-2, 2)
        x = hx + math.cos(ang) * reach * (0.4 + t)
        y = hy - rise * (0.5 + 0.5 * math.sin(-ang)) + 3
        r = (3.5 + rng.uniform(0, 2)) * (0.8 + 1.3 * t)
        op = 0.75 * fade * rng.uniform(0.7, 1)
        out.append('<g opacity="%.3f"><circle cx="%.2f" cy="%.2f" r="%.2f" fill="%s"/>'
                   '<circle cx="%.2f" cy="%.2f" r="%.2f" fill="url(#puff)" fill-opacity="0.25"/></g>'
                   % (op, x, y, r, colour, x - r * 0.3, y - r * 0.3, r * 0.6))
    # grit: dark specks thrown up and falling back, gone by the middle of the play
    if frame <= 7:
        g = (frame - 1) / 6
        for k in range(9):
            ang = rng.uniform(-math.pi * 0.95, -math.pi * 0.05)
            speed = rng.uniform(6, 14)
            x = hx + math.cos(ang) * speed * g * 1.2
            y = hy + math.sin(ang) * speed * g * 1.4 + 9 * g * g
            out.append('<rect x="%.2f" y="%.2f" width="1.8" height="1.8" fill="%s" opacity="%.2f"/>'
                       % (x, y, mix(LEATHER, INK, rng.random()), 1 - g * 0.8))
    out.append("</svg>\n")
    return "".join(out)


def main():
    os.makedirs(OUT, exist_ok=True)
    with open(os.path.join(OUT, "Rocket.svg"), "w") as f:
        f.write(rocket_sheet(False))
    with open(os.path.join(OUT, "RocketShadow.svg"), "w") as f:
        f.write(rocket_sheet(True))
    for frame in range(1, 13):
        with open(os.path.join(OUT, "SpriteShotSmoke0_0_%d.svg" % frame), "w") as f:
            f.write(smoke_frame(frame))


if __name__ == "__main__":
    main()
