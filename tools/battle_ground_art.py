#!/usr/bin/env python3
"""Draws the battle's own library art into assets/art/battle/: Ground1Detail.svg, the grit and
small stones laid over the battle floor's texture (Ground1 in assets/art/textures.json; 450 x 260,
laid edge to edge, so each stone near an edge is drawn again across it and the tile meets
itself without a seam), and the six pointer clips of the battle (Cursor*.svg, their hot spots
in assets/art/library.json). Light from the top left. Seeded: a rerun gives the same files.
Usage: tools/battle_ground_art.py"""
import os
import random

OUT = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "assets", "art", "battle")
W, H = 450, 260
INK, PARCHMENT, RED, GREEN, SAND = "#1E1610", "#F1E2C0", "#C0392B", "#4E9A3C", "#D8B57A"


def stone(x, y, r, tone):
    """A small stone seen from above at the battle's tilt: shade down right, lit up left."""
    ry = r * 0.6
    return ('<ellipse cx="%.1f" cy="%.1f" rx="%.1f" ry="%.1f" fill="#3A2816" opacity="0.28"/>'
            '<ellipse cx="%.1f" cy="%.1f" rx="%.1f" ry="%.1f" fill="%s"/>'
            '<ellipse cx="%.1f" cy="%.1f" rx="%.1f" ry="%.1f" fill="#F4E6C8" opacity="0.45"/>') % (
        x + r * 0.45, y + ry * 0.5, r * 1.05, ry * 1.05, x, y, r, ry, tone, x - r * 0.3, y - ry * 0.35, r * 0.45, ry * 0.4)


def ground_detail():
    rng = random.Random(4107)
    shapes = []
    tones = ["#A89478", "#B69A74", "#8E7A62", "#C2A57C", "#9C8468"]

    def wrapped(x, y, reach, draw):
        for dx in (-W, 0, W):
            for dy in (-H, 0, H):
                if -reach <= x + dx <= W + reach and -reach <= y + dy <= H + reach:
                    shapes.append(draw(x + dx, y + dy))

    for _ in range(150):  # grit
        x, y, r = rng.uniform(0, W), rng.uniform(0, H), rng.uniform(0.6, 1.3)
        tone = rng.choice(tones)
        wrapped(x, y, 3, lambda X, Y, r=r, tone=tone: '<ellipse cx="%.1f" cy="%.1f" rx="%.1f" ry="%.1f" fill="%s" opacity="0.8"/>' % (X, Y, r, r * 0.6, tone))
    for _ in range(26):  # small stones
        x, y, r = rng.uniform(0, W), rng.uniform(0, H), rng.uniform(1.6, 3.4)
        tone = rng.choice(tones)
        wrapped(x, y, 6, lambda X, Y, r=r, tone=tone: stone(X, Y, r, tone))
    for _ in range(2):  # faint dry streaks the wind left
        x, y, l = rng.uniform(0, W), rng.uniform(0, H), rng.uniform(30, 70)
        wrapped(x, y, l, lambda X, Y, l=l: '<path d="M%.1f,%.1f q%.1f,%.1f %.1f,%.1f" stroke="#F0DDB4" stroke-width="1" fill="none" opacity="0.22"/>' % (X, Y, l / 2, -3, l, 2))
    return '<svg xmlns="http://www.w3.org/2000/svg" width="%d" height="%d" viewBox="0 0 %d %d">%s</svg>\n' % (W, H, W, H, "".join(shapes))


def svg(w, h, body):
    return '<svg xmlns="http://www.w3.org/2000/svg" width="%d" height="%d" viewBox="0 0 %d %d">%s</svg>\n' % (w, h, w, h, body)


