#!/usr/bin/env python3
"""Draws the battle HUD's art into assets/art/battlehud/ in the travel panel's look: the
instrument panel round the field view (drawn over its leather, the texture
BattleInterfaceBase in assets/art/textures.json), its glass, the push buttons, the status
signs, the button symbols and the minimap's mask. Positions are the HUD's own (the view
is 640 x 445 at the top left of the 880 x 495 stage), so the art lines up with the widgets.
Usage: tools/battle_hud_art.py  (rewrites the files)"""
import os
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from travel_panel_art import GRADIENTS, brass_frame, circle, f, merged, path, rect, screws, sunken, svg, window  # noqa

OUT = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "assets", "art", "battlehud")
W, H, VW, VH = 880, 495, 640, 445

# Windows behind the glass: (x, y, w, h) in HUD pixels.
WINDOWS = {
    "hp": (722, 32, 151, 17), "morale": (722, 52, 151, 17), "signs": (727, 71, 141, 18),
    "ap": (719, 92, 154, 15), "ammo": (726, 183, 147, 19), "mode": (667, 234, 186, 17),
    "reloadName": (668, 289, 84, 17), "reloadCount": (772, 289, 35, 17),
    "aidName": (27, 469, 150, 17), "aidCount": (192, 469, 41, 17), "pickName": (337, 469, 150, 17),
}
PORTRAIT = (648, 28, 74, 84)
ICON = (648, 153, 74, 74)
MINIMAP = (670, 350, 150, 115)


def plate(x, y, w, h):
    return sunken(x, y, w, h, 5)


def base_art():
    body = [rect(VW, 0, W - VW, H, fill="url(#caseShade)"), rect(0, VH, VW, H - VH, fill="url(#caseShade)")]
    # Brass edging along the view: down its right side and along its bottom.
    body.append(path(f"M{VW},0 V{VH} H0 V{VH + 4} H{VW + 4} V0 Z", fill="url(#trim)"))
    body.append(path(f"M{VW + 4.5},0 V{VH + 4.5} H0", fill="none", stroke="#000000", stroke_opacity="0.6",
                     stroke_width="1"))
    body.append(path(f"M{VW + 0.5},0 V{VH + 0.5} H0", fill="none", stroke="#FFF2CC", stroke_opacity="0.5",
                     stroke_width="1"))
    # The stitched outline of the column and the strip.
    for x, y, w, h in [(VW + 7.5, 3.5, W - VW - 11, H - 7), (3.5, VH + 7.5, VW - 3, H - VH - 11)]:
        body.append(rect(x, y, w, h, 6, fill="none", stroke="#000000", stroke_opacity="0.35", stroke_width="2"))
        body.append(rect(x, y, w, h, 6, fill="none", stroke="url(#trim)", stroke_width="1.2"))
    body += screws([(VW + 14, 10, 30), (W - 10, 10, 100), (VW + 14, H - 10, 160), (W - 10, H - 10, 60),
                    (10, VH + 14, 120), (VW - 22, VH + 14, 40)])

    # Sunken plates for the person, the weapon, the reload and the minimap.
    body.append(plate(645, 24, 230, 90))
    body.append(plate(645, 148, 230, 108))
    body.append(plate(645, 272, 230, 40))
    body.append(plate(660, 342, 170, 130))
    body.append(plate(6, 462, 294, 28))
    body.append(plate(316, 462, 260, 28))
    # The next-turn button's socket.
    body.append(circle(610.6, 470.8, 18, fill="#000000", fill_opacity="0.5"))
    body.append(circle(610, 470, 17.5, fill="url(#bezel)"))
    body.append(circle(610, 470, 16, fill="#1A0D07"))
    # Grooves between the panels.
    for y in (120, 262, 318):
        body.append(path(f"M{VW + 14},{y} H{W - 14}", stroke="#000000", stroke_opacity="0.55", stroke_width="1"))
        body.append(path(f"M{VW + 14},{y + 1} H{W - 14}", stroke="#F3D9A6", stroke_opacity="0.2", stroke_width="1"))
    body.append(path(f"M308,{VH + 14} V{H - 8}", stroke="#000000", stroke_opacity="0.55", stroke_width="1"))
    body.append(path(f"M309,{VH + 14} V{H - 8}", stroke="#F3D9A6", stroke_opacity="0.2", stroke_width="1"))
    body.append(path(f"M583,{VH + 14} V{H - 8}", stroke="#000000", stroke_opacity="0.55", stroke_width="1"))
    body.append(path(f"M584,{VH + 14} V{H - 8}", stroke="#F3D9A6", stroke_opacity="0.2", stroke_width="1"))

    # Brass frames with their dark windows.
    for x, y, w, h in list(WINDOWS.values()) + [PORTRAIT, ICON]:
        body.append(brass_frame(x - 2, y - 2, w + 4, h + 4, 2.5))
        body.append(window(x, y, w, h, 1.5))
    mx, my, mw, mh = MINIMAP
    body.append(brass_frame(mx - 4, my - 4, mw + 8, mh + 8, 6))
    body.append(rect(mx, my, mw, mh, 5, fill="#0B0604"))
    # The options button's bezel.
    body.append(brass_frame(848, 468, 19, 14, 2))
    defs = [GRADIENTS[k] for k in ("caseShade", "trim", "bezel", "window", "screw")]
    return svg(W, H, defs, merged(body))


