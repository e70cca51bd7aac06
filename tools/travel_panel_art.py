#!/usr/bin/env python3
"""Draws the travel screen's panel art into assets/art/map/: the instrument panel (drawn over
its leather, the texture MapModeBase in assets/art/textures.json), its glass,
the frame round the map view, the pressed keys and the lever's five frames. Positions are
the screen's own (the panel stands at x 650), so the art lines up with the widgets laid on
it. Usage: tools/travel_panel_art.py  (rewrites the files)"""
import math
import os
import re

OUT = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "assets", "art", "map")
PANEL_X = 650

# Where the widgets stand, in the panel's own pixels.
COUNTER_YS = [100, 120, 140, 161, 181, 202, 222]
COUNTER_X, COUNTER_W, COUNTER_H = 711 - PANEL_X, 126, 11
LAMP_SIDE = [(843 - PANEL_X + 11, 95 + 20.5 * k + 11) for k in range(7)]
LAMP_ROW = [(674 - PANEL_X + 56.5 * k + 11, 244 + 11) for k in range(4)]
LAMP_12 = (680 - PANEL_X + 11, 270 + 11)
CARGO_X, CARGO_YS, CARGO_W, CARGO_H = 711 - PANEL_X, [298, 328], 9 * 15, 22
CLOCK = (794 - PANEL_X, 401)
CARDS = [(680 - PANEL_X, 26), (713 - PANEL_X, 29), (745 - PANEL_X, 26), (809 - PANEL_X, 26)]
CARD_Y, CARD_H = 386, 30
KEYS = [(675 - PANEL_X, 33), (710 - PANEL_X, 28), (741 - PANEL_X, 28), (771 - PANEL_X, 28), (800 - PANEL_X, 28)]
KEY_Y, KEY_H, KEY_SKIRT = 445, 42, 5
LEVERS = [686 - PANEL_X, 714 - PANEL_X, 742 - PANEL_X]
LEVER_Y, LEVER_W, LEVER_H = 46, 15, 35

GRADIENTS = {
    "caseShade": '<linearGradient id="caseShade" x1="0" y1="0" x2="0.35" y2="1"><stop offset="0" '
                 'stop-color="#FFE8C0" stop-opacity="0.06"/><stop offset="0.5" stop-color="#000000" '
                 'stop-opacity="0"/><stop offset="1" stop-color="#000000" stop-opacity="0.22"/></linearGradient>',
    "case": '<linearGradient id="case" x1="0" y1="0" x2="0.35" y2="1"><stop offset="0" stop-color="#5E3D27"/>'
            '<stop offset="0.5" stop-color="#4A2F1E"/><stop offset="1" stop-color="#351F12"/></linearGradient>',
    "trim": '<linearGradient id="trim" x1="0" y1="0" x2="1" y2="1"><stop offset="0" stop-color="#F0D498"/>'
            '<stop offset="0.45" stop-color="#B9843F"/><stop offset="1" stop-color="#5E3C1C"/></linearGradient>',
    "bezel": '<linearGradient id="bezel" x1="0" y1="0" x2="0.3" y2="1"><stop offset="0" stop-color="#E8C987"/>'
             '<stop offset="0.5" stop-color="#A8772F"/><stop offset="1" stop-color="#6A4420"/></linearGradient>',
    "window": '<linearGradient id="window" x1="0" y1="0" x2="0" y2="1"><stop offset="0" stop-color="#080302"/>'
              '<stop offset="1" stop-color="#1C0906"/></linearGradient>',
    "screw": '<radialGradient id="screw" cx="0.35" cy="0.3" r="0.8"><stop offset="0" stop-color="#FCE8B8"/>'
             '<stop offset="0.5" stop-color="#C39049"/><stop offset="1" stop-color="#6A4420"/></radialGradient>',
    "brass": '<linearGradient id="brass" x1="0" y1="0" x2="1" y2="1"><stop offset="0" stop-color="#F3D89A"/>'
             '<stop offset="0.5" stop-color="#B9843F"/><stop offset="1" stop-color="#5E3C1C"/></linearGradient>',
    "lip": '<linearGradient id="lip" x1="0" y1="0" x2="1" y2="1"><stop offset="0" stop-color="#2A180C"/>'
           '<stop offset="1" stop-color="#FFE7B0"/></linearGradient>',
    "lens": '<radialGradient id="lens" cx="0.42" cy="0.38" r="0.65"><stop offset="0" stop-color="#7A2418"/>'
            '<stop offset="0.6" stop-color="#4A120C"/><stop offset="1" stop-color="#220604"/></radialGradient>',
    "dial": '<radialGradient id="dial" cx="0.4" cy="0.35" r="0.75"><stop offset="0" stop-color="#FBF1D8"/>'
            '<stop offset="0.7" stop-color="#EAD6A8"/><stop offset="1" stop-color="#C9A96E"/></radialGradient>',
    "medal": '<radialGradient id="medal" cx="0.38" cy="0.32" r="0.85"><stop offset="0" stop-color="#E8C987"/>'
             '<stop offset="0.55" stop-color="#B9843F"/><stop offset="1" stop-color="#6E4A22"/></radialGradient>',
    "skirt": '<linearGradient id="skirt" x1="0" y1="0" x2="0" y2="1"><stop offset="0" stop-color="#C99F60"/>'
             '<stop offset="1" stop-color="#8E6236"/></linearGradient>',
    "face": '<linearGradient id="face" x1="0" y1="0" x2="0" y2="1"><stop offset="0" stop-color="#F5E8C8"/>'
            '<stop offset="0.5" stop-color="#E6CC98"/><stop offset="1" stop-color="#D9B87F"/></linearGradient>',
    "faceDown": '<linearGradient id="faceDown" x1="0" y1="0" x2="0" y2="1"><stop offset="0" stop-color="#C9AA74"/>'
                '<stop offset="1" stop-color="#D9BD86"/></linearGradient>',
    "knob": '<linearGradient id="knob" x1="0" y1="0" x2="0" y2="1"><stop offset="0" stop-color="#F6E4B8"/>'
            '<stop offset="0.45" stop-color="#DDB36A"/><stop offset="1" stop-color="#8A5C27"/></linearGradient>',
    "sheen": '<linearGradient id="sheen" x1="0" y1="0" x2="0" y2="1"><stop offset="0" stop-color="#FFFFFF" '
             'stop-opacity="0.20"/><stop offset="0.45" stop-color="#FFFFFF" stop-opacity="0.05"/><stop offset="1" '
             'stop-color="#FFFFFF" stop-opacity="0"/></linearGradient>',
    "streak": '<linearGradient id="streak" x1="0" y1="0" x2="1" y2="0"><stop offset="0" stop-color="#FFFFFF" '
              'stop-opacity="0"/><stop offset="0.5" stop-color="#FFFFFF" stop-opacity="0.10"/><stop offset="1" '
              'stop-color="#FFFFFF" stop-opacity="0"/></linearGradient>',
    "shadeTop": '<linearGradient id="shadeTop" x1="0" y1="0" x2="0" y2="1"><stop offset="0" stop-color="#000000" '
                'stop-opacity="0.45"/><stop offset="1" stop-color="#000000" stop-opacity="0"/></linearGradient>',
    "shadeLeft": '<linearGradient id="shadeLeft" x1="0" y1="0" x2="1" y2="0"><stop offset="0" stop-color="#000000" '
                 'stop-opacity="0.45"/><stop offset="1" stop-color="#000000" stop-opacity="0"/></linearGradient>',
    "shadeRight": '<linearGradient id="shadeRight" x1="1" y1="0" x2="0" y2="0"><stop offset="0" '
                  'stop-color="#000000" stop-opacity="0.30"/><stop offset="1" stop-color="#000000" '
                  'stop-opacity="0"/></linearGradient>',
    "shadeBottom": '<linearGradient id="shadeBottom" x1="0" y1="1" x2="0" y2="0"><stop offset="0" '
                   'stop-color="#000000" stop-opacity="0.25"/><stop offset="1" stop-color="#000000" '
                   'stop-opacity="0"/></linearGradient>',
}


