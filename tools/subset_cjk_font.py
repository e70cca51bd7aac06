#!/usr/bin/python3
"""Cuts the Traditional Chinese face the game ships out of Debian's Noto Sans CJK.

usage: tools/subset_cjk_font.py   (after `tools/bootstrap.sh fonts`)

The whole face is 20 MB a weight; the game keeps the common characters of Big5 (its
punctuation, symbols and level-1 characters, some 5,800) and every character of the Chinese
texts, which is all the game shows and what a player is likely to type. Run it again when
the Chinese texts gain a character the font test reports missing.
"""
import glob
import json
import os
import subprocess
import sys

ROOT = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..")
SOURCE = "/usr/share/fonts/opentype/noto/NotoSansCJK-{}.ttc"
TC_INDEX = 3  # the collection's "Noto Sans CJK TC" face
OUTPUT = os.path.join(ROOT, "assets", "fonts", "NotoSansCJKtc-{}.otf")


def common_characters():
    chars = set()
    for high in range(0xA1, 0xC7):
        for low in list(range(0x40, 0x7F)) + list(range(0xA1, 0xFF)):
            code = high * 256 + low
            if 0xA140 <= code <= 0xA3BF or 0xA440 <= code <= 0xC67E:
                try:
                    chars.update(ord(c) for c in bytes([high, low]).decode("big5"))
                except UnicodeDecodeError:
                    pass
    return chars


def text_characters():
    chars = set()
    for path in glob.glob(os.path.join(ROOT, "content", "texts", "zh_hant", "*.json")):
        with open(path, encoding="utf-8") as f:
            for value in json.load(f).values():
                for text in [value] if isinstance(value, str) else value.values():
                    chars.update(ord(c) for c in text if ord(c) >= 0x2000)
    return chars


def main():
    # Blanks and Latin letters too: Pango sets a blank between Chinese characters in the Chinese face.
    chars = sorted(common_characters() | text_characters() | set(range(0x20, 0x7F)) | set(range(0xA0, 0x100)) |
                   set(range(0x3000, 0x3040)) | set(range(0xFF01, 0xFF61)))
    unicodes = ",".join("U+%04X" % c for c in chars)
    for weight in ("Regular", "Bold"):
        subprocess.run([sys.executable, "-m", "fontTools.subset", SOURCE.format(weight), f"--font-number={TC_INDEX}",
                        f"--unicodes={unicodes}", "--layout-features=*", f"--output-file={OUTPUT.format(weight)}"],
                       check=True)
        print(OUTPUT.format(weight), os.path.getsize(OUTPUT.format(weight)), "bytes,", len(chars), "characters")


if __name__ == "__main__":
    main()
