#!/usr/bin/env python3
"""Rewrites icons drawn through the shared "look" filter (an outline by dilating the
picture's alpha with a square, softened by a fine blur, a drop shadow of it and a grain
over the picture) so the outline is geometry: the picture's own shapes, stroked wide in
one dark colour below it. The square is matched by four copies stroked -w wide on each
side and moved -d along both diagonals, plus one copy stroked -c wide in place for the
notches between them. librsvg spends about 20 ms on the dilation, the fine blur and the
second octave of grain at 250 x 250; strokes cost next to nothing. The shadow is still a
blur of the outline's alpha, the grain still noise kept to the picture.
Usage: tools/icon_outline.py [-w half] [-d shift] [-c half] files...  (rewrites them in place)"""
import math
import os
import re
import subprocess
import sys
import tempfile
import xml.etree.ElementTree as ET

from png_diff import read_png

SHAPES = {"path", "circle", "ellipse", "rect", "polygon", "polyline", "line"}
GEOMETRY = {"d", "cx", "cy", "r", "rx", "ry", "x", "y", "width", "height", "points", "x1", "y1", "x2", "y2",
            "transform", "fill-rule", "opacity", "stroke-dasharray", "clip-path"}


def linear(transform):
    """The linear part (a, b, c, d) of an SVG transform list of translations, rotations and scales."""
    m = (1.0, 0.0, 0.0, 1.0)
    for kind, args in re.findall(r"(\w+)\(([^)]*)\)", transform or ""):
        v = [float(x) for x in re.split(r"[\s,]+", args.strip())]
        if kind == "rotate":
            c, s = math.cos(math.radians(v[0])), math.sin(math.radians(v[0]))
            n = (c, s, -s, c)
        elif kind == "scale":
            n = (v[0], 0.0, 0.0, v[1] if len(v) > 1 else v[0])
        elif kind == "translate":
            continue
        else:
            raise ValueError(f"transform {kind} not handled")
        m = (m[0] * n[0] + m[2] * n[1], m[1] * n[0] + m[3] * n[1], m[0] * n[2] + m[2] * n[3], m[1] * n[2] + m[3] * n[3])
    return m


def times(m, n):
    return (m[0] * n[0] + m[2] * n[1], m[1] * n[0] + m[3] * n[1], m[0] * n[2] + m[2] * n[3], m[1] * n[2] + m[3] * n[3])


def outline(element, spread, inherited, paints):
    """The element's outline: every shape stroked wide in black, once for each (dx, dy, half) of
    spread, moved by (dx, dy) and widened by half on each side, both in the picture's units. A
    translucent shape's copies are grouped so its outline is as translucent as the shape."""
    style = dict(inherited)
    for k in ("fill", "stroke", "stroke-width"):
        if k in element.attrib:
            style[k] = element.attrib[k]
    tag = element.tag
    if tag == "g":
        style["m"] = times(inherited["m"], linear(element.get("transform")))
        copy = ET.Element("g", {k: v for k, v in element.attrib.items() if k in ("transform", "clip-path", "opacity")})
        for child in element:
            copy.extend(outline(child, spread, style, paints))
        return [copy]
    if tag not in SHAPES:
        return []
    m = inherited["m"]
    own = times(m, linear(element.get("transform")))
    scale = math.sqrt(abs(own[0] * own[3] - own[1] * own[2]))
    det = m[0] * m[3] - m[1] * m[2]
    stroked = style["stroke"] != "none"
    width = float(style["stroke-width"]) if stroked else 0.0
    # A fill that fades (a gradient with stop-opacity) gives an outline that fades with it,
    # drawn once: overlapping copies would darken it.
    paint = style["fill"] if style["fill"] in paints else "#000"
    if paint != "#000":
        spread = [max(spread, key=lambda s: s[2] - abs(s[0]) - abs(s[1]))]
    attrs = {k: v for k, v in element.attrib.items() if k in GEOMETRY and k != "opacity"}
    copies = []
    for dx, dy, half in spread:
        c = dict(attrs)
        lx, ly = (m[3] * dx - m[2] * dy) / det, (-m[1] * dx + m[0] * dy) / det
        if lx or ly:
            c["transform"] = f"translate({lx:.4g} {ly:.4g}) " + attrs.get("transform", "")
            c["transform"] = c["transform"].strip()
        c["fill"] = "none" if style["fill"] == "none" or tag == "line" else paint
        c.update({"stroke": paint, "stroke-width": f"{width + 2 * half / scale:.4g}", "stroke-linejoin": "round",
                  "stroke-linecap": "round"})
        copies.append(ET.Element(tag, c))
    group = ET.Element("g", {"opacity": element.get("opacity")} if "opacity" in element.attrib else {})
    group.extend(copies)
    return [group]


