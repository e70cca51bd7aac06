#!/usr/bin/env python3
"""Turns the clip path of a group with many shapes (hair strands, beard hairs) into a mask of
the same outline. librsvg clips every shape of the group on its own, through the clip's
coverage, about 25 us a shape; a mask is drawn once over the group's finished picture. The
mask is the clip's shapes filled white (their clip-rule as fill-rule), so the same pixels
show, with the same anti-aliased edge.
Usage: tools/clip_to_mask.py [-n shapes] files...  (rewrites them in place)"""
import re
import sys

SHAPE = re.compile(r"<(path|ellipse|rect|circle|polygon|line|polyline)\b")


def group_shapes(text, start):
    """Shapes inside the group whose start tag ends at `start`."""
    depth, n = 1, 0
    for m in re.finditer(r"<(/?)g\b|<(?:path|ellipse|rect|circle|polygon|line|polyline)\b", text[start:]):
        if m.group(1) == "/":
            depth -= 1
            if not depth:
                return n
        elif m.group(0) == "<g":
            depth += 1
        else:
            n += 1
    return n


def rewrite(text, least):
    svg = re.search(r"<svg\b[^>]*>", text).group(0)
    box = re.search(r'viewBox="([^"]*)"', svg).group(1).split()
    count = 0
    for m in list(re.finditer(r'<g clip-path="url\(#([\w-]+)\)">', text)):
        clip_id = m.group(1)
        if group_shapes(text, m.end()) < least:
            continue
        clip = re.search(r'<clipPath id="%s"( clipPathUnits="userSpaceOnUse")?>(.*?)</clipPath>' % clip_id, text, re.S)
        if not clip or "clip-path=" in clip.group(2) or "<use" in clip.group(2):
            continue
        body = re.sub(r'\s(fill|fill-opacity|fill-rule)="[^"]*"', "", clip.group(2))
        body = re.sub(r"\bclip-rule=", "fill-rule=", body)
        body = SHAPE.sub(lambda s: s.group(0) + ' fill="white"', body)
        mask_id = clip_id + "-mask"
        mask = (f'<mask id="{mask_id}" maskUnits="userSpaceOnUse" x="{box[0]}" y="{box[1]}" width="{box[2]}" '
                f'height="{box[3]}">{body}</mask>')
        text = text.replace(clip.group(0), clip.group(0) + mask, 1)
        text = text.replace(m.group(0), f'<g mask="url(#{mask_id})">', 1)
        count += 1
    # A clip path no group uses any more goes.
    for clip in re.finditer(r'<clipPath id="([\w-]+)".*?</clipPath>', text, re.S):
        if f"url(#{clip.group(1)})" not in text:
            text = text.replace(clip.group(0), "", 1)
    return text, count


def main():
    args = sys.argv[1:]
    least = 8
    if args[:1] == ["-n"]:
        least, args = int(args[1]), args[2:]
    for path in args:
        text, count = rewrite(open(path).read(), least)
        if count:
            open(path, "w").write(text)
            print(f"{path}: {count} clips made masks")


if __name__ == "__main__":
    main()
