#!/usr/bin/env python3
"""Writes content/presets/battle_scenery.json once: the scenery strewn over the fields of the
scripted battles. Seeded, so a rerun gives the same file; spots keep clear of the fixed
obstacles and of the squares where the two groups start."""
import json
import random
import sys

rng = random.Random(2611)


def spread(count, size, keep_clear, types):
    spots = []
    taken = set(keep_clear)
    while len(spots) < count:
        x, y = rng.randrange(2, size - 2), rng.randrange(2, size - 2)
        if any(abs(x - a) < 4 and abs(y - b) < 4 for a, b in taken):
            continue
        taken.add((x, y))
        spots.append((rng.randint(*types), x, y))
    return spots


small_fixed = [(34, 34), (36, 40), (35, 35), (38, 23), (49, 27), (53, 38), (49, 49), (38, 53), (27, 49), (23, 38), (27, 27)]
large_fixed = [(49, 49), (41, 23), (57, 34), (95, 59), (57, 67), (37, 81), (78, 31), (12, 45), (35, 56), (68, 55),
               (54, 51), (68, 51), (40, 51), (54, 61), (54, 41)]

hut = spread(62, 70, small_fixed, (2, 30))
# The cannibals' camp keeps the hut's spots but one, with its own smaller set of types.
camp = [(rng.randint(2, 23), x, y) for _, x, y in hut[:-1]]
camp += [(rng.randint(2, 23), x, y) for _, x, y in spread(1, 70, small_fixed + [(x, y) for _, x, y in hut], (2, 23))]
plain = spread(27, 100, large_fixed, (2, 31))

rows = {}
for field, spots in (("A", hut), ("B", camp), ("C", plain)):
    for t, x, y in spots:
        rows[str(len(rows) + 1)] = {"field": field, "type": t, "x": x, "y": y}

doc = {"//": "Scenery of the scripted battles' fields (made once by tools/battle_scenery.py, seeded): "
             "field A the hut (70 x 70), B the cannibals' camp on the hut's spots but one, C the open "
             "ground of the last two battles (100 x 100). Types are battle obstacle rows.",
       "rows": rows}
with open(sys.argv[1] if len(sys.argv) > 1 else "content/presets/battle_scenery.json", "w") as f:
    json.dump(doc, f, indent=1)
    f.write("\n")