def glass():
    body = []
    for x, y, w, h in list(WINDOWS.values()):
        body.append(rect(x, y, w, h / 2.5, 1.5, fill="url(#sheen)"))
    for x, y, w, h in [PORTRAIT, ICON, MINIMAP]:
        body.append(rect(x, y, w, h * 0.45, 4, fill="url(#sheen)"))
        body.append(path(f"M{x + w * 0.55},{y} L{x + w * 0.75},{y} L{x + w * 0.45},{y + h} L{x + w * 0.25},{y + h} Z",
                         fill="url(#streak)"))
    return svg(W, H, [GRADIENTS["sheen"], GRADIENTS["streak"]], body)


def push_button(w, h, down):
    """A cream key in a dark rim, as the 15 x 15 buttons: pressed, its face is sunk and shaded."""
    face = "faceDown" if down else "face"
    body = [rect(0, 0, w, h, 3, fill="#2E1C10"), rect(1, 1, w - 2, h - 2, 2, fill=f"url(#{face})")]
    if down:
        body.append(rect(1, 1, w - 2, 4, 2, fill="url(#shadeTop)"))
        body.append(path(f"M{w - 1.5},3 V{h - 3} Q{w - 1.5},{h - 1.5} {w - 3},{h - 1.5} H3", fill="none",
                         stroke="#FFFFFF", stroke_opacity="0.4", stroke_width="1"))
    else:
        body.append(path(f"M1.5,{h - 3} V3 Q1.5,1.5 3,1.5 H{w - 3}", fill="none", stroke="#FFFFFF",
                         stroke_opacity="0.75", stroke_width="1"))
        body.append(path(f"M{w - 1.5},3 V{h - 3} Q{w - 1.5},{h - 1.5} {w - 3},{h - 1.5} H3", fill="none",
                         stroke="#7A4F2A", stroke_opacity="0.7", stroke_width="1"))
    return svg(w, h, [GRADIENTS[face], GRADIENTS["shadeTop"]], body)


def tv_button(down):
    """The options key: a little screen in brass, lit when pressed."""
    w, h = 15, 10
    screen = "#6A8A70" if down else "#23302A"
    body = [rect(0, 0, w, h, 2, fill="url(#bezel)"), rect(2, 1.5, w - 4, h - 3, 1.5, fill=screen),
            rect(2.5, 2, w - 5, 2.5, 1, fill="#FFFFFF", fill_opacity="0.25" if down else "0.12")]
    return svg(w, h, [GRADIENTS["bezel"]], body)


def launch_button(down):
    """The end-of-turn button: a round red key in its brass ring."""
    s, c = 30, 15
    lens = "#9A2A1A" if not down else "#5E140C"
    body = [circle(c, c, 14.5, fill="#2E1C10"), circle(c, c, 13.5, fill="url(#bezel)"),
            circle(c, c + (1 if down else 0), 10.5, fill=lens, stroke="#2A0A04", stroke_width="1"),
            path(f"M{c - 3.5},{c - 5} L{c + 5},{c} L{c - 3.5},{c + 5} Z", fill="#F3D9A6",
                 fill_opacity="0.55" if not down else "0.35", transform=f"translate(0,{1 if down else 0})")]
    if not down:
        body.append(circle(c - 3.5, c - 4.5, 3.2, fill="#FFFFFF", fill_opacity="0.25"))
    return svg(s, s, [GRADIENTS["bezel"]], body)


