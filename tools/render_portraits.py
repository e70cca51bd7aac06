#!/usr/bin/env python3
"""Composes sample portraits from the mask layers in assets/art/portrait/.

Each layer is tinted the way the game does it (out = R*Rc + G*Gc + B*Bc per
channel, /255, clamped) with an feColorMatrix, laid in the game's order with
its offsets, and the sheets are rendered by rsvg-convert.

  tools/render_portraits.py [--seed N] [--count N] [--out DIR]
      sheet.png     random people at 250 px, sheet80.png the same at 80 px
  tools/render_portraits.py --vary hair [--gender 1] [--age 35]
      vary-hair.png one person with every picture of that layer
  tools/render_portraits.py --masks
      masks.png     every mask as drawn, untinted
  tools/render_portraits.py --check
      reports masks that are not 250x250, whose channels add up past full
      intensity, or that paint a channel their layer does not tint
  --set part=N and --color name=RRGGBB fix parts and colours of the people.

Needs Python 3 (standard library only) and rsvg-convert (librsvg2-bin).
"""
import argparse
import math
import os
import random
import re
import shutil
import subprocess
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from png_diff import read_png_rows  # noqa: E402

ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
ART = os.path.join(ROOT, "assets", "art", "portrait")

# Layer order with the person's colour keys for R, G and B (None is black).
LAYERS = [
    ("BackHair", "skin", None, "hair"),
    ("Shoulders", "skin", "shade", None),
    ("Shirt", None, None, "shirt"),
    ("Necklace", "raw", None, None),
    ("BackBeard", "skin", None, "beard"),
    ("Head", "skin", "shade", "bristle"),
    ("EyeSockets", "eyeSockets", None, None),
    ("Ears", "skin", "shade", None),
    ("Wrinkles", "skin", "shade", None),
    ("Eyes", "eyeSockets", "eyes", "eyeWhite"),
    ("Eyebrows", "skin", None, "eyebrows"),
    ("Nose", "skin", "shade", None),
    ("Mouth", "skin", "teeth", "lips"),
    ("Whiskers", "skin", None, "hair"),
    ("Beard", "skin", None, "beard"),
    ("Moustache", "skin", None, "beard"),
    ("Hair", "skin", None, "hair"),
]

NO_BACK_HAIR = {1, 14, 18, 20, 21, 23, 24, 29, 31}
BACK_BEARDS = {3, 4, 11, 13, 17, 18}


def options(part, gender, age):
    man = gender == 1
    if part == "hair":
        if not man:
            return [0, 1, 2, 3, 4, 5, 6, 10, 12, 14, 30, 31]
        if age < 30:
            return [0, 1, 2, 3, 4, 5, 6, 7, 10, 11, 12, 13, 14, 17, 19, 20, 21, 23, 24, 25, 26, 27, 28]
        if age < 45:
            return [0, 1, 2, 3, 4, 5, 6, 7, 8, 10, 11, 12, 13, 14, 15, 16, 17, 18, 19, 20, 21, 22, 23, 24, 25, 26, 27, 28, 29]
        return [0, 1, 6, 7, 8, 9, 12, 13, 15, 16, 18, 19, 20, 21, 22, 24, 29]
    if part == "head":
        if not man:
            return [1, 2, 9]
        if age < 25:
            return [1, 2, 3, 6, 9]
        if age < 40:
            return [1, 2, 3, 4, 6, 8, 9]
        return [1, 3, 4, 5, 6, 7, 8, 9]
    if part == "mouth":
        return [2, 3, 4, 5, 6, 7, 9, 11] if man else [1, 8, 9, 10, 11, 12]
    if part == "nose":
        return [1, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 15, 16] if man else [2, 6, 11, 13, 14, 15, 16]
    if part == "eyebrows":
        return [1, 3, 4, 6, 7, 8, 9, 10, 11] if man else [2, 5, 7]
    if part == "eyes":
        return [1, 2, 4, 5, 6, 7, 8, 9, 10, 11] if man else [1, 3, 10, 11, 12, 13]
    if part == "ears":
        return [1, 2, 3, 4, 5, 6, 7]
    if part == "beard":
        if not man or age < 22:
            return [0]
        if age < 30:
            return [0, 1, 2, 4, 7, 8, 9, 10, 11, 12, 13, 15, 16, 19]
        if age < 40:
            return [0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16, 19]
        return [0, 1, 3, 4, 5, 6, 7, 8, 11, 12, 14, 15, 16, 17, 18]
    if part == "moustache":
        if not man or age < 18:
            return [0]
        if age < 24:
            return [0, 3, 8, 15, 17]
        if age < 30:
            return [0, 1, 4, 5, 8, 9, 10, 11, 13, 14, 15]
        if age < 40:
            return [0, 2, 4, 5, 7, 9, 10, 11, 12, 13, 14]
        return [0, 2, 7, 9, 11, 12, 13, 14, 16]
    if part == "wrinkles":
        return [0, 1, 2, 3, 4, 5] if man else [0, 6, 7, 8, 9]
    if part == "whiskers":
        return [0, 1, 2, 3] if man and age >= 19 else [0]
    if part == "shirt":
        return [0, 1, 2, 3, 4]
    if part == "necklace":
        return [0, 1]
    if part == "shoulders":
        return [1]
    raise ValueError(part)


