#!/usr/bin/env python3
"""Has blur-only filters work in sRGB rather than the default linearRGB. librsvg converts
the filter region to linear light and back around each such filter, which costs more than a
small blur itself; a blur of shapes of one colour gives the same pixels in either space
(only alpha varies across it), and of shapes of a few colours a level or two apart.
Usage: tools/srgb_blurs.py files...  (rewrites them in place)"""
import re
import sys

BLUR_FILTER = re.compile(r'<filter (?![^>]*color-interpolation-filters)([^>]*)>(\s*<feGaussianBlur [^>]*/>\s*)</filter>')


def main():
    for path in sys.argv[1:]:
        text = open(path).read()
        new, n = BLUR_FILTER.subn(r'<filter color-interpolation-filters="sRGB" \1>\2</filter>', text)
        if n:
            open(path, "w").write(new)
            print(f"{path}: {n} blurs in sRGB")


if __name__ == "__main__":
    main()
