#!/usr/bin/env python3
"""Fails when client code asks for a catalogue key that strings.json lacks.

Finds the literal first argument of I18nString, I18nFormat and I18nPlural
(which needs the ".one" and ".other" forms) in every client/*.h and *.cc,
and checks that each key has an English text in the catalogue. Also checks
the catalogue's own shape. Exit 0 when all is well, 1 otherwise.

  check_strings.py [--client DIR] [--catalog FILE] [--stamp FILE]
"""

import argparse
import json
import os
import re
import sys

CALL = re.compile(r'\b(I18nString|I18nFormat|I18nPlural)\s*\(\s*"((?:[^"\\]|\\.)*)"')


def strip_comments(text):
    # Keeps string literals, drops // and /* */ comments.
    out, i, n = [], 0, len(text)
    while i < n:
        if text.startswith("//", i):
            j = text.find("\n", i)
            i = n if j < 0 else j
        elif text.startswith("/*", i):
            j = text.find("*/", i + 2)
            i = n if j < 0 else j + 2
        elif text[i] == '"':
            j = i + 1
            while j < n and text[j] != '"':
                j += 2 if text[j] == "\\" else 1
            out.append(text[i:j + 1])
            i = j + 1
        else:
            out.append(text[i])
            i += 1
    return "".join(out)


def used_keys(client_dir):
    keys = {}
    for name in sorted(os.listdir(client_dir)):
        if not name.endswith((".h", ".cc")):
            continue
        path = os.path.join(client_dir, name)
        with open(path, encoding="utf-8") as f:
            text = strip_comments(f.read())
        for m in CALL.finditer(text):
            func, key = m.group(1), m.group(2)
            line = text.count("\n", 0, m.start()) + 1
            where = f"{name}:{line}"
            wanted = [key + ".one", key + ".other"] if func == "I18nPlural" else [key]
            for k in wanted:
                keys.setdefault(k, where)
    return keys


def check(client_dir, catalog_path):
    errors = []
    try:
        with open(catalog_path, encoding="utf-8-sig") as f:
            catalog = json.load(f)
    except (OSError, ValueError) as e:
        return [f"{catalog_path}: cannot read the catalogue: {e}"]
    if not isinstance(catalog, dict):
        return [f"{catalog_path}: the root is not an object"]
    locales = catalog.get("locales")
    if not isinstance(locales, list) or "en" not in locales:
        errors.append(f"{catalog_path}: \"locales\" must be a list that holds \"en\"")
    strings = catalog.get("strings")
    if not isinstance(strings, dict):
        return errors + [f"{catalog_path}: \"strings\" is not an object"]
    for key, texts in sorted(strings.items()):
        if not isinstance(texts, dict) or not isinstance(texts.get("en"), str):
            errors.append(f"{catalog_path}: key \"{key}\" has no English text")
    for key, where in sorted(used_keys(client_dir).items()):
        texts = strings.get(key)
        if not isinstance(texts, dict) or not isinstance(texts.get("en"), str):
            errors.append(f"{where}: key \"{key}\" is missing from {catalog_path}")
    return errors


def main():
    root = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
    parser = argparse.ArgumentParser()
    parser.add_argument("--client", default=os.path.join(root, "client"))
    parser.add_argument("--catalog", default=os.path.join(root, "resources", "strings.json"))
    parser.add_argument("--stamp")
    args = parser.parse_args()
    errors = check(args.client, args.catalog)
    for e in errors:
        print("error: " + e, file=sys.stderr)
    if errors:
        return 1
    if args.stamp:
        with open(args.stamp, "w") as f:
            f.write("ok\n")
    return 0


if __name__ == "__main__":
    sys.exit(main())
