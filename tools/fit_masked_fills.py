#!/usr/bin/env python3
"""Shrinks the region of a mask of plain paths to the box of its shapes, and the
picture-sized rectangles painted through a mask or clip path (the shading gradients laid
over hair and beards) with it. librsvg paints a rectangle and works a mask over their whole area;
outside the shapes nothing shows, and the gradients are in user space, so the pixels stay
the same. The box is taken from the path's points and control points, which holds the
curve.
Usage: tools/fit_masked_fills.py files...  (rewrites them in place)"""
import math
import re
import sys

FULL_RECT = re.compile(r'<rect x="0" y="0" width="(\d+)" height="(\d+)"( fill="url\(#[\w-]+\)")\s*/>')


def box_of(shapes):
    xs, ys = [], []
    for d in re.findall(r'\bd="([^"]*)"', shapes):
        if re.search(r"[a-zHhVvSsTtQqAa]", d):
            return None  # relative or other commands: leave the picture alone
        numbers = [float(v) for v in re.findall(r"-?\d*\.?\d+", d)]
        xs += numbers[0::2]
        ys += numbers[1::2]
    if not xs:
        return None
    return math.floor(min(xs)) - 1, math.floor(min(ys)) - 1, math.ceil(max(xs)) + 1, math.ceil(max(ys)) + 1


def rewrite(text):
    for kind, ref in (("mask", "mask"), ("clipPath", "clip-path")):
        for m in re.finditer(rf'<{kind} id="([\w-]+)"[^>]*>(.*?)</{kind}>', text, re.S):
            ident, shapes = m.group(1), m.group(2)
            if re.search(r"<(?!path\b)[a-z]", shapes):
                continue
            box = box_of(shapes)
            if not box:
                continue
            x0, y0, x1, y1 = box
            if kind == "mask":
                head = re.search(rf'<mask id="{ident}"[^>]*>', text).group(0)
                fitted = re.sub(r' x="[^"]*" y="[^"]*" width="[^"]*" height="[^"]*"',
                                f' x="{x0}" y="{y0}" width="{x1 - x0}" height="{y1 - y0}"', head)
                text = text.replace(head, fitted)
            group = re.search(rf'<g {ref}="url\(#{ident}\)">(.*?)</g>', text, re.S)
            if not group or not FULL_RECT.search(group.group(1)):
                continue

            def fit(r):
                w, h = int(r.group(1)), int(r.group(2))
                a, b, c, d = max(x0, 0), max(y0, 0), min(x1, w), min(y1, h)
                return f'<rect x="{a}" y="{b}" width="{c - a}" height="{d - b}"{r.group(3)}/>'

            inner = FULL_RECT.sub(fit, group.group(1))
            text = text[:group.start(1)] + inner + text[group.end(1):]
    return text


def main():
    for path in sys.argv[1:]:
        text = open(path).read()
        new = rewrite(text)
        if new != text:
            open(path, "w").write(new)
            print(f"{path}: masked fills fitted")


if __name__ == "__main__":
    main()