CURSORS = {
    # a pointing hand in a leather glove, the fingertip at the hot spot
    "CursorHand": svg(32, 32,
        '<path d="M9,2.5 c1.6,0 2.6,1 2.6,2.6 v8.2 l1.1,-0.4 c1.3,-0.5 2.6,0.2 3,1.3 l0.3,0.8 0.7,-0.2 c1.3,-0.3 2.4,0.4 2.8,1.5 l0.2,0.6 0.6,-0.1 c1.4,-0.2 2.5,0.7 2.6,2 l0.4,4.2 c0.3,3.6 -2.3,6.5 -5.9,6.5 h-3.6 c-2.3,0 -4.3,-1.3 -5.3,-3.3 l-3.8,-7.4 c-0.6,-1.2 -0.1,-2.6 1.1,-3.1 c1.1,-0.5 2.3,-0.1 2.9,0.9 l0.7,1.1 V5.1 C6.4,3.5 7.4,2.5 9,2.5 z" fill="#B9843F" stroke="%s" stroke-width="1.4" stroke-linejoin="round"/>'
        '<path d="M8,5 v10" stroke="#F1E2C0" stroke-width="1.2" opacity="0.6" stroke-linecap="round"/>' % INK),
    # a sight ring with four ticks, dark with a light rim so it reads on sand and on figures
    "CursorTarget": svg(32, 32,
        '<circle cx="16" cy="16" r="10" fill="none" stroke="%s" stroke-width="3.4"/>'
        '<circle cx="16" cy="16" r="10" fill="none" stroke="%s" stroke-width="1.6"/>'
        '<path d="M16,1 v8 M16,23 v8 M1,16 h8 M23,16 h8" stroke="%s" stroke-width="3.2"/>'
        '<path d="M16,2 v6 M16,24 v6 M2,16 h6 M24,16 h6" stroke="%s" stroke-width="1.4"/>'
        '<circle cx="16" cy="16" r="1.6" fill="%s"/>' % (PARCHMENT, RED, PARCHMENT, RED, RED)),
    # two boot prints, one ahead of the other
    "CursorFeet": svg(32, 32,
        '<g fill="#5A3621" stroke="%s" stroke-width="1.2">'
        '<path d="M8,13 c0,-4 2,-7 4,-7 s3.4,3 3,7 c-0.3,3 -1,4.5 -1.2,6 h-4.6 C8.8,17.5 8,16 8,13 z"/>'
        '<rect x="9.2" y="20.5" width="4.8" height="4" rx="1.6"/>'
        '<path d="M17,17 c0,-4 2,-7 4,-7 s3.4,3 3,7 c-0.3,3 -1,4.5 -1.2,6 h-4.6 C17.8,21.5 17,20 17,17 z"/>'
        '<rect x="18.2" y="24.5" width="4.8" height="4" rx="1.6"/></g>'
        '<path d="M10,9 q1.5,-2 3,0 M19,13 q1.5,-2 3,0" stroke="%s" stroke-width="1" fill="none" opacity="0.7"/>' % (PARCHMENT, "#D8B57A")),
    # a barred ring: the thing under the pointer cannot be done
    "CursorUnavailable": svg(32, 32,
        '<circle cx="16" cy="16" r="11" fill="%s" fill-opacity="0.35" stroke="%s" stroke-width="5"/>'
        '<circle cx="16" cy="16" r="11" fill="none" stroke="%s" stroke-width="3"/>'
        '<path d="M8.2,8.2 L23.8,23.8" stroke="%s" stroke-width="5"/>'
        '<path d="M8.2,8.2 L23.8,23.8" stroke="%s" stroke-width="3"/>' % (PARCHMENT, INK, RED, INK, RED)),
    # a field dressing's cross
    "CursorHeal": svg(32, 32,
        '<path d="M12,4 h8 v8 h8 v8 h-8 v8 h-8 v-8 h-8 v-8 h8 z" fill="%s" stroke="%s" stroke-width="1.6" stroke-linejoin="round"/>'
        '<path d="M13.5,5.5 h5 v8 h8" stroke="#F1E2C0" stroke-width="1.2" fill="none" opacity="0.7"/>' % (GREEN, INK)),
    # where a throw lands: a ring lying on the ground, tilted as the field is, and its centre
    "CursorGroundTarget": svg(48, 28,
        '<ellipse cx="24" cy="14" rx="21" ry="12" fill="%s" fill-opacity="0.18" stroke="%s" stroke-width="3.4"/>'
        '<ellipse cx="24" cy="14" rx="21" ry="12" fill="none" stroke="%s" stroke-width="1.6"/>'
        '<ellipse cx="24" cy="14" rx="9" ry="5.2" fill="none" stroke="%s" stroke-width="1.4" stroke-dasharray="3 2"/>'
        '<path d="M20,14 h8 M24,11.6 v4.8" stroke="%s" stroke-width="1.6"/>' % (RED, PARCHMENT, RED, RED, INK)),
}


def main():
    os.makedirs(OUT, exist_ok=True)
    open(os.path.join(OUT, "Ground1Detail.svg"), "w").write(ground_detail())
    for name, text in CURSORS.items():
        open(os.path.join(OUT, name + ".svg"), "w").write(text)


main()