def hsv2rgb(h, s, v):
    if v <= 0:
        return (0, 0, 0)
    h = (h % 360) / 60.0
    s /= 100.0
    v /= 100.0
    i = math.floor(h)
    f = h - i
    p, q, t = v * (1 - s), v * (1 - s * f), v * (1 - s * (1 - f))
    r, g, b = [(v, t, p), (q, v, p), (p, v, t), (p, q, v), (t, p, v), (v, p, q)][int(i) % 6]
    return (math.floor(r * 255), math.floor(g * 255), math.floor(b * 255))


def rgb2hsv(r, g, b):
    if r == 0 and g == 0 and b == 0:
        return (0.0, 0.0, 0.0)
    r, g, b = r / 255.0, g / 255.0, b / 255.0
    mx, mn = max(r, g, b), min(r, g, b)
    if mx == mn:
        h = 0.0
    elif mx == r:
        h = 60 * (g - b) / (mx - mn)
    elif mx == g:
        h = 60 * (b - r) / (mx - mn) + 120
    else:
        h = 60 * (r - g) / (mx - mn) + 240
    if h < 0:
        h += 360
    return (h, (mx - mn) / mx * 100, mx * 100)


def col(h, s, v, bc):
    return (*hsv2rgb(h, s, v), bc)


def make_person(rng, gender=None, age=None):
    """A person's parts and colours, drawn like the game draws them."""
    R = rng.random
    I = rng.randint
    g = gender or (2 if R() < 0.3 else 1)
    a = age if age is not None else I(16, 54)
    p = {"gender": g, "age": a}
    t = R()
    race = R()
    if race < 0.3 and t < 0.5:
        t = 0.5
    if race > 0.7 and t < 0.3:
        t = 0.3
    if race > 0.7 and t > 0.7:
        t = 0.7
    skin = col(25 - abs(race - 0.5) * 20, 20 + t * 15, 90 - t * 45, 0.9 + R() * 0.2)
    sh, ss, sv = rgb2hsv(*skin[:3])
    if g == 1:
        lips = (sh - I(1, 6), ss + I(1, 7), sv - I(0, 3), 0.85 + R() * 0.2)
    else:
        lips = (sh - I(5, 15), ss + I(5, 15), sv - I(5, 15), 0.75 + R() * 0.2)
    lips = col(max(lips[0], 0), min(lips[1], 255), max(lips[2], 0), lips[3])
    if a > 40 and R() < a / 100 - race / 3:
        hair = col(0, 0, 60 + R() * 40, 1)
    elif race < 0.1 or R() < 0.5 - race / 2:
        hair = col(10 + R() * 10, 50 + R() * 30, 5 + R() * 20, 0.8 + R() * 0.2)
    elif race > 0.9 or R() < race / 4:
        hair = col(30 + R() * 10, 15 + R() * 7, 80 + R() * 10, 1 + R() * 0.2)
    elif R() < 0.2 + race / 10:
        hair = col(5 + R() * 30, 60 + R() * 20, 40 + R() * 20, 1)
    elif R() < race / 10 + 0.1:
        hair = col(40 + R() * 10, 15 + R() * 10, 55 + R() * 20, 1 + R() * 0.1)
    else:
        v = 20 + R() * 80
        hair = col(40 - v / 5, 100 - v, v, 0.8 + R() * 0.4)
    hh, hs, hv = rgb2hsv(*hair[:3])
    if R() < 0.5:
        beard = hair
    elif R() < 0.9:
        bh = hh + R() * 10 - 5
        bs = min(max(hs + R() * 10 - 5, 0), 100)
        bv = min(max(hv + R() * 10 - 5, 0), 100)
        while bh < 0:
            bh += 360
        beard = col(bh, bs, bv, hair[3] - 0.1 + R() * 0.2)
    else:
        beard = col(R() * 360, 70 + R() * 20, 40 + R() * 30, 1)
    brows = col(hh, min(hs + 5 + R() * 10, 100), max(hv - 10 - R() * 20, 0), hair[3] * 0.9)
    if g == 1 and R() < 0.8 and a > 18:
        s2 = min(hs + 2 + R() * 20, 100)
        v2 = max(hv - 20 - R() * 50, 0)
        m = min(R() * (a / 18 - 1), 1)
        v2 = min(sv, v2)
        bristle = col((hh * m + sh * (1 - m)) / 2, (s2 * m + ss * (1 - m)) / 2,
                      (v2 * m + sv * (1 - m)) / 2, hair[3] * m + skin[3] * (1 - m))
    else:
        bristle = col(min(sh + 5, 359), ss, max(sv - 5, 0), skin[3] - 0.1)
    if R() < 0.05:
        hair = col(R() * 360, 70 + R() * 20, 40 + R() * 30, 1)
        if R() < 0.5:
            beard = hair
    if R() < race:
        eyes = col(120 + R() * 130, 5 + R() * 30, 40 + R() * 20, 1 + R() * 0.2)
    else:
        eyes = col(R() * 40, 60 + R() * 20, R() * 20, 0.8 + R() * 0.2)
    sv2 = I(10, 100)
    shirt = col(I(0, 360), round(I(0, 20) * (150 - sv2) / 150), sv2, 0.8 + R() * 0.2)
    if g == 1 or R() < 0.5:
        if R() <= 0.05:
            sockets = (0, 0, 0, 1)
        else:
            sockets = col(max(sh - I(2, 10), 0), min(max(ss + I(-5, 10), 0), 255), max(sv - I(0, 3), 0), 0.85 + R() * 0.2)
    else:
        sockets = col(I(0, 359), min(ss + I(0, 20), 255), max(sv - I(5, 20), 0), 0.75 + R() * 0.2)
    shh, shs, shv = rgb2hsv(*skin[:3])
    shade = col(max(shh - 10, 0), min(shs + 10, 100), shv, 1)
    p["col"] = dict(skin=skin, lips=lips, hair=hair, beard=beard, eyebrows=brows, bristle=bristle,
             eyes=eyes, shirt=shirt, shade=shade,
             eyeWhite=(240, 225, 210, 1), teeth=(250, 240, 230, 1))
    for part in ["shoulders", "hair", "head", "mouth", "nose", "eyebrows", "eyes", "ears", "beard", "moustache"]:
        p[part] = rng.choice(options(part, g, a))
    p["whiskers"] = 0 if R() < 0.9 else rng.choice(options("whiskers", g, a))
    p["shirt"] = rng.choice(options("shirt", g, a))
    p["necklace"] = rng.choice(options("necklace", g, a)) if R() > 0.4 else 0
    if R() < 0.5:
        p["beard"] = 0
    if R() < 0.05:
        p["moustache"] = 0
    p["wrinkles"] = 0
    w = options("wrinkles", g, a)
    k = (a - 30) // 5 if g == 1 else (a - 35) // 5
    if k >= 0 and k < len(w):
        p["wrinkles"] = w[k]
    # without the socket picture the lids take the skin colour
    p["eyeSockets"] = 1 if R() < 0.7 else 0
    p["col"]["eyeSockets"] = sockets if p["eyeSockets"] else skin
    return p