def f(v):
    return ("%.2f" % v).rstrip("0").rstrip(".")


def svg(w, h, defs, body):
    return (f'<svg xmlns="http://www.w3.org/2000/svg" width="{w}" height="{h}" viewBox="0 0 {w} {h}">\n<defs>\n'
            + "\n".join(defs) + "\n</defs>\n" + "".join(body) + "</svg>\n")


def rect(x, y, w, h, rx=0, **attrs):
    extra = "".join(f' {k.replace("_", "-")}="{v}"' for k, v in attrs.items())
    r = f' rx="{f(rx)}"' if rx else ""
    return f'<rect x="{f(x)}" y="{f(y)}" width="{f(w)}" height="{f(h)}"{r}{extra}/>'


def circle(cx, cy, r, **attrs):
    extra = "".join(f' {k.replace("_", "-")}="{v}"' for k, v in attrs.items())
    return f'<circle cx="{f(cx)}" cy="{f(cy)}" r="{f(r)}"{extra}/>'


def path(d, **attrs):
    extra = "".join(f' {k.replace("_", "-")}="{v}"' for k, v in attrs.items())
    return f'<path d="{d}"{extra}/>'


def sunken(x, y, w, h, rx, fill_opacity=0.22):
    """A plate pressed into the leather: darker, its upper-left edge in shadow and its
    lower-right edge catching the light."""
    return (rect(x, y, w, h, rx, fill="#000000", fill_opacity=fill_opacity)
            + path(f"M{f(x + 0.5)},{f(y + h - rx)} V{f(y + rx)} Q{f(x + 0.5)},{f(y + 0.5)} {f(x + rx)},{f(y + 0.5)} "
                   f"H{f(x + w - rx)}", fill="none", stroke="#000000", stroke_opacity="0.55", stroke_width="1")
            + path(f"M{f(x + w - 0.5)},{f(y + rx)} V{f(y + h - rx)} Q{f(x + w - 0.5)},{f(y + h - 0.5)} "
                   f"{f(x + w - rx)},{f(y + h - 0.5)} H{f(x + rx)}", fill="none", stroke="#F3D9A6",
                   stroke_opacity="0.20", stroke_width="1"))


def screws(places):
    out = []
    for cx, cy, _ in places:
        out.append(circle(cx + 0.6, cy + 0.8, 4.6, fill="#000000", fill_opacity="0.45"))
    for cx, cy, _ in places:
        out.append(circle(cx, cy, 4.2, fill="url(#screw)", stroke="#2A180C", stroke_width="0.7"))
    slots = [(cx, cy, 2.8 * math.cos(math.radians(a)), 2.8 * math.sin(math.radians(a))) for cx, cy, a in places]
    for cx, cy, dx, dy in slots:
        out.append(path(f"M{f(cx - dx)},{f(cy - dy)} L{f(cx + dx)},{f(cy + dy)}", stroke="#3A2210",
                        stroke_width="1.2", stroke_linecap="round"))
    for cx, cy, dx, dy in slots:
        out.append(path(f"M{f(cx - dx + 0.5)},{f(cy - dy + 0.6)} L{f(cx + dx + 0.5)},{f(cy + dy + 0.6)}",
                        stroke="#FFF0C8", stroke_opacity="0.45", stroke_width="0.5"))
    return out


