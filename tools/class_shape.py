#!/usr/bin/env python3
"""Prints the shape of one C++ class: header lines, public functions, data
members, base classes, the files that define its functions and the files
that include its header.

  tools/class_shape.py client/ixo_coordinator.h IxoCoordinator

A light parser over comment-free text: good enough for our headers (one
declarator per statement), not a C++ front end. Functions deleted with
"= delete" are not counted; nested types, aliases and friends are skipped.
"""
import os
import re
import sys

ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
SOURCE_DIRS = ["client", "tests", "bench", "launcher", "setup_ui", "update_dialog",
               "password_bridge", "engine"]


def strip_comments(text):
    text = re.sub(r"/\*.*?\*/", " ", text, flags=re.S)
    text = re.sub(r"//[^\n]*", "", text)
    return re.sub(r'"(?:\\.|[^"\\])*"', '""', text)


def strip_templates(text):
    previous = None
    while previous != text:
        previous = text
        text = re.sub(r"<[^<>;{}]*>", "", text)
    return text


def class_body(text, name):
    match = re.search(r"\bclass\s+" + re.escape(name) + r"\b[^;{]*\{", text)
    if not match:
        sys.exit(f"class {name} not found")
    head = text[match.start():match.end() - 1]
    start = match.end()
    depth = 1
    i = start
    while depth:
        depth += {"{": 1, "}": -1}.get(text[i], 0)
        i += 1
    return head, text[start:i - 1]


def bases_of(head):
    if ":" not in head.replace("::", ""):
        return []
    clause = re.split(r"(?<!:):(?!:)", head, maxsplit=1)[1]
    clause = strip_templates(clause)
    out = []
    for part in clause.split(","):
        words = [w for w in part.split() if w not in ("public", "private", "protected", "virtual")]
        if words:
            out.append(" ".join(words))
    return out


def statements(body):
    """Yields (access, text) for each member statement at the class's depth."""
    access = "private"
    depth = 0
    current = []
    i = 0
    while i < len(body):
        c = body[i]
        if depth == 0:
            spec = re.match(r"\s*(public|private|protected)\s*:(?!:)", body[i:])
            if spec and not "".join(current).strip():
                access = spec.group(1)
                i += spec.end()
                continue
        if c == "{":
            depth += 1
        elif c == "}":
            depth -= 1
            if depth == 0:
                current.append(c)
                text = "".join(current).strip()
                # An inline body ends the statement; a braced initializer does not.
                if re.search(r"\)\s*(const\s*)?(noexcept\s*)?(override\s*)?(final\s*)?(->[^{]*)?"
                             r"(:[^{]*)?\{", strip_templates(text)) or \
                        re.match(r"(class|struct|enum|union)\b", text):
                    rest = body[i + 1:]
                    semi = re.match(r"\s*;", rest)
                    if re.match(r"(class|struct|enum|union)\b", text) and semi:
                        i += semi.end()
                    yield access, text
                    current = []
                i += 1
                continue
        if c == ";" and depth == 0:
            yield access, "".join(current).strip()
            current = []
            i += 1
            continue
        current.append(c)
        i += 1


def classify(text):
    flat = " ".join(strip_templates(text).split())
    if not flat or re.match(r"(class|struct|enum|union|using|typedef|friend|static_assert)\b", flat):
        return None
    if re.search(r"=\s*delete\s*$", flat):
        return None
    before_init = re.split(r"=|\{", flat, maxsplit=1)[0]
    return "function" if "(" in before_init else "data"


def main():
    if len(sys.argv) != 3:
        sys.exit(__doc__)
    header, name = sys.argv[1], sys.argv[2]
    with open(os.path.join(ROOT, header), encoding="utf-8") as f:
        raw = f.read()
    head, body = class_body(strip_comments(raw), name)
    public_functions = 0
    functions = 0
    data = 0
    for access, text in statements(body):
        kind = classify(text)
        if kind == "function":
            functions += 1
            public_functions += access == "public"
        elif kind == "data":
            data += 1
    include = '#include "' + os.path.basename(header) + '"'
    includers = {}
    definers = set()
    for top in SOURCE_DIRS:
        for dirpath, _, files in os.walk(os.path.join(ROOT, top)):
            for file in files:
                if not file.endswith((".h", ".cc", ".inc")):
                    continue
                path = os.path.join(dirpath, file)
                rel = os.path.relpath(path, ROOT)
                if rel == header:
                    continue
                with open(path, encoding="utf-8", errors="replace") as f:
                    text = f.read()
                if include in text:
                    includers[rel] = top
                if file.endswith(".cc") and re.search(r"\b" + re.escape(name) + r"::~?\w+\s*\(",
                                                      text):
                    definers.add(rel)
    print(f"header lines: {raw.count(chr(10))}")
    print(f"public functions: {public_functions} (all functions {functions})")
    print(f"data members: {data}")
    print(f"base classes: {len(bases_of(head))}")
    print(f"files defining its functions: {len(definers)}")
    print(f"includers in client/: {sum(1 for t in includers.values() if t == 'client')}")
    print(f"includers overall: {len(includers)}")


if __name__ == "__main__":
    main()