def part_number(p, layer):
    if layer == "BackHair":
        h = p["hair"]
        return 0 if h in NO_BACK_HAIR else h
    if layer == "BackBeard":
        return p["beard"] if p["beard"] in BACK_BEARDS else 0
    key = layer[0].lower() + layer[1:]
    return p.get(key, 0)


def offset(p, layer):
    dx = dy = 0
    if layer in ("Beard", "BackBeard") and p["beard"] not in (4, 9, 19):
        if p["head"] == 4:
            dx = -1
        elif p["head"] == 7:
            dx, dy = -7, 2
    if layer == "Moustache" or (layer == "Beard" and p["beard"] == 9):
        m = p["mouth"]
        if m == 5:
            dy = -3
        elif m == 2:
            dx = -2
        elif m == 6:
            dx, dy = -3, -3
    return dx, dy


_cache = {}


def layer_svg(name, prefix):
    """The body of a layer file with its ids made unique."""
    path = os.path.join(ART, name + ".svg")
    if path not in _cache:
        if not os.path.exists(path):
            _cache[path] = None
        else:
            with open(path, encoding="utf-8") as f:
                _cache[path] = f.read()
    text = _cache[path]
    if text is None:
        return None
    text = re.sub(r"<\?xml[^>]*\?>", "", text)
    text = re.sub(r'id="([^"]+)"', lambda m: f'id="{prefix}{m.group(1)}"', text)
    text = re.sub(r"url\(#([^)]+)\)", lambda m: f"url(#{prefix}{m.group(1)})", text)
    text = re.sub(r'href="#([^"]+)"', lambda m: f'href="#{prefix}{m.group(1)}"', text)
    return text