def prune(line, head):
    """Leaves out of the outline every shape's copies that other opaque copies cover: most
    of an icon's detail lies within its body, and wide strokes are what the outline costs."""
    parent = {c: p for p in line.iter() for c in p}
    shapes = [g for g in line.iter() if g.tag == "g" and g.get("opacity") is None and len(g) and g[0].tag in SHAPES]
    shapes += [g for g in line.iter() if g.tag == "g" and g.get("opacity") is not None and len(g) and g[0].tag in SHAPES]
    alphas = []
    with tempfile.TemporaryDirectory() as tmp:
        for i, shape in enumerate(shapes):
            keep = ET.Element("g")
            chain, node = [], shape
            while node is not line:
                chain.append(node)
                node = parent[node]
            # The shape alone, inside its groups (their transforms and clips).
            outer = keep
            for node in reversed(chain[1:]):
                outer = ET.SubElement(outer, "g", dict(node.attrib))
            outer.append(shape)
            svg = os.path.join(tmp, "s.svg")
            with open(svg, "w") as f:
                f.write(head + ET.tostring(keep, encoding="unicode") + "</svg>")
            subprocess.run(["rsvg-convert", svg, "-o", os.path.join(tmp, "s.png")], check=True)
            w, h, px = read_png(os.path.join(tmp, "s.png"))
            alphas.append([p[3] for p in px])
    covered = [0] * len(alphas[0]) if alphas else []
    for a in alphas:
        for j, v in enumerate(a):
            covered[j] += v >= 254
    for shape, a in zip(shapes, alphas):
        if all(covered[j] - (v >= 254) > 0 for j, v in enumerate(a) if v):
            for j, v in enumerate(a):
                covered[j] -= v >= 254
            parent[shape].remove(shape)
    for g in list(line.iter()):
        for c in list(g):
            if c.tag == "g" and not c.attrib and all(k.tag in SHAPES for k in c):
                at = list(g).index(c)
                g.remove(c)
                for n, k in enumerate(c):
                    g.insert(at + n, k)


def rewrite(text, half, shift, centre):
    look = re.search(r'<filter id="look"[^>]*>.*?</filter>', text)
    if not look:
        return None
    f = look.group(0)
    region = re.search(r'filterUnits="userSpaceOnUse" (x="[^"]*" y="[^"]*" width="[^"]*" height="[^"]*")', f).group(1)
    line_colour, shadow_colour = re.findall(r'<feFlood flood-color="([^"]*)" flood-opacity="([^"]*)"', f)
    offset = re.search(r'<feOffset in="d" (dx="[^"]*" dy="[^"]*")', f).group(1)
    blur = re.search(r'<feOffset[^>]*/><feGaussianBlur stdDeviation="([^"]*)"', f).group(1)
    # One octave: the second is finer than a pixel once the icon is shown at its size.
    turbulence = re.sub(r'numOctaves="\d+"', 'numOctaves="1"', re.search(r"<feTurbulence [^>]*/>", f).group(0))
    matrix = re.search(r"<feColorMatrix [^>]*/>", f).group(0)
    head = f'<filter id="%s" filterUnits="userSpaceOnUse" {region} color-interpolation-filters="sRGB">'
    shade = (head % "shade" + f'<feOffset in="SourceAlpha" {offset}/><feGaussianBlur stdDeviation="{blur}" result="sb"/>'
             f'<feFlood flood-color="{shadow_colour[0]}" flood-opacity="{shadow_colour[1]}"/>'
             '<feComposite in2="sb" operator="in" result="shadow"/>'
             f'<feFlood flood-color="{line_colour[0]}" flood-opacity="{line_colour[1]}"/>'
             '<feComposite in2="SourceAlpha" operator="in" result="line"/>'
             '<feMerge><feMergeNode in="shadow"/><feMergeNode in="line"/></feMerge></filter>')
    grain = (head % "grain" + turbulence + matrix +
             '<feComposite in="nn" in2="SourceAlpha" operator="in" result="grain"/>'
             '<feMerge><feMergeNode in="SourceGraphic"/><feMergeNode in="grain"/></feMerge></filter>')
    text = text.replace(f, shade + grain)

    start = text.index('<g filter="url(#look)">')
    end = text.rindex("</svg>")
    root = ET.fromstring("<root>" + text[start:end] + "</root>")
    picture = root[0]
    spread = [(dx, dy, half) for dx in (-shift, shift) for dy in (-shift, shift)] + [(0, 0, centre)] * (centre > 0)
    paints = {f"url(#{g})" for g in re.findall(r'<(?:linear|radial)Gradient id="([^"]*)"(?:(?!</(?:linear|radial)'
                                               r'Gradient>).)*stop-opacity', text)}
    line = outline(picture, spread, {"fill": "#000", "stroke": "none", "stroke-width": "1", "m": linear("")}, paints)[0]
    line.attrib.clear()
    prune(line, text[:text.index("</defs>") + len("</defs>")])
    line.set("filter", "url(#shade)")
    picture.set("filter", "url(#grain)")
    body = ET.tostring(line, encoding="unicode") + "".join(ET.tostring(e, encoding="unicode") for e in root)
    return text[:start] + body + text[end:]


def main():
    args = sys.argv[1:]
    half, shift, centre = 1.1, 3.1, 3.5
    while args[:1] in (["-w"], ["-d"], ["-c"]):
        v = float(args[1])
        if args[0] == "-w":
            half = v
        elif args[0] == "-d":
            shift = v
        else:
            centre = v
        args = args[2:]
    for path in args:
        with open(path) as f:
            text = f.read()
        out = rewrite(text, half, shift, centre)
        if out is None:
            print(f"{path}: no look filter, left as it is", file=sys.stderr)
            continue
        with open(path, "w") as f:
            f.write(out)


if __name__ == "__main__":
    main()
