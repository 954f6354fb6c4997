#!/usr/bin/env python3
"""Writes resources/emoji-catalog.json from Unicode's emoji-test.txt.

Every fully-qualified emoji of the file becomes an item of its group, in the
file's order, except the skin-tone and hair components. An emoji that differs
from an earlier one only by skin-tone modifiers becomes a skin variant of it.
Identifiers are the upper-case hex code points joined by "-", without the
variation selector U+FE0F, so a stored identifier does not change when a font
or keyboard adds or drops the selector.

  make_emoji_catalog.py [--source FILE] [--output FILE]

The source comes with Debian's unicode-data package.
"""

import argparse
import json
import os
import re
import sys

DEFAULT_SOURCE = "/usr/share/unicode/emoji/emoji-test.txt"
SKIN_TONES = set(range(0x1F3FB, 0x1F400))
VARIATION_SELECTOR = 0xFE0F
SKIPPED_GROUPS = {"Component"}
LINE = re.compile(r"^([0-9A-Fa-f ]+);\s*([a-z-]+)\s*#\s*\S+\s+E\d+\.\d+\s+(.*)$")


def identifier(points):
    return "-".join("%X" % p for p in points if p != VARIATION_SELECTOR)


def build(lines):
    groups = []
    group = None
    bases = {}
    for raw in lines:
        line = raw.rstrip("\n")
        if line.startswith("# group:"):
            name = line[len("# group:"):].strip()
            group = None if name in SKIPPED_GROUPS else {"name": name, "items": []}
            if group is not None:
                groups.append(group)
            continue
        if group is None or not line or line.startswith("#"):
            continue
        match = LINE.match(line)
        if not match or match.group(2) != "fully-qualified":
            continue
        points = [int(p, 16) for p in match.group(1).split()]
        text = "".join(chr(p) for p in points)
        label = match.group(3).strip()
        base_points = tuple(p for p in points if p not in SKIN_TONES)
        base_key = identifier(base_points)
        if len(base_points) != len(points) and base_key in bases:
            item = bases[base_key]
            item.setdefault("skinVariants", []).append({"id": identifier(points), "text": text})
            continue
        item = {"id": identifier(points), "text": text, "name": label}
        bases[item["id"]] = item
        group["items"].append(item)
    return {"groups": [g for g in groups if g["items"]]}


def main():
    parser = argparse.ArgumentParser()
    here = os.path.dirname(os.path.abspath(__file__))
    parser.add_argument("--source", default=DEFAULT_SOURCE)
    parser.add_argument("--output",
                        default=os.path.join(here, "..", "resources", "emoji-catalog.json"))
    args = parser.parse_args()
    if not os.path.exists(args.source):
        sys.stderr.write("emoji data missing: %s (apt-get install unicode-data)\n" % args.source)
        return 1
    with open(args.source, encoding="utf-8") as f:
        catalog = build(f)
    ids = set()
    for g in catalog["groups"]:
        for item in g["items"]:
            if item["id"] in ids:
                sys.stderr.write("duplicate identifier %s\n" % item["id"])
                return 1
            ids.add(item["id"])
    text = json.dumps(catalog, ensure_ascii=False, separators=(",", ":"))
    # One item per line keeps diffs of a data update readable.
    text = text.replace('},{"id"', '},\n{"id"').replace('"items":[{', '"items":[\n{')
    with open(args.output, "w", encoding="utf-8", newline="\n") as f:
        f.write(text + "\n")
    items = sum(len(g["items"]) for g in catalog["groups"])
    print("%d groups, %d items" % (len(catalog["groups"]), items))
    return 0


if __name__ == "__main__":
    sys.exit(main())
