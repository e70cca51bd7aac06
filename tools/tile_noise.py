#!/usr/bin/env python3
"""Rewrites feTurbulence drawn over a whole filter region into a small seamless tile that
feTile repeats: the same grain at the same frequency (stitching rounds it so a whole number
of periods fits the tile), but librsvg computes noise for one tile instead of every pixel,
about 0.25 us a pixel an octave. A filter measured in the element's bounding box is moved to
the whole picture in user space, so the tile at the origin lies inside it; what it draws
outside the element is clipped by the element's own alpha as before.
Usage: tools/tile_noise.py [-t tile] files...  (rewrites them in place)"""
import re
import sys

TURBULENCE = re.compile(r"<feTurbulence\b([^>]*?)\s*/>")
FILTER = re.compile(r"<filter\b([^>]*)>(.*?)</filter>", re.S)


def attribute(attrs, key):
    m = re.search(r'\b%s="([^"]*)"' % key, attrs)
    return m.group(1) if m else None


def without(attrs, *keys):
    for key in keys:
        attrs = re.sub(r'\s+%s="[^"]*"' % key, "", attrs)
    return attrs


def rewrite(text, tile):
    svg = re.search(r"<svg\b[^>]*>", text).group(0)
    box = attribute(svg, "viewBox")
    x0, y0, width, height = (box.split() if box else ["0", "0", attribute(svg, "width"), attribute(svg, "height")])
    count = 0

    def one_filter(m):
        nonlocal count
        attrs, body = m.group(1), m.group(2)
        if "<feTile" in body or "<feTurbulence" not in body:
            return m.group(0)
        if attribute(attrs, "filterUnits") != "userSpaceOnUse":
            attrs = without(attrs, "filterUnits", "x", "y", "width", "height")
            attrs += f' filterUnits="userSpaceOnUse" x="{x0}" y="{y0}" width="{width}" height="{height}"'
        region_x = attribute(attrs, "x") or x0
        region_y = attribute(attrs, "y") or y0

        def one_turbulence(t):
            nonlocal count
            count += 1
            a = without(t.group(1), "stitchTiles", "x", "y", "width", "height")
            result = attribute(a, "result")
            a = without(a, "result")
            place = f'stitchTiles="stitch" x="{region_x}" y="{region_y}" width="{tile}" height="{tile}"'
            if result:
                return f'<feTurbulence{a} {place} result="{result}-tile"/><feTile in="{result}-tile" result="{result}"/>'
            return f"<feTurbulence{a} {place}/><feTile/>"

        return f"<filter{attrs}>{TURBULENCE.sub(one_turbulence, body)}</filter>"

    return FILTER.sub(one_filter, text), count


def main():
    args = sys.argv[1:]
    tile = 64
    if args[:1] == ["-t"]:
        tile, args = int(args[1]), args[2:]
    for path in args:
        text = open(path).read()
        new, count = rewrite(text, tile)
        if count:
            open(path, "w").write(new)
            print(f"{path}: {count} tiled")


if __name__ == "__main__":
    main()
