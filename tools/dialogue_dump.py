#!/usr/bin/env python3
"""Prints conversations of the shipped chapters as a player reads them.

  tools/dialogue_dump.py 173            every entry reachable from entry 173, once each, in reading order
  tools/dialogue_dump.py 173 1 3 1      the path that takes answers 1, 3 and 1 (counted from 1, top down)
  tools/dialogue_dump.py --female ...   the leader's gender for gendered lines

Conditions are shown in [brackets] and actions after '->', so a reader sees what gates an answer; entry
jumps made by actions (currentEntry = n) are followed in the full listing."""
import glob, json, os, re, sys

root = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
entries, responses, texts, appends = {}, {}, {}, []
for path in sorted(glob.glob(os.path.join(root, "content/dialogue/*.json"))):
    data = json.load(open(path))
    for e in data.get("entries", []): entries[e["id"]] = e
    for r in data.get("responses", []): responses[r["id"]] = r
    appends += data.get("append", [])
# As the game does: once every chapter is read, so a chapter may add to one read after it.
for a in appends: entries[a["entry"]]["responses"] += a["responses"]
for path in glob.glob(os.path.join(root, "content/texts/en/*.json")):
    for k, v in json.load(open(path)).items():
        if k != "//": texts[k] = v

args = sys.argv[1:]
female = "--female" in args
args = [a for a in args if a != "--female"]
if not args: sys.exit(__doc__)

def text(id):
    t = texts.get(str(id), f"<text {id} missing>")
    if isinstance(t, dict): t = t.get("female") or t["text"] if female else t["text"]
    return t

def show(eid):
    e = entries[eid]
    print(f"\n{eid}: {text(e['text'])}")
    for n, rid in enumerate(e["responses"], 1):
        r = responses[rid]
        gate = f" [{' '.join(r['if'].split())}]" if r.get("if") else ""
        act = f" -> {'; '.join(l.strip() for l in r['do'].splitlines())}" if r.get("do") else ""
        print(f"  {n}. {text(r['text'])}{gate}  => {r['goTo'] or '-'}{act}")

def leads(rid):
    r = responses[rid]
    out = [r["goTo"]] if r["goTo"] else []
    out += [int(n) for n in re.findall(r"currentEntry = (\d+)", r.get("do", ""))]
    out += [int(n) for n in re.findall(r"(?:openLocation\([^)]*,\s*|setCurrentDefault\()(\d+)\)", r.get("do", ""))]
    return [n for n in out if n in entries]

start = int(args[0])
if len(args) == 1:
    seen, todo = set(), [start]
    while todo:
        eid = todo.pop(0)
        if eid in seen: continue
        seen.add(eid)
        show(eid)
        for rid in entries[eid]["responses"]: todo += leads(rid)
else:
    eid = start
    for pick in args[1:]:
        show(eid)
        rid = entries[eid]["responses"][int(pick) - 1]
        print(f"  >> {text(responses[rid]['text'])}")
        nxt = leads(rid)
        if not nxt:
            print("  (the conversation ends or stays)")
            break
        eid = nxt[0]
    else:
        show(eid)