def tint_filter(fid, rc, gc, bc):
    rows = []
    cols = [c or (0, 0, 0, 1) for c in (rc, gc, bc)]
    for ch in range(3):
        rows.append(" ".join(f"{c[ch] * c[3] / 255:.4f}" for c in cols) + " 0 0")
    rows.append("0 0 0 1 0")
    return (f'<filter id="{fid}" filterUnits="userSpaceOnUse" x="-20" y="-20" width="290" height="290" '
            f'color-interpolation-filters="sRGB"><feColorMatrix type="matrix" values="{"  ".join(rows)}"/></filter>')


_uid = [0]


def portrait(p, missing):
    """SVG fragment of one 250x250 portrait."""
    out = []
    for layer, rk, gk, bk in LAYERS:
        num = part_number(p, layer)
        if not num:
            continue
        name = f"CP{layer}{num}"
        _uid[0] += 1
        pre = f"u{_uid[0]}_"
        body = layer_svg(name, pre)
        if body is None:
            missing.add(name)
            continue
        dx, dy = offset(p, layer)
        def c(k):
            if k is None:
                return None
            return p["col"][k]
        if rk == "raw":
            out.append(f'<g transform="translate({dx},{dy})">{body}</g>')
        else:
            fid = f"t{_uid[0]}"
            out.append(f'<defs>{tint_filter(fid, c(rk), c(gk), c(bk))}</defs>')
            out.append(f'<g transform="translate({dx},{dy})"><g filter="url(#{fid})">{body}</g></g>')
    return "".join(out)


def label(p):
    g = "man" if p["gender"] == 1 else "woman"
    keys = ["hair", "head", "eyes", "nose", "mouth", "beard", "moustache", "shirt", "wrinkles"]
    short = {"hair": "Hr", "head": "Hd", "eyes": "Ey", "nose": "No", "mouth": "Mo", "beard": "Bd",
             "moustache": "Mu", "shirt": "Sh", "wrinkles": "Wr"}
    return f"{g} {p['age']}: " + " ".join(f"{short[k]}{p[k]}" for k in keys)


