#!/usr/bin/env python3
"""Checks one language folder of content/texts against English.

usage: tools/texts_check.py FOLDER [FILE.json ...]

Reports, per file: ids English has and the folder lacks, ids English lacks,
forms that differ from English's (a female form may be added), placeholders (@name@), tags and line
breaks that differ, empty texts, and (as a warning) texts left in English.
Exit status 1 when anything but a warning is found.
"""
import json
import os
import re
import sys

ROOT = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "content", "texts")
TOKEN = re.compile(r"@[A-Za-z0-9_]+@|<[^>]*>")


def forms(value):
    if isinstance(value, str):
        return {"text": value}
    if isinstance(value, dict) and all(isinstance(v, str) for v in value.values()):
        return value
    return None


def tokens(text):
    return sorted(TOKEN.findall(text)), text.count("\n")


def check_file(folder, name):
    problems, warnings = [], []
    en_path = os.path.join(ROOT, "en", name)
    path = os.path.join(ROOT, folder, name)
    with open(en_path, encoding="utf-8") as f:
        english = json.load(f)
    if not os.path.exists(path):
        return [f"{name}: missing file"], warnings
    try:
        with open(path, "rb") as f:
            translated = json.loads(f.read().decode("utf-8"))
    except (UnicodeDecodeError, ValueError) as e:
        return [f"{name}: unreadable: {e}"], warnings
    for key, value in english.items():
        if key == "//":
            continue
        if key not in translated:
            problems.append(f"{name}: {key} missing")
            continue
        en_forms, tr_forms = forms(value), forms(translated[key])
        # A language may add a female form where its grammar needs one.
        if tr_forms is None or not set(en_forms) <= set(tr_forms) <= set(en_forms) | {"female"}:
            problems.append(f"{name}: {key} forms differ from English ({sorted(en_forms)})")
            continue
        for form, other in tr_forms.items():
            text = en_forms.get(form, en_forms["text"])
            if not other.strip():
                problems.append(f"{name}: {key} {form} is empty")
            elif tokens(text) != tokens(other):
                problems.append(f"{name}: {key} {form} placeholders, tags or line breaks differ: "
                                f"{tokens(text)} vs {tokens(other)}")
            elif other == text and len(text) > 12 and not TOKEN.fullmatch(text):
                warnings.append(f"{name}: {key} {form} left in English")
    for key in translated:
        if key != "//" and key not in english:
            problems.append(f"{name}: {key} is not an English id")
    return problems, warnings


def main():
    if len(sys.argv) < 2:
        print(__doc__)
        return 2
    folder = sys.argv[1]
    names = sys.argv[2:] or sorted(n for n in os.listdir(os.path.join(ROOT, "en")) if n.endswith(".json"))
    problems, warnings = [], []
    for name in names:
        p, w = check_file(folder, os.path.basename(name))
        problems += p
        warnings += w
    for line in problems:
        print(line)
    for line in warnings:
        print("warning:", line)
    print(f"{len(problems)} problems, {len(warnings)} warnings in {len(names)} files")
    return 1 if problems else 0


if __name__ == "__main__":
    sys.exit(main())