def sockets(centres):
    """The lamps' brass sockets with their dark lenses, as the lamp widget expects beneath
    it; each layer for all of them at once."""
    layers = [lambda x, y: circle(x, y, 7, fill="#2E1C10"), lambda x, y: circle(x, y, 6.3, fill="url(#brass)"),
              lambda x, y: circle(x, y, 4.9, fill="none", stroke="url(#lip)", stroke_width="1"),
              lambda x, y: circle(x, y, 4.4, fill="url(#lens)"),
              lambda x, y: circle(x, y, 4.1, fill="none", stroke="#FF9A80", stroke_opacity="0.12", stroke_width="0.6"),
              lambda x, y: circle(x - 1.3, y - 1.5, 1.2, fill="#FFFFFF", fill_opacity="0.35")]
    return [layer(x, y) for layer in layers for x, y in centres]


def window(x, y, w, h, rx=2):
    """A dark window let into a brass frame: its own shadow along the top."""
    return (rect(x, y, w, h, rx, fill="url(#window)")
            + path(f"M{f(x + 0.5)},{f(y + h - 0.5)} V{f(y + 0.5)} H{f(x + w - 0.5)}", fill="none",
                   stroke="#000000", stroke_opacity="0.8", stroke_width="1"))


def brass_frame(x, y, w, h, rx):
    return (rect(x - 0.6, y - 0.4, w + 1.6, h + 1.6, rx + 0.5, fill="#000000", fill_opacity="0.5")
            + rect(x, y, w, h, rx, fill="url(#bezel)")
            + path(f"M{f(x + 0.5)},{f(y + h - rx)} V{f(y + rx)} Q{f(x + 0.5)},{f(y + 0.5)} {f(x + rx)},{f(y + 0.5)} "
                   f"H{f(x + w - rx)}", fill="none", stroke="#FFF2CC", stroke_opacity="0.7", stroke_width="1")
            + path(f"M{f(x + w - 0.5)},{f(y + rx)} V{f(y + h - rx)} Q{f(x + w - 0.5)},{f(y + h - 0.5)} "
                   f"{f(x + w - rx)},{f(y + h - 0.5)} H{f(x + rx)}", fill="none", stroke="#2A180C",
                   stroke_opacity="0.7", stroke_width="1"))


# Icons in a 12 x 12 box: (filled shapes, strokes, cut-outs in the leather's colour).
ICONS = {
    "water": ["M6,0.6 C6,0.6 2,5.4 2,8 A4,4 0 0 0 10,8 C10,5.4 6,0.6 6,0.6 Z"],
    "food": ["M0.8,9.6 C0.8,5 3,2.6 6,2.6 C9,2.6 11.2,5 11.2,9.6 Z"],
    "medicine": ["M4.3,0.6 H7.7 V2.4 H4.3 Z", "M4.6,2.4 H7.4 V3.4 L9.2,4.6 V11.4 H2.8 V4.6 L4.6,3.4 Z"],
    "forage": [],
    "fuel": ["M2,2.6 H7.6 L10,5 V11.4 H2 Z", "M8.4,0.6 L10.6,0.6 L11.2,1.6 L9.4,3.6 L8.2,2.4 Z"],
    "power": ["M7.4,0.4 L2.4,7 H5.8 L4.6,11.6 L9.6,4.8 H6.2 Z"],
    "money": [],
    "person": ["M3.6,3.2 A2.4,2.4 0 1 0 8.4,3.2 A2.4,2.4 0 1 0 3.6,3.2 Z",
               "M1.2,11.6 C1.2,8 3,6.6 6,6.6 C9,6.6 10.8,8 10.8,11.6 Z"],
    "animal": ["M0.6,4.2 L1.6,2.8 L3,3.2 L3.6,6.2 C4.2,4 5.2,3 6.4,3.6 C7.4,4.1 7.6,5 8.4,4.6 C9.6,4.1 10.8,5 11,6.8 "
               "L11,8.2 L10.2,8.2 L10.2,11.4 L9.2,11.4 L9.2,8.4 L5.2,8.4 L5.2,11.4 L4.2,11.4 L4.2,8.1 "
               "C3.2,7.8 2.6,7.2 2.4,6.2 L2,4.4 L0.8,4.8 Z"],
    "wheel": [],
    "link": [],
    "weight": ["M3.6,4 H8.4 L10.8,11.4 H1.2 Z"],
    "crate": ["M1,2 H11 V11 H1 Z"],
    "capacity": [],
    "wagon": ["M1.4,7.4 V4.4 C1.4,1.6 10.6,1.6 10.6,4.4 V7.4 Z", "M0.6,7.4 H11.4 V8.6 H0.6 Z"],
    "route": ["M1,2 L4.4,1 L7.6,2 L11,1 V10 L7.6,11 L4.4,10 L1,11 Z"],
    "cog": [],
}


