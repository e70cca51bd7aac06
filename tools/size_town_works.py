#!/usr/bin/env python3
"""Sizes every town's wells and forage fields to what the town itself uses.

The town cycle moves no goods between towns: what a town makes and does not use stays in its
market for good. Water and forage are by far the largest amounts a town handles, so they are
made to match the town's own use:

- forage fields (type 3) make what the town's herds, insect farms and stills eat, and a share
  `--forage-margin` over it;
- wells (type 9) give the people's 2 litres a day each, the water every works drinks (the
  forage fields as sized above included) and a share `--water-margin` over it.

A town's prices are derived only from the towns with some of a good to spare, and the herds
grow as the towns expand: the margins, 15 % of water and 20 % of forage, are the least (in
steps of 5 %) with which forage, beef, shoes, quicklime and cement stay within three times
their catalogue price after three years.
Neither works is made smaller than one unit, as its fixed expenses would make the goods of a
smaller one absurdly dear.

Where a town has more than one entry of a type, they keep their proportions. Everything else
in the presets stays as it is. Rewrites content/presets/towns.json in place, changing only the
volumes of those entries, and prints each town's old and new sizes.

    python3 tools/size_town_works.py [--water-margin 0.15] [--forage-margin 0.20]
"""
import argparse
import json
import pathlib
import re

ROOT = pathlib.Path(__file__).resolve().parent.parent
TOWNS = ROOT / "content/presets/towns.json"
INDUSTRIES = ROOT / "content/economy/industries.json"

WATER, FORAGE = 1, 62
WELL, FORAGE_FIELD = 9, 3
DRINK_PER_HEAD = 2  # litres a day
# A works pays its fixed expenses whatever its size: below one unit they would make its goods
# absurdly dear.
MIN_SIZE = 1


def per_unit(rows, kind, item):
    return {int(t): sum(e["amount"] for e in r[kind] if e["item"] == item) for t, r in rows.items()}


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("--water-margin", type=float, default=0.15)
    ap.add_argument("--forage-margin", type=float, default=0.20)
    args = ap.parse_args()

    rows = json.loads(INDUSTRIES.read_text())["rows"]
    water_in = per_unit(rows, "consumption", WATER)
    forage_in = per_unit(rows, "consumption", FORAGE)
    water_out = per_unit(rows, "production", WATER)[WELL]
    forage_out = per_unit(rows, "production", FORAGE)[FORAGE_FIELD]

    text = TOWNS.read_text()
    towns = json.loads(text)["rows"]
    new_volumes = {}  # town -> list of volumes in entry order, for the two sized types
    for number, town in towns.items():
        works = town.get("industries", [])
        forage_use = sum(w["volume"] * forage_in.get(w["type"], 0) for w in works if w["type"] != FORAGE_FIELD)
        fields = [w for w in works if w["type"] == FORAGE_FIELD]
        field_total = sum(w["volume"] for w in fields)
        sized = {}
        if fields:
            want = forage_use * (1 + args.forage_margin) / forage_out
            sized[FORAGE_FIELD] = [max(round(w["volume"] / field_total * want, 2), MIN_SIZE) for w in fields]
        field_sizes = iter(sized.get(FORAGE_FIELD, []))
        water_use = DRINK_PER_HEAD * town["population"]
        for w in works:
            volume = next(field_sizes) if w["type"] == FORAGE_FIELD else w["volume"]
            if w["type"] != WELL:
                water_use += volume * water_in.get(w["type"], 0)
        wells = [w for w in works if w["type"] == WELL]
        well_total = sum(w["volume"] for w in wells)
        if wells:
            want = water_use * (1 + args.water_margin) / water_out
            sized[WELL] = [max(round(w["volume"] / well_total * want, 2), MIN_SIZE) for w in wells]
        new_volumes[number] = sized
        print(
            f"town {number:>2}: people {town['population']:>4}, wells {well_total:g} -> {sum(sized.get(WELL, [])):g},"
            f" forage fields {field_total:g} -> {sum(sized.get(FORAGE_FIELD, [])):g}"
        )

    # Rewrite the volumes in place, town by town, keeping the file's layout.
    out, pos = [], 0
    for number in towns:
        start = text.index(f'\n    "{number}": {{', pos)
        end = text.find('\n    "', start + 1)
        end = len(text) if end < 0 else end
        out.append(text[pos:start])
        block = text[start:end]
        counters = {}

        def replace(m):
            t = int(m.group(1))
            sizes = new_volumes[number].get(t)
            if sizes is None:
                return m.group(0)
            i = counters.get(t, 0)
            counters[t] = i + 1
            return f'{{"type": {t}, "volume": {sizes[i]:g},'

        out.append(re.sub(r'\{"type": (\d+), "volume": [0-9.]+,', replace, block))
        pos = end
    out.append(text[pos:])
    TOWNS.write_text("".join(out))


if __name__ == "__main__":
    main()
