#!/usr/bin/env python3
"""Compares two PNG files of the same size (8-bit RGB or RGBA, as rsvg-convert writes them),
premultiplied so fully transparent pixels compare equal whatever their colour. Prints the
largest channel difference and the share of pixels differing by more than each threshold.
With -s N, both pictures are first box-averaged to N x N pixels per block of the original
(the size the game shows them at, roughly), so only visible differences count.
Usage: tools/png_diff.py [-s factor] before.png after.png"""
import struct
import sys
import zlib


def read_png_rows(path):
    """Width, height, channels (3 or 4) and the unfiltered rows of an 8-bit RGB(A) PNG."""
    data = open(path, "rb").read()
    assert data[:8] == b"\x89PNG\r\n\x1a\n", path
    pos, idat, width = 8, b"", 0
    while pos < len(data):
        length, kind = struct.unpack(">I4s", data[pos:pos + 8])
        body = data[pos + 8:pos + 8 + length]
        pos += 12 + length
        if kind == b"IHDR":
            width, height, depth, colour = struct.unpack(">IIBB", body[:10])
            assert depth == 8 and colour in (2, 6), f"{path}: 8-bit RGB(A) only"
            channels = 4 if colour == 6 else 3
        elif kind == b"IDAT":
            idat += body
    raw = zlib.decompress(idat)
    stride = width * channels
    rows, prev = [], bytearray(stride)
    for y in range(height):
        f = raw[y * (stride + 1)]
        line = bytearray(raw[y * (stride + 1) + 1:(y + 1) * (stride + 1)])
        for i in range(stride):
            a = line[i - channels] if i >= channels else 0
            b = prev[i]
            c = prev[i - channels] if i >= channels else 0
            if f == 1:
                line[i] = (line[i] + a) & 255
            elif f == 2:
                line[i] = (line[i] + b) & 255
            elif f == 3:
                line[i] = (line[i] + (a + b) // 2) & 255
            elif f == 4:
                p = a + b - c
                pa, pb, pc = abs(p - a), abs(p - b), abs(p - c)
                line[i] = (line[i] + (a if pa <= pb and pa <= pc else b if pb <= pc else c)) & 255
        rows.append(line)
        prev = line
    return width, height, channels, rows


def read_png(path):
    width, height, channels, rows = read_png_rows(path)
    pixels = []
    for line in rows:
        for x in range(width):
            px = line[x * channels:(x + 1) * channels]
            alpha = px[3] if channels == 4 else 255
            pixels.append((px[0] * alpha / 255, px[1] * alpha / 255, px[2] * alpha / 255, alpha))
    return width, height, pixels


def shrink(width, height, pixels, factor):
    w, h = width // factor, height // factor
    out = []
    for by in range(h):
        for bx in range(w):
            acc = [0.0, 0.0, 0.0, 0.0]
            for y in range(by * factor, (by + 1) * factor):
                for x in range(bx * factor, (bx + 1) * factor):
                    p = pixels[y * width + x]
                    for k in range(4):
                        acc[k] += p[k]
            out.append(tuple(v / (factor * factor) for v in acc))
    return w, h, out


def main():
    args = sys.argv[1:]
    factor = 1
    if args[:1] == ["-s"]:
        factor, args = int(args[1]), args[2:]
    a, b = (read_png(p) for p in args)
    assert a[:2] == b[:2], "sizes differ"
    if factor > 1:
        a, b = shrink(*a, factor), shrink(*b, factor)
    diffs = [max(abs(p[k] - q[k]) for k in range(4)) for p, q in zip(a[2], b[2])]
    n = len(diffs)
    share = " ".join(f">{t}:{100 * sum(d > t for d in diffs) / n:.2f}%" for t in (2, 8, 16, 32, 64))
    print(f"max {max(diffs):.0f} {share}")


if __name__ == "__main__":
    main()