def icon_shapes(name):
    """Filled paths, stroked paths (d, width) and cut paths (d, width) of an icon."""
    fills = list(ICONS[name])
    strokes, cuts = [], []
    if name == "food":
        cuts = [("M3.4,5 L4.6,7.4", 0.9), ("M5.6,4.4 L6.8,6.8", 0.9), ("M7.8,5 L9,7.4", 0.9)]
        fills.append("M0.4,9.6 H11.6 V11 H0.4 Z")
    elif name == "medicine":
        cuts = [("M6,5.6 V9.8 M3.9,7.7 H8.1", 1.2)]
    elif name == "forage":
        for x1, y1 in [(1.6, 1.4), (3.6, 0.6), (6, 0.4), (8.4, 0.6), (10.4, 1.4)]:
            strokes.append((f"M6,7 L{x1},{y1}", 1.1))
        for x1, y1 in [(2.6, 11.6), (6, 11.6), (9.4, 11.6)]:
            strokes.append((f"M6,7 L{x1},{y1}", 1.1))
        fills.append("M3.6,6.2 H8.4 V7.8 H3.6 Z")
    elif name == "fuel":
        cuts = [("M3.6,4.6 L8.4,9.8 M8.4,4.6 L3.6,9.8", 0.9)]
    elif name == "money":
        for k, y in enumerate([9.6, 7.4, 5.2]):
            fills.append(f"M1.6,{f(y)} A4.4,1.6 0 0 1 10.4,{f(y)} V{f(y + 1.2)} A4.4,1.6 0 0 1 1.6,{f(y + 1.2)} Z")
            if k < 2:
                cuts.append((f"M1.6,{f(y - 0.5)} A4.4,1.6 0 0 0 10.4,{f(y - 0.5)}", 0.7))
        fills.append("M3.2,2.4 A2.8,2.2 0 1 0 8.8,2.4 A2.8,2.2 0 1 0 3.2,2.4 Z")
    elif name == "person":
        cuts = [("M3.4,8.2 L8.8,10.4", 1.0)]
    elif name == "wheel":
        strokes = [("M6,1.6 A4.4,4.4 0 1 1 5.99,1.6", 1.5),
                   ("M6,1.6 V10.4 M1.6,6 H10.4 M2.9,2.9 L9.1,9.1 M9.1,2.9 L2.9,9.1", 0.8)]
        fills.append("M4.6,6 A1.4,1.4 0 1 0 7.4,6 A1.4,1.4 0 1 0 4.6,6 Z")
    elif name == "link":
        strokes = [("M1.8,4.4 A2.4,2.4 0 0 1 6.4,3.2 L7,4.6 M5.4,8.2 A2.4,2.4 0 0 1 0.8,7.6 Z", 0),
                   ("M4.2,6.8 L1.8,4.4 A2.4,2.4 0 0 1 5.2,1 L6.2,2", 1.3),
                   ("M7.8,5.2 L10.2,7.6 A2.4,2.4 0 0 1 6.8,11 L5.8,10", 1.3),
                   ("M6.4,5.4 L7,4.8", 0)]
        strokes = [s for s in strokes if s[1] > 0]
        fills += ["M5.2,7.6 L6.4,6.8 L6,8.2 Z"]
    elif name == "weight":
        strokes = [("M4.2,4 A1.8,1.8 0 1 1 7.8,4", 1.2)]
        cuts = [("M6,5.6 V8.4 M6,9.4 V10", 1.1)]
    elif name == "crate":
        cuts = [("M1.6,2.6 L10.4,10.4 M1,6.5 H11", 0.9)]
    elif name == "capacity":
        strokes = [("M1.6,4.6 H10.4 V11 H1.6 Z", 1.1), ("M0.6,1.4 H11.4", 1.1), ("M6,2.2 V3.8", 1.0)]
    elif name == "wagon":
        fills += ["M1.6,10 A1.6,1.6 0 1 0 4.8,10 A1.6,1.6 0 1 0 1.6,10 Z",
                  "M7.2,10 A1.6,1.6 0 1 0 10.4,10 A1.6,1.6 0 1 0 7.2,10 Z"]
        cuts = [("M4.2,2.6 V7 M7.8,2.6 V7", 0.7)]
    elif name == "route":
        cuts = [("M2.6,8.6 L4.2,6.8 M5.4,6.2 L6.6,5.8 M7.8,5 L8.8,3.6", 0.9)]
        cuts.append(("M9.6,3 A0.8,0.8 0 1 0 9.61,3", 1.2))
    elif name == "cog":
        teeth = []
        for k in range(8):
            a = math.radians(22.5 + 45 * k)
            for da, r in [(-0.22, 4.2), (-0.16, 5.6), (0.16, 5.6), (0.22, 4.2)]:
                teeth.append((6 + r * math.sin(a + da), 6 - r * math.cos(a + da)))
        fills.append("M" + " L".join(f"{f(x)},{f(y)}" for x, y in teeth) + " Z")
        cuts = [("M4.4,6 A1.6,1.6 0 1 0 7.6,6 A1.6,1.6 0 1 0 4.4,6 Z", 0)]
        fills_cut = cuts
        cuts = []
        return fills, strokes, cuts, fills_cut
    return fills, strokes, cuts, []


def moved(d, dx, dy):
    """Path data of absolute commands (M L H V C Q A Z) moved by (dx, dy)."""
    out, command, numbers = [], None, []
    tokens = re.findall(r"[MLHVCQAZ]|-?[0-9]*\.?[0-9]+(?:e-?[0-9]+)?", d)

    def flush():
        if command is None:
            return
        moved_numbers = []
        for i, v in enumerate(numbers):
            v = float(v)
            if command == "H" or (command in "MLCQ" and i % 2 == 0) or (command == "A" and i % 7 == 5):
                v += dx
            elif command == "V" or (command in "MLCQ" and i % 2 == 1) or (command == "A" and i % 7 == 6):
                v += dy
            moved_numbers.append(f(v))
        out.append(command + " ".join(moved_numbers))

    for t in tokens:
        if t.isalpha():
            flush()
            command, numbers = t, []
        else:
            numbers.append(t)
    flush()
    return "".join(out)