def sign(shape):
    """A status sign on an 80 x 80 field, drawn around its centre; the HUD tints it."""
    return svg(80, 80, [], [path(shape, fill="#FFFFFF", fill_rule="evenodd")])


def drop_shape():
    return "M40,10 C40,10 20,36 20,50 A20,20 0 0 0 60,50 C60,36 40,10 40,10 Z"


def flame_shape():
    return ("M40,8 C44,22 58,28 58,46 C58,62 50,72 40,72 C30,72 22,62 22,48 C22,38 28,32 30,26 "
            "C32,34 36,38 38,38 C36,28 38,18 40,8 Z M40,70 C34,70 31,64 32,58 C33,52 38,50 39,44 "
            "C42,50 48,54 48,60 C48,66 45,70 40,70 Z")


def weight_shape():
    return "M30,24 A10,10 0 1 1 50,24 L50,26 L62,26 L72,70 L8,70 L18,26 L30,26 Z M34,24 A6,6 0 1 0 46,24 A6,6 0 1 0 34,24 Z"


def cross_shape():
    return ("M40,6 L72,68 L8,68 Z M36,28 L44,28 L43,50 L37,50 Z M36,56 L44,56 L44,63 L36,63 Z")


def symbol_switch():
    return svg(100, 100, [], [path("M12,34 H70 V18 L92,40 L70,62 V46 H12 Z M88,66 H30 V82 L8,60 L30,38 V54 H88 Z",
                                   fill="#FFFFFF")])


def symbol_unload():
    return svg(100, 100, [], [path("M34,8 H66 V52 H80 L50,88 L20,52 H34 Z", fill="#FFFFFF"),
                              rect(20, 90, 60, 8, fill="#FFFFFF")])


def symbol_drop():
    return svg(100, 100, [], [path("M18,14 L86,14 L86,30 L48,30 L44,46 L30,46 L34,30 L18,30 Z", fill="#FFFFFF"),
                              path("M10,70 H90 V80 H10 Z M46,52 L54,52 L54,62 L62,62 L50,70 L38,62 L46,62 Z",
                                   fill="#FFFFFF")])


def symbol_ammo():
    return svg(100, 100, [], [path("M38,20 C38,8 62,8 62,20 V86 H38 Z M34,88 H66 V96 H34 Z", fill="#FFFFFF")])


def hp_box():
    return svg(100, 100, [], [path("M36,10 H64 V36 H90 V64 H64 V90 H36 V64 H10 V36 H36 Z M6,6 H94 V94 H6 Z "
                                   "M12,12 V88 H88 V12 Z", fill="#FFFFFF", fill_rule="evenodd")])


def morale_box():
    return svg(100, 100, [], [path("M50,8 L62,38 L94,40 L69,60 L78,92 L50,74 L22,92 L31,60 L6,40 L38,38 Z",
                                   fill="#FFFFFF")])


def minimap_mask():
    x, y, w, h = MINIMAP
    return svg(w, h, [], [rect(0, 0, w, h, 5, fill="#FFFFFF")])


def main():
    os.makedirs(OUT, exist_ok=True)
    files = {"BattleInterfaceBaseArt": base_art(), "BattleInterfaceGlass": glass(),
             "Button40x15Up": push_button(40, 15, False), "Button40x15Down": push_button(40, 15, True),
             "Button60x15Up": push_button(60, 15, False), "Button60x15Down": push_button(60, 15, True),
             "TVButtonUp": tv_button(False), "TVButtonDown": tv_button(True),
             "LaunchButtonUp": launch_button(False), "LaunchButtonDown": launch_button(True),
             "IndicatorBleeding": sign(drop_shape()), "IndicatorBurning": sign(flame_shape()),
             "IndicatorOverload": sign(weight_shape()), "IndicatorCriticallyWounded": sign(cross_shape()),
             "ButtonSymbolSwitch": symbol_switch(), "ButtonSymbolUnload": symbol_unload(),
             "ButtonSymbolDrop": symbol_drop(), "AmmoSymbol": symbol_ammo(), "HPBox": hp_box(),
             "MoraleBox": morale_box(), "MiniMapMask": minimap_mask()}
    for name, text in files.items():
        with open(os.path.join(OUT, name + ".svg"), "w") as out:
            out.write(text)


if __name__ == "__main__":
    main()
