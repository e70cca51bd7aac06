#!/usr/bin/env python3
"""Gives each blurred shape or group of a blur filter measured in its bounding box (the usual
-30% / 160% region) a filter of its own, in pixels, just large enough for its blur: the box
of the shape widened by three deviations each way, or by the old 30% where that was less.
librsvg's blur costs the pixels of its region, and a wide soft shape blurred by 3 px only
needs 9 px more on each side, not a third of its width. The blur beyond three deviations is
a tenth of a percent of it.
A noise tile filter over the whole picture (as tools/tile_noise.py leaves one that was
measured in its element's box) that serves one group of plain shapes is brought back to that
group's box, its tile moved to the box's corner: the grain is the same noise, shifted.
Usage: tools/tight_filters.py files...  (rewrites them in place)"""
import re
import sys

FILTER = re.compile(r'<filter id="([\w-]+)" x="-30%" y="-30%" width="160%" height="160%"([^>]*)>'
                    r'<feGaussianBlur stdDeviation="([\d.]+)"\s*/></filter>')
NUMBER = re.compile(r"-?[\d.]+(?:e-?\d+)?")


def cubic_extremes(p0, p1, p2, p3):
    """Values a cubic Bezier coordinate reaches at its ends and turning points."""
    a, b, c = -p0 + 3 * p1 - 3 * p2 + p3, 2 * (p0 - 2 * p1 + p2), p1 - p0
    ts = []
    if abs(a) < 1e-12:
        if abs(b) > 1e-12:
            ts.append(-c / b)
    else:
        disc = b * b - 4 * a * c
        if disc >= 0:
            ts += [(-b + disc ** 0.5) / (2 * a), (-b - disc ** 0.5) / (2 * a)]
    values = [p0, p3]
    for t in ts:
        if 0 < t < 1:
            values.append((1 - t) ** 3 * p0 + 3 * (1 - t) ** 2 * t * p1 + 3 * (1 - t) * t * t * p2 + t ** 3 * p3)
    return values


def path_box(d):
    """The box of the curve itself (librsvg's bounding box), not of its control points."""
    xs, ys = [], []
    x = y = 0.0
    for command, args in re.findall(r"([A-Za-z])([^A-Za-z]*)", d):
        v = [float(n) for n in NUMBER.findall(args)]
        if command in "Zz":
            continue
        if command in "ML":
            for i in range(0, len(v) - 1, 2):
                x, y = v[i], v[i + 1]
                xs.append(x), ys.append(y)
        elif command == "C":
            for i in range(0, len(v) - 5, 6):
                xs += cubic_extremes(x, v[i], v[i + 2], v[i + 4])
                ys += cubic_extremes(y, v[i + 1], v[i + 3], v[i + 5])
                x, y = v[i + 4], v[i + 5]
        else:
            return None  # other or relative commands: leave the filter as it is
    return (min(xs), min(ys), max(xs), max(ys)) if xs and ys else None


def attr(tag, key):
    m = re.search(r'\s%s="([^"]*)"' % key, tag)
    return m.group(1) if m else None


# Strokes are left alone: librsvg's box of a stroked shape is not what its filter region
# is measured in, so their regions stay as they are.
def stroke_half(tag):
    stroke = attr(tag, "stroke")
    return float(attr(tag, "stroke-width") or 1) / 2 if stroke and stroke != "none" else 0.0


def shape_box(tag):
    """The shape's geometry box, as the filter's bounding box units measure it."""
    if attr(tag, "transform"):
        return None
    name = re.match(r"<(\w+)", tag).group(1)
    if name in ("ellipse", "circle"):
        cx, cy = float(attr(tag, "cx") or 0), float(attr(tag, "cy") or 0)
        rx = float(attr(tag, "r") or attr(tag, "rx") or 0)
        ry = float(attr(tag, "r") or attr(tag, "ry") or 0)
        return cx - rx, cy - ry, cx + rx, cy + ry
    if name == "rect":
        x, y = float(attr(tag, "x") or 0), float(attr(tag, "y") or 0)
        return x, y, x + float(attr(tag, "width")), y + float(attr(tag, "height"))
    if name == "path":
        return path_box(attr(tag, "d") or "")
    return None


def union(boxes):
    if not boxes or any(b is None for b in boxes):
        return None
    return min(b[0] for b in boxes), min(b[1] for b in boxes), max(b[2] for b in boxes), max(b[3] for b in boxes)


