#!/usr/bin/env python3
"""Joins the hair strands of a run (consecutive stroked paths of one kind, each with its own
shade of the mask colour and its own width) into a few paths: shades are rounded to a step
of the channel (-q) and widths to a quarter pixel, and the strands of one rounded style in a
run become one path, drawn where the run's first strand of that style was. librsvg spends
about 20 us on each element, so five hundred strands cost 10 ms in elements alone. Strands
of one style no longer darken each other where they cross, and within a run the styles are
drawn one after another: a few levels, in a few pixels.
Usage: tools/bucket_strands.py [-q step] [-n least] files...  (rewrites them in place)"""
import re
import sys

STRAND = re.compile(r'<path d="([^"]*)" fill="none" stroke="rgb\((\d+),(\d+),(\d+)\)" stroke-width="([\d.]+)"'
                    r'( stroke-linecap="round" stroke-linejoin="round" stroke-opacity="[\d.]+")\s*/>')


def rounded(v, step, top):
    return min(top, int(round(v / step) * step))


def rewrite(text, step, least):
    out, run, pos = [], [], 0

    def close():
        if len(run) < least:
            out.extend(m.group(0) for m in run)
        else:
            styles = {}
            for m in run:
                rgb = tuple(rounded(int(m.group(k)), step, 255) for k in (2, 3, 4))
                width = max(0.25, round(float(m.group(5)) * 4) / 4)
                styles.setdefault((rgb, width, m.group(6)), []).append(m.group(1))
            for (rgb, width, tail), ds in styles.items():
                out.append(f'<path d="{" ".join(ds)}" fill="none" stroke="rgb({rgb[0]},{rgb[1]},{rgb[2]})" '
                           f'stroke-width="{width:g}"{tail}/>')
        run.clear()

    for m in STRAND.finditer(text):
        between = text[pos:m.start()]
        if between.strip():
            close()
            out.append(between)
        elif between:
            out.append(between) if not run else None
        run.append(m)
        pos = m.end()
    close()
    out.append(text[pos:])
    return "".join(out)


def main():
    args = sys.argv[1:]
    step, least = 16, 8
    while args and args[0] in ("-q", "-n"):
        if args[0] == "-q":
            step = int(args[1])
        else:
            least = int(args[1])
        args = args[2:]
    for path in args:
        text = open(path).read()
        new = rewrite(text, step, least)
        if new != text:
            open(path, "w").write(new)
            print(f"{path}: {len(STRAND.findall(text))} strands in {len(STRAND.findall(new))} paths")


if __name__ == "__main__":
    main()
