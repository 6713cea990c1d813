#!/usr/bin/env python3
"""Merges the content mirror's catalogue fragments into its catalogue document.

usage: merge_database.py <content folder>

Every tool that contributes top-level keys of the realtime database writes
<content>/database.d/<owner>.json, one JSON object. This step writes <content>/database.json,
the union of their keys (a file that is missing or has no fragments gives {}). A key written by
two fragments, or a fragment that is not a JSON object, stops the build with a message naming
the files. The document is replaced only when its text changes.
"""
import json
import os
import sys


def merge(content):
    folder = os.path.join(content, "database.d")
    merged, owners = {}, {}
    names = sorted(n for n in os.listdir(folder) if n.endswith(".json")) if os.path.isdir(folder) else []
    for name in names:
        path = os.path.join(folder, name)
        try:
            with open(path, encoding="utf-8") as f:
                fragment = json.load(f)
        except ValueError as error:
            raise SystemExit(f"merge_database: {path}: malformed JSON: {error}")
        if not isinstance(fragment, dict):
            raise SystemExit(f"merge_database: {path}: not a JSON object")
        for key, value in fragment.items():
            if key in merged:
                raise SystemExit(f"merge_database: key {key!r} is in both {owners[key]} and {name}")
            merged[key], owners[key] = value, name
    return merged


def main():
    if len(sys.argv) != 2:
        raise SystemExit("usage: merge_database.py <content folder>")
    content = sys.argv[1]
    text = json.dumps(merge(content), indent=2, sort_keys=True, ensure_ascii=False) + "\n"
    target = os.path.join(content, "database.json")
    try:
        with open(target, encoding="utf-8") as f:
            if f.read() == text:
                return
    except OSError:
        pass
    os.makedirs(content, exist_ok=True)
    with open(target + ".tmp", "w", encoding="utf-8") as f:
        f.write(text)
    os.replace(target + ".tmp", target)


if __name__ == "__main__":
    main()