def rewrite(text):
    blurs = {m.group(1): (float(m.group(3)), m.group(2)) for m in FILTER.finditer(text)}
    if not blurs:
        return text
    made = []

    def region(box, deviation, stroke):
        # The old region is the geometry box and 30% more; the blur needs its stroke and
        # three deviations more. The smaller of the two keeps every pixel it showed.
        w, h = box[2] - box[0], box[3] - box[1]
        mx, my = min(0.3 * w, stroke + 3 * deviation), min(0.3 * h, stroke + 3 * deviation)
        return box[0] - mx, box[1] - my, w + 2 * mx, h + 2 * my

    def own_filter(fid, box, stroke):
        deviation, extra = blurs[fid]
        x, y, w, h = region(box, deviation, stroke)
        new_id = f"{fid}-{len(made) + 1}"
        made.append(f'<filter id="{new_id}" filterUnits="userSpaceOnUse" x="{x:.1f}" y="{y:.1f}" width="{w:.1f}" '
                    f'height="{h:.1f}"{extra}><feGaussianBlur stdDeviation="{deviation:g}"/></filter>')
        return new_id

    # Groups first: their shapes give the box.
    def group(m):
        fid = m.group(1)
        if fid not in blurs or "<g" in m.group(2):
            return m.group(0)
        shapes = re.findall(r"<(?:path|ellipse|circle|rect)\b[^>]*>", m.group(2))
        box = union([shape_box(t) for t in shapes])
        if not box or len(shapes) != len(re.findall(r"<\w", m.group(2))) or any(map(stroke_half, shapes)):
            return m.group(0)
        return f'<g filter="url(#{own_filter(fid, box, max(map(stroke_half, shapes)))})">{m.group(2)}</g>'

    text = re.sub(r'<g filter="url\(#([\w-]+)\)">(.*?)</g>', group, text, flags=re.S)

    def shape(m):
        tag = m.group(0)
        fid = re.search(r'filter="url\(#([\w-]+)\)"', tag).group(1)
        if fid not in blurs:
            return tag
        box = shape_box(tag)
        if not box or stroke_half(tag):
            return tag
        return tag.replace(f'filter="url(#{fid})"', f'filter="url(#{own_filter(fid, box, stroke_half(tag))})"')

    text = re.sub(r'<(?:path|ellipse|circle|rect)\b[^>]*filter="url\(#[\w-]+\)"[^>]*>', shape, text)
    if not made:
        return text
    text = text.replace("</defs>", "".join(made) + "</defs>", 1)
    # A shared filter nobody uses any more goes.
    for fid in blurs:
        if f"url(#{fid})" not in text:
            text = FILTER.sub(lambda m: "" if m.group(1) == fid else m.group(0), text)
    return text


TILE_FILTER = re.compile(r'<filter id="([\w-]+)"( color-interpolation-filters="sRGB")? filterUnits="userSpaceOnUse" '
                         r'x="0" y="0" width="(\d+)" height="(\d+)">(.*?)</filter>', re.S)


def tighten_tiles(text):
    for m in list(TILE_FILTER.finditer(text)):
        fid, body = m.group(1), m.group(5)
        if "<feTile" not in body or text.count(f"url(#{fid})") != 1:
            continue
        g = re.search(r'<g filter="url\(#%s\)">(.*?)</g>' % fid, text, re.S)
        if not g or "<g" in g.group(1):
            continue
        shapes = re.findall(r"<(?:path|ellipse|circle|rect)\b[^>]*>", g.group(1))
        box = union([shape_box(t) for t in shapes])
        if not box or len(shapes) != len(re.findall(r"<\w", g.group(1))) or any(map(stroke_half, shapes)):
            continue
        x, y = max(0, int(box[0]) - 1), max(0, int(box[1]) - 1)
        w, h = min(int(m.group(3)), int(box[2]) + 2) - x, min(int(m.group(4)), int(box[3]) + 2) - y
        body = body.replace('x="0" y="0" width="64"', f'x="{x}" y="{y}" width="64"')
        new = (f'<filter id="{fid}"{m.group(2) or ""} filterUnits="userSpaceOnUse" x="{x}" y="{y}" width="{w}" '
               f'height="{h}">{body}</filter>')
        text = text.replace(m.group(0), new, 1)
    return text


def main():
    for path in sys.argv[1:]:
        text = open(path).read()
        new = tighten_tiles(rewrite(text))
        if new != text:
            open(path, "w").write(new)
            print(f"{path}: tighter")


if __name__ == "__main__":
    main()