class Icons:
    """Inlaid brass icons: a dark groove a little up and left, the brass over it, and the
    cuts in the brass. Collected and drawn as a few paths for all of them, which librsvg
    draws far quicker than a few hundred small ones."""

    def __init__(self, ink="#D9B877", ground="#3A2516"):
        self.ink, self.ground = ink, ground
        self.fills = {"shadow": [], "ink": []}
        self.strokes = {}  # (layer, width) -> [d]
        self.cuts = {}  # width -> [d]
        self.holes = []

    def add(self, name, x, y):
        fills, strokes, cuts, holes = icon_shapes(name)
        for layer, off in (("shadow", -0.6), ("ink", 0)):
            self.fills[layer] += [moved(d, x + off, y + off) for d in fills]
            for d, w in strokes:
                self.strokes.setdefault((layer, w), []).append(moved(d, x + off, y + off))
        for d, w in cuts:
            self.cuts.setdefault(w, []).append(moved(d, x, y))
        self.holes += [moved(d, x, y) for d, _ in holes]

    def draw(self):
        out = []
        for layer, colour, opacity in (("shadow", "#000000", "0.55"), ("ink", self.ink, "1")):
            out.append(path("".join(self.fills[layer]), fill=colour, fill_opacity=opacity))
            for (l, w), ds in sorted(self.strokes.items()):
                if l == layer:
                    out.append(path("".join(ds), fill="none", stroke=colour, stroke_opacity=opacity,
                                    stroke_width=f(w), stroke_linecap="round"))
        for w, ds in sorted(self.cuts.items()):
            out.append(path("".join(ds), fill="none", stroke=self.ground, stroke_width=f(w), stroke_linecap="round"))
        if self.holes:
            out.append(path("".join(self.holes), fill=self.ground))
        return out


ELEMENT = re.compile(r'<(path|circle) ([^>]*?)/>')


def merged(body):
    """Runs of plain shapes of one look become one path: the same picture (shapes of one
    colour that overlap are drawn once instead of twice) for a fraction of the work."""
    out, run_key, run = [], None, []

    def close():
        if run:
            out.append(f'<path d="{"".join(run)}"{run_key}/>')
        run.clear()

    for text in body:
        for piece in re.findall(r"<[^<]*?/>|<[^/][^<]*?>|</[^<]*?>", text):
            m = ELEMENT.fullmatch(piece)
            if not m or "transform=" in piece or "url(#" in piece:
                close()
                run_key = None
                out.append(piece)
                continue
            attrs = dict(re.findall(r'([a-z-]+)="([^"]*)"', m.group(2)))
            if m.group(1) == "circle":
                cx, cy, r = (float(attrs.pop(k)) for k in ("cx", "cy", "r"))
                d = f"M{f(cx - r)},{f(cy)}A{f(r)},{f(r)} 0 1 0 {f(cx + r)},{f(cy)}A{f(r)},{f(r)} 0 1 0 {f(cx - r)},{f(cy)}Z"
            else:
                d = attrs.pop("d")
            key = "".join(f' {k}="{v}"' for k, v in attrs.items())
            if key != run_key:
                close()
                run_key = key
            run.append(d)
    close()
    return out


def key_face(x, y, w, h, skirt, glyph):
    """A latching key of the tape-deck kind, up: its front skirt shows below the face."""
    out = [rect(x, y, w, h, 3, fill="#2E1C10"),
           rect(x + 0.75, y + 0.75, w - 1.5, h - 1.5, 2.5, fill="url(#skirt)"),
           rect(x + 1.5, y + 1, w - 3, h - skirt - 1, 2.5, fill="url(#face)"),
           path(f"M{f(x + 2)},{f(y + h - skirt - 1)} V{f(y + 3)} Q{f(x + 2)},{f(y + 1.5)} {f(x + 4)},{f(y + 1.5)} "
                f"H{f(x + w - 4)}", fill="none", stroke="#FFFFFF", stroke_opacity="0.8", stroke_width="1"),
           path(f"M{f(x + w - 2)},{f(y + 3)} V{f(y + h - skirt - 2)} Q{f(x + w - 2)},{f(y + h - skirt - 0.5)} "
                f"{f(x + w - 4)},{f(y + h - skirt - 0.5)} H{f(x + 4)}", fill="none", stroke="#7A4F2A",
                stroke_opacity="0.45", stroke_width="1")]
    cx, cy = x + w / 2, y + (h - skirt) / 2 + 0.5
    ink = 'fill="#5A3621"'
    light = 'fill="#FFF6DC" fill-opacity="0.7"'
    shapes = []
    if glyph == "menu":
        shapes = [f"M{f(cx - 6)},{f(cy - 5 + 4.5 * k)} h12 v2 h-12 Z" for k in range(3)]
    elif glyph in ("1", "2", "3"):
        n = int(glyph)
        width = 5.5 * n + 1
        for k in range(n):
            left = cx - width / 2 + 5.5 * k
            shapes.append(f"M{f(left)},{f(cy - 4.5)} L{f(left + 6.5)},{f(cy)} L{f(left)},{f(cy + 4.5)} Z")
    elif glyph == "pause":
        shapes = [f"M{f(cx - 5)},{f(cy - 5)} h3.6 v10 h-3.6 Z", f"M{f(cx + 1.4)},{f(cy - 5)} h3.6 v10 h-3.6 Z"]
    for d in shapes:
        out.append(f'<path d="{d}" {light} transform="translate(0.6,0.6)"/>')
        out.append(f'<path d="{d}" {ink}/>')
    return "".join(out)


