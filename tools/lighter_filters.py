#!/usr/bin/env python3
"""Two rewrites of filter chains that give the same pixels with fewer passes over the
filter region (librsvg spends about 0.7 ms on each at 250 x 250):
- a flood composited into an alpha ("feFlood" then "feComposite operator=in") becomes one
  colour matrix of that alpha;
- a colour matrix of a repeated noise tile colours the tile before it is repeated.
Usage: tools/lighter_filters.py files...  (rewrites them in place)"""
import re
import sys

FLOOD = re.compile(r'<feFlood flood-color="#([0-9A-Fa-f]{6})" flood-opacity="([\d.]+)"\s*/>'
                   r'<feComposite in2="([\w-]+)" operator="in"( result="[\w-]+")?\s*/>')
TILED = re.compile(r'(<feTurbulence\b[^>]*?( x="[^"]*" y="[^"]*" width="[^"]*" height="[^"]*")[^>]*?'
                   r'result="([\w-]+)-tile"\s*/>)<feTile in="\3-tile" result="\3"\s*/>'
                   r'<feColorMatrix in="\3"([^>]*?) result="([\w-]+)"\s*/>')


def colour(m):
    rgb = [int(m.group(1)[i:i + 2], 16) / 255 for i in (0, 2, 4)]
    values = "  ".join(f"0 0 0 0 {c:.4g}" for c in rgb) + f"  0 0 0 {m.group(2)} 0"
    return f'<feColorMatrix in="{m.group(3)}" type="matrix" values="{values}"{m.group(4) or ""}/>'


def tiled(m):
    name, colour_result = m.group(3), m.group(5)
    return (f'{m.group(1)}<feColorMatrix in="{name}-tile"{m.group(4)}{m.group(2)} result="{colour_result}-tile"/>'
            f'<feTile in="{colour_result}-tile" result="{colour_result}"/>')


def rewrite(text):
    out = []
    for f in re.split(r"(<filter\b.*?</filter>)", text, flags=re.S):
        if f.startswith("<filter"):
            f = FLOOD.sub(colour, f)
            m = TILED.search(f)
            # Only when nothing else reads the uncoloured noise.
            if m and f.count(f'"{m.group(3)}"') == 2:
                f = TILED.sub(tiled, f)
        out.append(f)
    return "".join(out)


def main():
    for path in sys.argv[1:]:
        text = open(path).read()
        new = rewrite(text)
        if new != text:
            open(path, "w").write(new)
            print(f"{path}: lighter")


if __name__ == "__main__":
    main()