def sheet(cells, cols, size, out_svg, out_png, labels=True):
    pad = 10
    lab = 16 if labels else 0
    rows = (len(cells) + cols - 1) // cols
    W = cols * (size + pad) + pad
    H = rows * (size + pad + lab) + pad
    s = size / 250.0
    parts = [f'<svg xmlns="http://www.w3.org/2000/svg" width="{W}" height="{H}" viewBox="0 0 {W} {H}">',
             f'<rect width="{W}" height="{H}" fill="#231710"/>']
    for i, (frag, text) in enumerate(cells):
        x = pad + (i % cols) * (size + pad)
        y = pad + (i // cols) * (size + pad + lab)
        parts.append(f'<rect x="{x}" y="{y}" width="{size}" height="{size}" fill="#8C6A48"/>')
        parts.append(f'<svg x="{x}" y="{y}" width="{size}" height="{size}" viewBox="0 0 250 250">{frag}</svg>')
        if labels and text:
            fs = 10 if size >= 150 else 8
            parts.append(f'<text x="{x}" y="{y + size + 12}" font-family="DejaVu Sans" font-size="{fs}" fill="#F1E2C0">{text}</text>')
    parts.append("</svg>")
    with open(out_svg, "w", encoding="utf-8") as f:
        f.write("\n".join(parts))
    subprocess.run(["rsvg-convert", "-o", out_png, out_svg], check=True)
    print(out_png)


def read_png(path):
    """RGBA rows of an 8-bit RGBA PNG as written by rsvg-convert."""
    w, h, channels, rows = read_png_rows(path)
    if channels != 4:
        raise ValueError(f"{path}: not 8-bit RGBA")
    return w, h, rows


def check(out_dir):
    """Flags masks whose channels add up past full intensity (they would tint too bright)."""
    bad = 0
    tmp = os.path.join(out_dir, "check.png")
    for f in sorted(os.listdir(ART)):
        if not f.endswith(".svg") or f.startswith("CPNecklace"):
            continue
        subprocess.run(["rsvg-convert", "-o", tmp, os.path.join(ART, f)], check=True)
        w, h, rows = read_png(tmp)
        layer = re.sub(r"^CP|\d+\.svg$", "", f)
        used = [k is not None for k in next(l[1:] for l in LAYERS if l[0] == layer)]
        over = stray = 0
        worst = 0
        for line in rows:
            for i in range(0, len(line), 4):
                if line[i + 3] == 0:
                    continue
                s = line[i] + line[i + 1] + line[i + 2]
                worst = max(worst, s)
                if s > 265:
                    over += 1
                # a channel the layer does not tint would come out black
                if any(line[i + c] > 12 and not used[c] for c in range(3)):
                    stray += 1
        if w != 250 or h != 250 or over or stray:
            bad += 1
            print(f"{f}: {w}x{h}, {over} pixels over full intensity (worst sum {worst}), {stray} in an untinted channel")
    os.remove(tmp)
    print("check:", "all masks clean" if not bad else f"{bad} masks to look at")


def main():
    ap = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    ap.add_argument("--seed", type=int, default=7)
    ap.add_argument("--count", type=int, default=12)
    ap.add_argument("--out", default=os.path.join(ROOT, "build", "portraits", "test-out"))
    ap.add_argument("--vary", help="layer part to cycle, e.g. hair, beard, head")
    ap.add_argument("--gender", type=int)
    ap.add_argument("--age", type=int)
    ap.add_argument("--set", action="append", default=[], help="part=number for the base person")
    ap.add_argument("--color", action="append", default=[], help="colour=RRGGBB for the base person, e.g. hair=8C4A2B")
    ap.add_argument("--masks", action="store_true")
    ap.add_argument("--check", action="store_true", help="size and channel-sum check of every mask")
    args = ap.parse_args()
    if not shutil.which("rsvg-convert"):
        sys.exit("render_portraits: rsvg-convert missing (apt-get install librsvg2-bin)")
    os.makedirs(args.out, exist_ok=True)
    rng = random.Random(args.seed)
    missing = set()

    if args.check:
        check(args.out)
        return

    if args.masks:
        names = sorted(f[:-4] for f in os.listdir(ART) if f.endswith(".svg"))
        key = lambda s: (re.sub(r"\d+$", "", s), int(re.search(r"(\d+)$", s).group(1)))
        names.sort(key=key)
        cells = []
        for nm in names:
            _uid[0] += 1
            cells.append((layer_svg(nm, f"m{_uid[0]}_"), nm))
        sheet(cells, 12, 125, os.path.join(args.out, "masks.svg"), os.path.join(args.out, "masks.png"))
        return

    def apply_sets(p):
        for kv in args.set:
            k, v = kv.split("=")
            p[k] = int(v)
        for kv in args.color:
            k, v = kv.split("=")
            p["col"][k] = (int(v[0:2], 16), int(v[2:4], 16), int(v[4:6], 16), 1)
        return p

    if args.vary:
        base = apply_sets(make_person(rng, args.gender or 1, args.age if args.age is not None else 35))
        part = args.vary
        # every number some gender and age can be given
        nums = sorted({v for g in (1, 2) for a in range(16, 61) for v in options(part, g, a)})
        cells = []
        for v in nums:
            q = dict(base)
            q[part] = v
            cells.append((portrait(q, missing), f"{part} {v}"))
        sheet(cells, 8, 200, os.path.join(args.out, f"vary-{part}.svg"), os.path.join(args.out, f"vary-{part}.png"))
    else:
        people = []
        for i in range(args.count):
            if i % 4 == 3:
                people.append(make_person(rng, 2))
            elif i % 4 == 2:
                people.append(make_person(rng, 1, rng.randint(42, 54)))
            else:
                people.append(make_person(rng, 1))
        people = [apply_sets(p) for p in people]
        cells = [(portrait(p, missing), label(p)) for p in people]
        sheet(cells, 6, 250, os.path.join(args.out, "sheet.svg"), os.path.join(args.out, "sheet.png"))
        sheet(cells, 6, 80, os.path.join(args.out, "sheet80.svg"), os.path.join(args.out, "sheet80.png"), labels=False)
    if missing:
        print("missing:", " ".join(sorted(missing)))


if __name__ == "__main__":
    main()