def panel_base():
    W, H = 230, 495
    body = []
    icons = Icons()
    # The leather itself is the texture MapModeBase (textures.json) this is drawn over.
    body.append(rect(0, 0, W, H, fill="url(#caseShade)"))
    # Brass edging: along the map on the left, inside the screen's edge elsewhere.
    body.append(rect(0, 0, 4, H, fill="url(#trim)"))
    body.append(path(f"M4.5,0 V{H}", stroke="#000000", stroke_opacity="0.6", stroke_width="1"))
    body.append(path(f"M0.5,0 V{H}", stroke="#FFF2CC", stroke_opacity="0.5", stroke_width="1"))
    body.append(rect(7.5, 3.5, W - 11, H - 7, 6, fill="none", stroke="#000000", stroke_opacity="0.35",
                     stroke_width="2"))
    body.append(rect(7.5, 3.5, W - 11, H - 7, 6, fill="none", stroke="url(#trim)", stroke_width="1.2"))
    body += screws([(14, 10, 30), (W - 10, 10, 100), (14, H - 10, 160), (W - 10, H - 10, 60)])

    # Levers: three slots in a sunken plate, each with its mark above.
    body.append(sunken(24, 20, 94, 68, 5))
    for x, mark in zip(LEVERS, ["wagon", "route", "cog"]):
        cx = x + LEVER_W / 2
        icons.add(mark, cx - 6, 29)
        body.append(rect(cx - 3.5, LEVER_Y + 1, 7, LEVER_H - 2, 3.5, fill="#000000", fill_opacity="0.5"))
        body.append(rect(cx - 2.5, LEVER_Y + 2, 5, LEVER_H - 4, 2.5, fill="#0A0503"))
        body.append(path(f"M{f(cx + 2.5)},{f(LEVER_Y + 4)} V{f(LEVER_Y + LEVER_H - 4)}", stroke="#F3D9A6",
                         stroke_opacity="0.25", stroke_width="1"))
        for ty in (LEVER_Y + 4, LEVER_Y + LEVER_H - 4):
            body.append(path(f"M{f(cx - 7)},{f(ty)} h2.5 M{f(cx + 4.5)},{f(ty)} h2.5", stroke="#D9B877",
                             stroke_opacity="0.6", stroke_width="1"))

    # The maker's medallion: a compass star on brass.
    mx, my, mr = 172, 54, 27
    body.append(circle(mx + 1, my + 1.4, mr + 1, fill="#000000", fill_opacity="0.5"))
    body.append(circle(mx, my, mr, fill="url(#medal)", stroke="#2A180C", stroke_width="0.8"))
    body.append(circle(mx, my, mr - 3, fill="none", stroke="#5A3621", stroke_opacity="0.55", stroke_width="0.8"))
    body.append(circle(mx, my, mr - 2.2, fill="none", stroke="#FFF2CC", stroke_opacity="0.35", stroke_width="0.6"))
    for k in range(32):
        a = math.radians(k * 360 / 32)
        r0 = mr - 6 if k % 4 else mr - 8
        body.append(path(f"M{f(mx + r0 * math.sin(a))},{f(my - r0 * math.cos(a))} L{f(mx + (mr - 4) * math.sin(a))},"
                         f"{f(my - (mr - 4) * math.cos(a))}", stroke="#4A2D16", stroke_opacity="0.7",
                         stroke_width="0.7"))
    star = []
    for k in range(16):
        a = math.radians(k * 22.5)
        r = (17 if k % 4 == 0 else 10 if k % 2 == 0 else 4.2)
        star.append((mx + r * math.sin(a), my - r * math.cos(a)))
    d = "M" + " L".join(f"{f(x)},{f(y)}" for x, y in star) + " Z"
    body.append(path(d, fill="#3A2210", fill_opacity="0.55", transform="translate(0.7,0.7)"))
    body.append(path(d, fill="#F3DCA4"))
    for k in range(0, 16, 2):
        a = math.radians(k * 22.5)
        r = 17 if k % 4 == 0 else 10
        body.append(path(f"M{f(mx)},{f(my)} L{f(mx + r * math.sin(a))},{f(my - r * math.cos(a))} "
                         f"L{f(mx + 4.2 * math.sin(a + math.radians(22.5)))},"
                         f"{f(my - 4.2 * math.cos(a + math.radians(22.5)))} Z", fill="#9A6A30", fill_opacity="0.75"))
    body.append(circle(mx, my, 2, fill="#5A3621"))

    # Counters, their lamps and their marks.
    body.append(sunken(9, 92, 210, 147, 5))
    top, bottom = COUNTER_YS[0] - 5, COUNTER_YS[-1] + COUNTER_H + 5
    body.append(brass_frame(COUNTER_X - 5, top, COUNTER_W + 10, bottom - top, 3))
    for y, mark in zip(COUNTER_YS, ["water", "food", "medicine", "forage", "fuel", "power", "money"]):
        body.append(window(COUNTER_X - 2, y - 2, COUNTER_W + 4, COUNTER_H + 4, 1.5))
        icons.add(mark, 40, y - 0.5)
    body += sockets(LAMP_SIDE)

    # The trouble lamps, the cargo displays and their lamp.
    body.append(sunken(9, 243, 210, 117, 5))
    for (cx, cy), mark in zip(LAMP_ROW, ["person", "animal", "wheel", "link"]):
        icons.add(mark, cx - 24, cy - 6)
    body += sockets(LAMP_ROW + [LAMP_12])
    icons.add("weight", LAMP_12[0] + 12, LAMP_12[1] - 6)
    ctop, cbottom = CARGO_YS[0] - 5, CARGO_YS[-1] + CARGO_H + 5
    body.append(brass_frame(CARGO_X - 6, ctop, CARGO_W + 12, cbottom - ctop, 3))
    for y, mark in zip(CARGO_YS, ["crate", "capacity"]):
        body.append(window(CARGO_X - 3, y - 2, CARGO_W + 6, CARGO_H + 4, 2))
        icons.add(mark, 40, y + 5)

    # Clock and calendar.
    body.append(sunken(9, 376, 210, 50, 5))
    # Day, month and year share one strip; the AM and PM card stands beyond the clock.
    strip_end = CARDS[2][0] + CARDS[2][1]
    body.append(brass_frame(CARDS[0][0] - 3, CARD_Y - 3, strip_end - CARDS[0][0] + 6, CARD_H + 6, 3))
    body.append(brass_frame(CARDS[3][0] - 3, CARD_Y - 3, CARDS[3][1] + 6, CARD_H + 6, 3))
    for x, w in CARDS:
        body.append(window(x, CARD_Y, w, CARD_H, 1.5))
    cx, cy = CLOCK
    body.append(circle(cx + 0.8, cy + 1.2, 17, fill="#000000", fill_opacity="0.5"))
    body.append(circle(cx, cy, 16.5, fill="url(#bezel)"))
    body.append(circle(cx, cy, 16, fill="none", stroke="#FFF2CC", stroke_opacity="0.5", stroke_width="0.8"))
    body.append(circle(cx, cy, 14, fill="url(#dial)", stroke="#3A2210", stroke_width="0.8"))
    for k in sorted(range(12), key=lambda k: k % 3 != 0):
        a = math.radians(k * 30)
        r0 = 10 if k % 3 == 0 else 11.5
        body.append(path(f"M{f(cx + r0 * math.sin(a))},{f(cy - r0 * math.cos(a))} L{f(cx + 13 * math.sin(a))},"
                         f"{f(cy - 13 * math.cos(a))}", stroke="#3A2616",
                         stroke_width="1.4" if k % 3 == 0 else "0.8"))

    # The keys and the speaker grille beside them.
    x0, x1 = KEYS[0][0] - 4, KEYS[-1][0] + KEYS[-1][1] + 4
    body.append(rect(x0 - 1, KEY_Y - 5, x1 - x0 + 2, H - KEY_Y + 1, 4, fill="#000000", fill_opacity="0.5"))
    body.append(rect(x0, KEY_Y - 4, x1 - x0, H - KEY_Y - 1, 3.5, fill="#0E0704"))
    body.append(path(f"M{f(x0 + 0.5)},{f(H - 6)} V{f(KEY_Y - 3.5)} H{f(x1 - 0.5)}", fill="none", stroke="#000000",
                     stroke_opacity="0.8", stroke_width="1"))
    body.append(path(f"M{f(x1 - 0.5)},{f(KEY_Y - 3)} V{f(H - 5.5)} H{f(x0 + 1)}", fill="none", stroke="#F3D9A6",
                     stroke_opacity="0.25", stroke_width="1"))
    for (x, w), glyph in zip(KEYS, ["menu", "1", "2", "3", "pause"]):
        body.append(key_face(x, KEY_Y, w, KEY_H, KEY_SKIRT, glyph))
    holes = [(191 + col * 6.5 + (3.25 if row % 2 else 0), 449 + row * 6) for row in range(6) for col in range(4)]
    holes = [(gx, gy) for gx, gy in holes if gx <= 214]
    body += [circle(gx, gy, 1.7, fill="#0A0503") for gx, gy in holes]
    body += [path(f"M{f(gx - 1.2)},{f(gy + 1.2)} A1.7,1.7 0 0 0 {f(gx + 1.2)},{f(gy - 1.2)}", fill="none",
                  stroke="#F3D9A6", stroke_opacity="0.22", stroke_width="0.6") for gx, gy in holes]
    body += icons.draw()
    defs = [GRADIENTS[k] for k in ("caseShade", "trim", "bezel", "window", "screw", "brass", "lip", "lens", "dial",
                                   "medal", "skirt", "face")]
    return svg(W, H, defs, merged(body))


