#!/usr/bin/env python3
"""Fails when client code names a catalogue key that strings.json lacks.

A key is named wherever the code hands a catalogue-shaped literal
("namespace.name", the namespace one the catalogue uses) to the catalogue:
inside the arguments of I18nString, I18nFormat and I18nPlural (which needs
the ".one" and ".other" forms) or of any function with a key parameter
(`const char* text_key`), in the initialiser of a variable or table whose
name says key, in what a function named ...Key returns, and in any table
row beside keys of the same group. Each must have an English text in the
catalogue. Also checks the catalogue's own shape. Exit 0 when all is well,
1 otherwise.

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


KEY_LITERAL = re.compile(r'"([a-z][A-Za-z0-9_]*(?:\.[A-Za-z0-9_]+)+)"')
CATALOG_CALLS = ("I18nString", "I18nFormat", "I18nPlural")
# A declaration or definition, with its parameter list.
FUNCTION = re.compile(r'\b([A-Za-z_]\w*)\s*\(([^;{}()]*)\)')
KEY_PARAM = re.compile(r'(?:char\s*\*|string_view|string\s*&)\s*\w*(?:key|Key)\s*(?:=.*)?$')
KEY_VARIABLE = re.compile(r'\b\w*(?:key|Key|keys|Keys)\s*(?:\[\s*\w*\s*\]\s*)*=(?!=)\s*')
KEY_FUNCTION = re.compile(r'\b\w*Key\s*\([^;{}()]*\)\s*(?:const\s*)?(?:noexcept\s*)?\{')


def skip_literal(text, i):
    # Index of the quote that closes the literal opened at text[i].
    i += 1
    while i < len(text) and text[i] != '"':
        i += 2 if text[i] == "\\" else 1
    return i


def closing(text, i):
    # Index just past the bracket that closes the one at text[i].
    open_ch = text[i]
    close_ch = {"(": ")", "{": "}"}[open_ch]
    depth = 0
    while i < len(text):
        c = text[i]
        if c == '"':
            i = skip_literal(text, i)
        elif c == open_ch:
            depth += 1
        elif c == close_ch:
            depth -= 1
            if depth == 0:
                return i + 1
        i += 1
    return len(text)


def statement_end(text, i):
    # Index just past the ";" that ends the statement going on at i.
    depth = 0
    while i < len(text):
        c = text[i]
        if c == '"':
            i = skip_literal(text, i)
        elif c in "([{":
            depth += 1
        elif c in ")]}":
            depth -= 1
            if depth < 0:
                return i
        elif c == ";" and depth == 0:
            return i + 1
        i += 1
    return len(text)


def split_arguments(text, start, end):
    # (start, end) of each top-level argument of the call whose "(" is at start.
    out, depth, i, begin = [], 0, start + 1, start + 1
    while i < end - 1:
        c = text[i]
        if c == '"':
            i = skip_literal(text, i)
        elif c in "([{":
            depth += 1
        elif c in ")]}":
            depth -= 1
        elif c == "," and depth == 0:
            out.append((begin, i))
            begin = i + 1
        i += 1
    out.append((begin, end - 1))
    return out


def key_functions(texts):
    # Function name -> the positions of its key parameters; None for every
    # argument (the catalogue's own calls).
    functions = {name: None for name in CATALOG_CALLS}
    for text in texts.values():
        for m in FUNCTION.finditer(text):
            if m.group(1) in CATALOG_CALLS:
                continue
            for at, param in enumerate(m.group(2).split(",")):
                if KEY_PARAM.search(param.strip()):
                    functions.setdefault(m.group(1), set()).add(at)
    return functions


# How a literal in a span becomes keys: as it is, as a plural's two forms,
# or either (a variable that may go to either call).
PLAIN, PLURAL, EITHER = 0, 1, 2


def key_spans(text, functions):
    # (start, end, form) of each stretch of code that hands literals to the catalogue.
    spans = []
    for m in re.finditer(r'\b([A-Za-z_]\w*)\s*\(', text):
        if m.group(1) not in functions:
            continue
        open_at = m.end() - 1
        end = closing(text, open_at)
        positions = functions[m.group(1)]
        form = PLURAL if m.group(1) == "I18nPlural" else PLAIN
        if positions is None:
            spans.append((open_at, end, form))
            continue
        for at, (a, b) in enumerate(split_arguments(text, open_at, end)):
            if at in positions:
                spans.append((a, b, form))
    for m in KEY_VARIABLE.finditer(text):
        spans.append((m.end(), statement_end(text, m.end()), EITHER))
    for m in KEY_FUNCTION.finditer(text):
        spans.append((m.end() - 1, closing(text, m.end() - 1), EITHER))
    return spans


def used_keys(client_dir, catalog_keys):
    # Key -> where the code first names it; a list of keys is met by any one.
    catalog_keys = set(catalog_keys)
    namespaces = {k.split(".")[0] for k in catalog_keys}
    groups = {k.rsplit(".", 1)[0] for k in catalog_keys if k.count(".") >= 2}
    texts = {}
    for name in sorted(os.listdir(client_dir)):
        if name.endswith((".h", ".cc")):
            with open(os.path.join(client_dir, name), encoding="utf-8") as f:
                texts[name] = strip_comments(f.read())
    functions = key_functions(texts)
    keys = {}

    def add(key, form, name, text, at):
        where = f"{name}:{text.count(chr(10), 0, at) + 1}"
        plural = [key + ".one", key + ".other"]
        if form == EITHER and (key in catalog_keys or all(k in catalog_keys for k in plural)):
            return
        for k in (plural if form == PLURAL else [key]):
            keys.setdefault(k, where)

    for name, text in texts.items():
        for m in CALL.finditer(text):
            add(m.group(2), PLURAL if m.group(1) == "I18nPlural" else PLAIN, name, text, m.start())
        spans = key_spans(text, functions)
        for m in KEY_LITERAL.finditer(text):
            key = m.group(1)
            if key.split(".")[0] not in namespaces or key.endswith((".one", ".other")):
                continue
            forms = [form for start, end, form in spans if start <= m.start() < end]
            if forms:
                add(key, max(forms), name, text, m.start())
            elif key.count(".") >= 2 and key.rsplit(".", 1)[0] in groups:
                add(key, PLAIN, name, text, m.start())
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
    for key, where in sorted(used_keys(client_dir, strings.keys()).items()):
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
