#!/usr/bin/env python3
"""Gives each ellipse of a blurred group its own filter when the ellipses lie far apart.
librsvg blurs the whole box around a filtered group, so two soft shades on opposite sides of
a face blur the empty middle too; blurred one by one they cost their own boxes. Where the
blurred edges of two ellipses meet, the one drawn later now lies over the other instead of
being blurred with it, a difference of a level or two.
Usage: tools/split_filters.py files...  (rewrites them in place)"""
import re
import sys

GROUP = re.compile(r'<g filter="url\(#([\w-]+)\)">((?:\s*<ellipse\b[^>]*/>)+)\s*</g>')
ELLIPSE = re.compile(r"<ellipse\b([^>]*)/>")


def number(attrs, key):
    m = re.search(r'\b%s="([-\d.]+)"' % key, attrs)
    return float(m.group(1)) if m else 0.0


def box(attrs):
    cx, cy, rx, ry = (number(attrs, k) for k in ("cx", "cy", "rx", "ry"))
    return cx - rx, cy - ry, cx + rx, cy + ry


def area(b):
    return (b[2] - b[0]) * (b[3] - b[1])


def split(m):
    shapes = ELLIPSE.findall(m.group(2))
    if len(shapes) < 2 or any("transform=" in a or "filter=" in a for a in shapes):
        return m.group(0)
    boxes = [box(a) for a in shapes]
    union = (min(b[0] for b in boxes), min(b[1] for b in boxes), max(b[2] for b in boxes), max(b[3] for b in boxes))
    if sum(area(b) for b in boxes) > 0.5 * area(union):
        return m.group(0)
    return "\n".join(f'<ellipse{a.rstrip()} filter="url(#{m.group(1)})"/>' for a in shapes)


def main():
    for path in sys.argv[1:]:
        text = open(path).read()
        new = GROUP.sub(split, text)
        if new != text:
            open(path, "w").write(new)
            print(f"{path}: split")


if __name__ == "__main__":
    main()