def panel_glass():
    W, H = 230, 495
    body = []
    top, bottom = COUNTER_YS[0] - 2, COUNTER_YS[-1] + COUNTER_H + 2
    for y in COUNTER_YS:
        body.append(rect(COUNTER_X - 2, y - 2, COUNTER_W + 4, 6, 1.5, fill="#FFFFFF", fill_opacity="0.10"))
    body.append(path(f"M{COUNTER_X + 20},{top} L{COUNTER_X + 44},{top} L{COUNTER_X + 14},{bottom} "
                     f"L{COUNTER_X - 10},{bottom} Z", fill="url(#streak)"))
    for y in CARGO_YS:
        body.append(rect(CARGO_X - 3, y - 2, CARGO_W + 6, 12, 2, fill="url(#sheen)"))
        body.append(path(f"M{CARGO_X + 88},{y - 2} L{CARGO_X + 104},{y - 2} L{CARGO_X + 94},{y + CARGO_H + 2} "
                         f"L{CARGO_X + 78},{y + CARGO_H + 2} Z", fill="url(#streak)"))
    cx, cy = CLOCK
    body.append(path(f"M{f(cx - 13)},{f(cy - 2)} A13.5,13.5 0 0 1 {f(cx + 9)},{f(cy - 10)} "
                     f"A15,15 0 0 0 {f(cx - 13)},{f(cy - 2)} Z", fill="#FFFFFF", fill_opacity="0.45"))
    body.append(circle(cx, cy, 14, fill="url(#sheen)"))
    return svg(W, H, [GRADIENTS["sheen"], GRADIENTS["streak"]], body)


