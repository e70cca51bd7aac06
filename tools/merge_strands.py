#!/usr/bin/env python3
"""Joins the strands of one style in a masked hair or beard group (the thin dark line drawn
along every strand, all alike) into one path drawn after the rest of the group. librsvg
spends about 20 us on each element, so a curly head of a thousand strands costs 20 ms in
elements alone. The dark lines now lie over every strand rather than under the next one,
and where two of them cross the darker overlap is drawn once: a few levels, in a few
pixels.
Usage: tools/merge_strands.py [-n least] files...  (rewrites them in place)"""
import collections
import re
import sys

STRAND = re.compile(r'<path d="([^"]*)"( fill="none"[^>]*?)\s*/>\n?')
GROUP = re.compile(r'(<g mask="url\(#[\w-]+\)">\n?)(.*?)(</g>)', re.S)


def rewrite(text, least):
    def one_group(m):
        body = m.group(2)
        styles = collections.Counter(style for _, style in STRAND.findall(body))
        common = {style for style, n in styles.items() if n >= least}
        if not common or "<g" in body:
            return m.group(0)
        joined = collections.defaultdict(list)

        def take(s):
            if s.group(2) not in common:
                return s.group(0)
            joined[s.group(2)].append(s.group(1))
            return ""

        body = STRAND.sub(take, body)
        tail = "".join(f'<path d="{" ".join(ds)}"{style}/>\n' for style, ds in joined.items())
        return m.group(1) + body + tail + m.group(3)

    return GROUP.sub(one_group, text)


def main():
    args = sys.argv[1:]
    least = 20
    if args[:1] == ["-n"]:
        least, args = int(args[1]), args[2:]
    for path in args:
        text = open(path).read()
        new = rewrite(text, least)
        if new != text:
            open(path, "w").write(new)
            print(f"{path}: strands joined")


if __name__ == "__main__":
    main()
