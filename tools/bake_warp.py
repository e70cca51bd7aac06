#!/usr/bin/env python3
"""Bakes the noise warp of portrait layers (a group drawn through feTurbulence and
feDisplacementMap) into the group's geometry, so the layer needs no filter: every point of
its paths, of the clip paths it uses and the centre of its ellipses moves where the
displacement would have shown it. The noise is the one SVG defines for feTurbulence,
computed here as librsvg does. A displacement costs librsvg about 1 us a pixel.
Usage: tools/bake_warp.py files...  (rewrites them in place)"""
import math
import re
import sys

# feTurbulence as SVG defines it.
BSIZE, BM, PERLIN_N = 0x100, 0xFF, 0x1000
RAND_M, RAND_A, RAND_Q, RAND_R = 2147483647, 16807, 127773, 2836


def _random(seed):
    seed = RAND_A * (seed % RAND_Q) - RAND_R * (seed // RAND_Q)
    return seed + RAND_M if seed <= 0 else seed


class Turbulence:
    def __init__(self, seed):
        if seed <= 0:
            seed = -(seed % (RAND_M - 1)) + 1
        seed = min(seed, RAND_M - 1)
        self.lattice = list(range(BSIZE)) + [0] * (BSIZE + 2)
        self.gradient = [[[0.0, 0.0] for _ in range(BSIZE + BSIZE + 2)] for _ in range(4)]
        for k in range(4):
            for i in range(BSIZE):
                g = self.gradient[k][i]
                for j in range(2):
                    seed = _random(seed)
                    g[j] = ((seed % (BSIZE + BSIZE)) - BSIZE) / BSIZE
                s = math.sqrt(g[0] * g[0] + g[1] * g[1])
                if s:
                    g[0] /= s
                    g[1] /= s
        for i in range(BSIZE - 1, 0, -1):
            k = self.lattice[i]
            seed = _random(seed)
            j = seed % BSIZE
            self.lattice[i] = self.lattice[j]
            self.lattice[j] = k
        for i in range(BSIZE + 2):
            self.lattice[BSIZE + i] = self.lattice[i]
            for k in range(4):
                self.gradient[k][BSIZE + i] = list(self.gradient[k][i])

    def noise2(self, channel, x, y):
        t = x + PERLIN_N
        bx0 = int(t) & BM
        bx1 = (bx0 + 1) & BM
        rx0 = t - int(t)
        rx1 = rx0 - 1
        t = y + PERLIN_N
        by0 = int(t) & BM
        by1 = (by0 + 1) & BM
        ry0 = t - int(t)
        ry1 = ry0 - 1
        i, j = self.lattice[bx0], self.lattice[bx1]
        b00, b10 = self.lattice[i + by0], self.lattice[j + by0]
        b01, b11 = self.lattice[i + by1], self.lattice[j + by1]
        sx = rx0 * rx0 * (3 - 2 * rx0)
        sy = ry0 * ry0 * (3 - 2 * ry0)
        g = self.gradient[channel]
        u = rx0 * g[b00][0] + ry0 * g[b00][1]
        v = rx1 * g[b10][0] + ry0 * g[b10][1]
        a = u + sx * (v - u)
        u = rx0 * g[b01][0] + ry1 * g[b01][1]
        v = rx1 * g[b11][0] + ry1 * g[b11][1]
        b = u + sx * (v - u)
        return a + sy * (b - a)

    def fractal(self, channel, x, y, freq):
        """One octave of fractal noise, as a colour value from 0 to 1."""
        return max(0.0, min(1.0, (self.noise2(channel, x * freq, y * freq) + 1) / 2))


class Warp:
    """Where a displacement map shows a source point: q with q + d(q) = p."""

    def __init__(self, seed, freq, scale):
        self.noise, self.freq, self.scale = Turbulence(seed), freq, scale

    def shift(self, x, y):
        return (self.scale * (self.noise.fractal(0, x, y, self.freq) - 0.5),
                self.scale * (self.noise.fractal(1, x, y, self.freq) - 0.5))

    def __call__(self, x, y):
        qx, qy = x, y
        for _ in range(4):
            dx, dy = self.shift(qx, qy)
            qx, qy = x - dx, y - dy
        return qx, qy


def fmt(v):
    s = f"{v:.1f}".rstrip("0").rstrip(".")
    return "0" if s == "-0" else s


TOKEN = re.compile(r"[A-Za-z]|[-+]?(?:\d+\.?\d*|\.\d+)(?:[eE][-+]?\d+)?")
ARITY = {"M": 2, "L": 2, "H": 1, "V": 1, "C": 6, "S": 4, "Q": 4, "T": 2, "A": 7, "Z": 0}


# How far, in pixels, a baked outline may stray from where the warp would show it.
TOLERANCE = 0.2


def point_at(bezier, t):
    while len(bezier) > 1:
        bezier = [(a[0] + t * (b[0] - a[0]), a[1] + t * (b[1] - a[1])) for a, b in zip(bezier, bezier[1:])]
    return bezier[0]


def halves(bezier):
    levels = [bezier]
    while len(levels[-1]) > 1:
        prev = levels[-1]
        levels.append([((a[0] + b[0]) / 2, (a[1] + b[1]) / 2) for a, b in zip(prev, prev[1:])])
    return [lv[0] for lv in levels], [lv[-1] for lv in reversed(levels)]


def bend(bezier, move, depth=0):
    """A line or Bezier curve (its start point first) moved by move, as pieces (each without its
    start point), cut in halves until moving the control points follows the warp closely."""
    moved = [move(*p) for p in bezier]
    if depth < 5:
        for t in (0.25, 0.5, 0.75):
            want, got = move(*point_at(bezier, t)), point_at(moved, t)
            if math.dist(want, got) > TOLERANCE:
                left, right = halves(bezier)
                return bend(left, move, depth + 1) + bend(right, move, depth + 1)
    return [moved[1:]]


def warp_path(d, move, follow):
    """The path d with every point moved by move(x, y), written in absolute commands."""
    tokens = TOKEN.findall(d)
    out, i, cmd = [], 0, None
    cx = cy = sx = sy = 0.0
    lc = None
    while i < len(tokens):
        if tokens[i].isalpha():
            cmd = tokens[i]
            i += 1
            if cmd in "Zz":
                if follow:
                    out.extend("L%s,%s" % tuple(map(fmt, piece[0])) for piece in bend([(cx, cy), (sx, sy)], move)[:-1])
                out.append("Z")
                cx, cy = sx, sy
                continue
        up = cmd.upper()
        args = [float(t) for t in tokens[i:i + ARITY[up]]]
        i += ARITY[up]
        rel = cmd.islower()
        if up == "H":
            up, args = "L", [args[0] + (cx if rel else 0), cy]
            rel = False
        elif up == "V":
            up, args = "L", [cx, args[0] + (cy if rel else 0)]
            rel = False
        if up == "A":
            x, y = args[5] + (cx if rel else 0), args[6] + (cy if rel else 0)
            qx, qy = move(x, y)
            out.append(f"A{fmt(args[0])},{fmt(args[1])} {fmt(args[2])} {int(args[3])},{int(args[4])} {fmt(qx)},{fmt(qy)}")
            cx, cy = x, y
        else:
            pts = []
            for k in range(0, len(args), 2):
                x, y = args[k] + (cx if rel else 0), args[k + 1] + (cy if rel else 0)
                pts.append((x, y))
            if up == "S":
                up, pts = "C", [(2 * cx - lc[0], 2 * cy - lc[1]) if lc else (cx, cy)] + pts
            elif up == "T":
                up, pts = "Q", [(2 * cx - lc[0], 2 * cy - lc[1]) if lc else (cx, cy)] + pts
            # The noise bends a line within a few pixels: pieces are cut so they bend with it.
            pieces = bend([(cx, cy)] + pts, move) if follow and up != "M" else [[move(*p) for p in pts]]
            for piece in pieces:
                out.append(up + " ".join("%s,%s" % tuple(map(fmt, p)) for p in piece))
            lc = pts[-2] if up in "CQ" else None
            cx, cy = pts[-1]
            if up == "M":
                sx, sy = cx, cy
                cmd = "l" if rel else "L"
            continue
        lc = None
    return " ".join(out)


def affine(transform):
    m = [1.0, 0.0, 0.0, 1.0, 0.0, 0.0]
    for kind, a in re.findall(r"(\w+)\(([^)]*)\)", transform or ""):
        v = [float(x) for x in re.split(r"[\s,]+", a.strip())]
        if kind == "translate":
            n = [1, 0, 0, 1, v[0], v[1] if len(v) > 1 else 0]
        elif kind == "scale":
            n = [v[0], 0, 0, v[1] if len(v) > 1 else v[0], 0, 0]
        elif kind == "rotate":
            c, s = math.cos(math.radians(v[0])), math.sin(math.radians(v[0]))
            ox, oy = (v[1], v[2]) if len(v) > 2 else (0, 0)
            n = [c, s, -s, c, ox - c * ox + s * oy, oy - s * ox - c * oy]
        elif kind == "matrix":
            n = v
        else:
            raise ValueError(kind)
        m = [m[0] * n[0] + m[2] * n[1], m[1] * n[0] + m[3] * n[1], m[0] * n[2] + m[2] * n[3],
             m[1] * n[2] + m[3] * n[3], m[0] * n[4] + m[2] * n[5] + m[4], m[1] * n[4] + m[3] * n[5] + m[5]]
    return m


def through(m, warp):
    """warp applied in the picture's space to points given in a space m maps to it."""
    det = m[0] * m[3] - m[1] * m[2]

    def move(x, y):
        wx, wy = warp(m[0] * x + m[2] * y + m[4], m[1] * x + m[3] * y + m[5])
        wx, wy = wx - m[4], wy - m[5]
        return (m[3] * wx - m[2] * wy) / det, (-m[1] * wx + m[0] * wy) / det

    return move


ELEMENT = re.compile(r"<(/?)(\w+)((?:\s+[\w:-]+=\"[^\"]*\")*)\s*(/?)>")


def warp_span(text, warp, clips):
    """The elements of text (one group's content) with their geometry warped; notes clip paths used."""
    out, pos, stack = [], 0, [[1.0, 0.0, 0.0, 1.0, 0.0, 0.0]]
    for m in ELEMENT.finditer(text):
        out.append(text[pos:m.start()])
        pos = m.end()
        closing, tag, attrs, empty = m.groups()
        if closing:
            stack.pop()
            out.append(m.group(0))
            continue
        t = re.search(r'\stransform="([^"]*)"', attrs)
        mine = stack[-1]
        if t:
            n = affine(t.group(1))
            p = mine
            mine = [p[0] * n[0] + p[2] * n[1], p[1] * n[0] + p[3] * n[1], p[0] * n[2] + p[2] * n[3],
                    p[1] * n[2] + p[3] * n[3], p[0] * n[4] + p[2] * n[5] + p[4], p[1] * n[4] + p[3] * n[5] + p[5]]
        move = through(mine, warp)
        for c in re.findall(r'clip-path="url\(#([^)]*)\)"', attrs):
            clips.add(c)
        # Outlines of filled shapes follow the noise closely; thin strokes within them keep their points.
        follow = not re.search(r'\sfill="none"', attrs)
        attrs = re.sub(r'(\sd=")([^"]*)"', lambda a: a.group(1) + warp_path(a.group(2), move, follow) + '"', attrs)
        if tag in ("ellipse", "circle"):
            cx = float(re.search(r'\scx="([^"]*)"', attrs).group(1))
            cy = float(re.search(r'\scy="([^"]*)"', attrs).group(1))
            qx, qy = move(cx, cy)
            attrs = re.sub(r'(\scx=")[^"]*"', lambda a: a.group(1) + fmt(qx) + '"', attrs)
            attrs = re.sub(r'(\scy=")[^"]*"', lambda a: a.group(1) + fmt(qy) + '"', attrs)
        out.append(f"<{tag}{attrs}{'/' if empty else ''}>")
        if not empty:
            stack.append(mine)
    out.append(text[pos:])
    return "".join(out)


def element_end(text, start):
    """The end of the element starting at start."""
    depth = 0
    for m in ELEMENT.finditer(text, start):
        if m.group(1):
            depth -= 1
        elif not m.group(4):
            depth += 1
        if depth == 0:
            return m.end()
    raise ValueError("unclosed element")


FILTER = re.compile(r'<filter id="([^"]*)" filterUnits="userSpaceOnUse"[^>]*><feTurbulence type="fractalNoise" '
                    r'baseFrequency="([^"]*)" numOctaves="1" seed="([^"]*)" result="t"\s*/>'
                    r'<feDisplacementMap in="SourceGraphic" in2="t" scale="([^"]*)" xChannelSelector="R" '
                    r'yChannelSelector="G"\s*/></filter>')


def bake(text):
    for f in list(FILTER.finditer(text)):
        fid, freq, seed, scale = f.group(1), float(f.group(2)), int(f.group(3)), float(f.group(4))
        warp = Warp(seed, freq, scale)
        clips = set()
        use = f' filter="url(#{fid})"'
        while use in text:
            at = text.index(use)
            start = text.rindex("<", 0, at)
            end = element_end(text, start)
            element = text[start:end].replace(use, "", 1)
            text = text[:start] + warp_span(element, warp, clips) + text[end:]
        for c in clips:
            m = re.search(r'<clipPath id="%s">' % re.escape(c), text)
            end = element_end(text, m.start())
            text = text[:m.start()] + warp_span(text[m.start():end], warp, set()) + text[end:]
        text = text.replace(f.group(0), "")
    return text


def main():
    args = sys.argv[1:]
    for path in args:
        with open(path) as f:
            text = f.read()
        out = bake(text)
        if out == text:
            print(f"{path}: no warp filter, left as it is", file=sys.stderr)
            continue
        with open(path, "w") as f:
            f.write(out)


if __name__ == "__main__":
    main()