def key_pressed(w):
    """The key latched down: the face sunk by its skirt's depth and in shadow. The key's mark
    is on the panel beneath and shows through."""
    h = KEY_H
    body = [rect(0.75, 0, w - 1.5, KEY_SKIRT, 0, fill="#0E0704"),
            rect(1.5, KEY_SKIRT - 1, w - 3, h - KEY_SKIRT, 2.5, fill="#3A2414", fill_opacity="0.2"),
            rect(1.5, h - KEY_SKIRT - 1.5, w - 3, KEY_SKIRT + 0.5, 2, fill="url(#faceDown)"),
            rect(0, h - 1, w, 1, 0, fill="#2E1C10"),
            path(f"M2,{h - 2} V{KEY_SKIRT + 1.5} Q2,{KEY_SKIRT} 4,{KEY_SKIRT} H{w - 4}", fill="none",
                 stroke="#FFFFFF", stroke_opacity="0.5", stroke_width="1"),
            path(f"M{w - 2},{KEY_SKIRT + 1.5} V{h - 3} Q{w - 2},{h - 1.5} {w - 4},{h - 1.5} H4", fill="none",
                 stroke="#5A3621", stroke_opacity="0.55", stroke_width="1"),
            rect(1.5, KEY_SKIRT - 1, w - 3, 4, 0, fill="url(#shadeTop)")]
    return svg(w, h, [GRADIENTS["faceDown"], GRADIENTS["shadeTop"]], body)


def lever(frame):
    """The slide of a lever switch, `frame` 1 (up, at rest) to 5 (pushed down)."""
    y = 1 + (frame - 1) * 5.75
    w, kh = LEVER_W, 11
    body = [rect(1.2, y + 1.6, w - 1.6, kh, 2.5, fill="#000000", fill_opacity="0.45"),
            rect(0.5, y, w - 1, kh, 2.5, fill="#2E1C10"),
            rect(1, y + 0.5, w - 2, kh - 1, 2, fill="url(#knob)"),
            path(f"M1.5,{f(y + kh - 2)} V{f(y + 2)} Q1.5,{f(y + 1)} 3,{f(y + 1)} H{w - 3}", fill="none",
                 stroke="#FFFFFF", stroke_opacity="0.7", stroke_width="0.8")]
    for k in range(3):
        gy = y + 3.2 + 2.3 * k
        body.append(path(f"M3.5,{f(gy)} H{w - 3.5}", stroke="#5A3621", stroke_opacity="0.75", stroke_width="0.9"))
        body.append(path(f"M3.5,{f(gy + 0.9)} H{w - 3.5}", stroke="#FFF6DC", stroke_opacity="0.55",
                         stroke_width="0.6"))
    return svg(w, LEVER_H, [GRADIENTS["knob"]], body)


def frame_over_map():
    """The frame round the map view: leather bands at the screen's edges with brass corner
    plates, and the shadow the frame casts into the sunken view. The view stays clear."""
    W, H, VIEW = 880, 495, 650
    t = 5
    body = [path(f"M0,0 H{VIEW} V{t} H{t} V{H - t} H{VIEW} V{H} H0 Z", fill="url(#case)"),
            path(f"M0,0 H{VIEW} V{t} H{t} V{H - t} H{VIEW} V{H} H0 Z", fill="#000000", fill_opacity="0.15"),
            path(f"M0.5,{H} V0.5 H{VIEW}", fill="none", stroke="#F3D9A6", stroke_opacity="0.35", stroke_width="1"),
            path(f"M{VIEW},{t - 0.5} H{t - 0.5} V{H - t + 0.5} H{VIEW}", fill="none", stroke="url(#trim)",
                 stroke_width="1"),
            path(f"M{VIEW},{t + 0.5} H{t + 0.5} V{H - t - 0.5}", fill="none", stroke="#000000", stroke_opacity="0.6",
                 stroke_width="1"),
            rect(t + 1, t + 1, VIEW - t - 1, 9, fill="url(#shadeTop)"),
            rect(t + 1, t + 1, 9, H - 2 * t - 2, fill="url(#shadeLeft)"),
            rect(VIEW - 12, t + 1, 12, H - 2 * t - 2, fill="url(#shadeRight)"),
            rect(t + 1, H - t - 6, VIEW - t - 1, 5, fill="url(#shadeBottom)")]
    for cy, flip in [(t, 1), (H - t, -1)]:
        # An L of brass over each inner corner on the frame's left side, with a rivet.
        d = (f"M{t - 2},{cy - flip * 2} H{t + 16} L{t + 12},{cy + flip * 3} H{t + 3} V{cy + flip * 12} "
             f"L{t - 2},{cy + flip * 16} Z")
        body.append(path(d, fill="#000000", fill_opacity="0.45", transform="translate(0.8,1.2)"))
        body.append(path(d, fill="url(#trim)", stroke="#2A180C", stroke_width="0.6"))
        body.append(circle(t + 1.8, cy + flip * 1.2, 1.3, fill="url(#screw)", stroke="#2A180C", stroke_width="0.4"))
    defs = [GRADIENTS[k] for k in ("case", "trim", "screw", "shadeTop", "shadeLeft", "shadeRight", "shadeBottom")]
    return svg(W, H, defs, body)


def main():
    os.makedirs(OUT, exist_ok=True)
    files = {"MapModeBaseArt": panel_base(), "MapModeGlass": panel_glass(), "MapModeOverBackground": frame_over_map(),
             "MapModeButt1Pressed": key_pressed(KEYS[0][1]), "MapModeButt2Pressed": key_pressed(KEYS[1][1]),
             "MapModeButt5Pressed": key_pressed(KEYS[4][1])}
    for n in range(1, 6):
        files[f"MapModeSwitch{n}"] = lever(n)
    for name, text in files.items():
        with open(os.path.join(OUT, name + ".svg"), "w") as out:
            out.write(text)


if __name__ == "__main__":
    main()
