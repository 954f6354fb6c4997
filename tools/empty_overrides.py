#!/usr/bin/env python3
"""Counts the overrides whose body is empty or only returns a constant.

  tools/empty_overrides.py [--list] [--uncommented] DIR...

--list names each (file:line: Class::Name, "empty" or "default"), and
--uncommented only those without a comment; the totals come last.

An override is a member function declared with `override` (its body inline,
or out of line as Class::Name in a .cc file of the same directories). Its
body is "empty" when nothing but comments is in it, a "default answer" when
it is one `return` of a constant (nullptr, false, true, a number, "", {},
std::nullopt, T{}, std::T() or CONSTANT | CONSTANT). It counts as commented
when its body or its line carries a comment, or when a comment line stands
right above it or above the unbroken run of such overrides it is in. A stand-in class is one whose
name has StandIn, Stub, Fake, Null or Later in it, or starts with IxoNo.
"""
import os
import re
import sys

CONST = re.compile(
    r"^return\s+(nullptr|NULL|false|true|-?\d+(\.\d*)?[fFuUlL]*|\{\}|std::nullopt|L?\"\"|"
    r"std::[\w:<>, ]+(\(\)|\{\})|[A-Z][\w:<>, ]*\{\}|[A-Z][A-Z0-9_]*(\s*\|\s*[A-Z][A-Z0-9_]*)*)\s*;$")
STAND_IN = re.compile(r"StandIn|Stub|Fake|Null|Later|^IxoNo[A-Z]")


def blank(text):
    """Comments and literals replaced by spaces (newlines kept)."""
    out = list(text)
    i, n = 0, len(text)
    while i < n:
        c = text[i]
        if text.startswith("//", i):
            j = text.find("\n", i)
            j = n if j < 0 else j
            for k in range(i, j):
                out[k] = " "
            i = j
        elif text.startswith("/*", i):
            j = text.find("*/", i + 2)
            j = n if j < 0 else j + 2
            for k in range(i, j):
                if out[k] != "\n":
                    out[k] = " "
            i = j
        elif c in "\"'":
            m = re.match(r'R"([^(]*)\(', text[i:]) if i and text[i - 1] == "R" else None
            if m:
                end = text.find(")" + m.group(1) + '"', i)
                j = n if end < 0 else end + len(m.group(1)) + 2
            else:
                j = i + 1
                while j < n and text[j] != c:
                    j += 2 if text[j] == "\\" else 1
                j += 1
            for k in range(i + 1, min(j, n) - 1):
                if out[k] != "\n":
                    out[k] = " "
            i = j
        else:
            i += 1
    return "".join(out)


def match_brace(code, i, opening="{", closing="}"):
    depth = 0
    for j in range(i, len(code)):
        if code[j] == opening:
            depth += 1
        elif code[j] == closing:
            depth -= 1
            if depth == 0:
                return j
    return len(code) - 1


def match_paren_back(code, i):
    depth = 0
    for j in range(i, -1, -1):
        if code[j] == ")":
            depth += 1
        elif code[j] == "(":
            depth -= 1
            if depth == 0:
                return j
    return 0


def class_ranges(code):
    """(start, end, name) of every class or struct body."""
    ranges = []
    for m in re.finditer(r"\b(class|struct)\s+(?:\[\[[^\]]*\]\]\s*)?(\w+)[^;{}()]*\{", code):
        start = m.end() - 1
        ranges.append((start, match_brace(code, start), m.group(2)))
    return ranges


def enclosing_class(ranges, pos):
    best = None
    for start, end, name in ranges:
        if start < pos < end and (best is None or start > best[0]):
            best = (start, name)
    return best[1] if best else None


def classify(body_text):
    stripped = re.sub(r"//[^\n]*|/\*.*?\*/", "", body_text, flags=re.S).strip()
    if not stripped:
        return "empty"
    if CONST.match(" ".join(stripped.split())):
        return "default"
    return None


def line_of(text, pos):
    return text.count("\n", 0, pos)


def main():
    args = [a for a in sys.argv[1:] if not a.startswith("--")]
    listing = "--list" in sys.argv
    only_uncommented = "--uncommented" in sys.argv
    files = []
    for d in args:
        for root, _, names in os.walk(d):
            files += [os.path.join(root, f) for f in sorted(names) if f.endswith((".h", ".cc", ".cpp"))]
    found = []  # (file, line, class, name, kind)
    declared = set()  # (class, name) declared `override` without a body
    sources = {}
    for path in files:
        text = open(path, encoding="utf-8", errors="replace").read()
        code = blank(text)
        sources[path] = (text, code)
        ranges = class_ranges(code)
        for m in re.finditer(r"\boverride\b", code):
            close = code.rfind(")", 0, m.start())
            name_m = re.search(r"(~?\w+)\s*$", code[:match_paren_back(code, close)])
            if not name_m:
                continue
            name, cls = name_m.group(1), enclosing_class(ranges, m.start())
            k = m.end()
            while k < len(code) and code[k] in " \t\n" or code.startswith("final", k):
                k += 5 if code.startswith("final", k) else 1
            if k < len(code) and code[k] == "{":
                end = match_brace(code, k)
                kind = classify(text[k + 1:end])
                if kind:
                    found.append((path, name_m.start(1), k, end, cls, name, kind))
            else:
                declared.add((cls, name))
    for path, (text, code) in sources.items():
        if not path.endswith((".cc", ".cpp")):
            continue
        for m in re.finditer(r"\b(\w+)::(~?\w+)\s*\(", code):
            cls, name = m.group(1), m.group(2)
            if (cls, name) not in declared:
                continue
            close_m = match_brace(code, m.end() - 1, "(", ")")
            tail = re.match(r"[\s\w]*\{", code[close_m + 1:])
            if not tail or re.search(r"\b(override|const\s*;)", tail.group(0)):
                continue
            k = close_m + 1 + tail.end() - 1
            end = match_brace(code, k)
            kind = classify(text[k + 1:end])
            if kind:
                found.append((path, m.start(1), k, end, cls, name, kind))
    rows = []
    by_file = {}
    for f in found:
        by_file.setdefault(f[0], []).append(f)
    for path, items in by_file.items():
        text = sources[path][0]
        lines = text.split("\n")
        stub_lines = set()
        for _, start, _, end, *_ in items:
            stub_lines.update(range(line_of(text, start), line_of(text, end) + 1))
        for _, start, k, end, cls, name, kind in items:
            first, last = line_of(text, start), line_of(text, end)
            own = "\n".join(lines[first:last + 1])
            commented = "//" in own or "/*" in own
            j = first - 1
            while not commented and j >= 0:
                prev = lines[j].strip()
                if prev.startswith(("//", "/*", "*")):
                    commented = True
                elif j in stub_lines or (prev and not prev.endswith((";", "{", "}", ":"))):
                    j -= 1
                    continue
                break
            rows.append((path, first + 1, cls or "?", name, kind, commented))
    rows.sort()
    stand = [r for r in rows if STAND_IN.search(r[2])]
    unc = [r for r in rows if not r[5]]
    classes = sorted({r[2] for r in rows if STAND_IN.search(r[2])})
    if listing:
        for r in rows:
            if only_uncommented and r[5]:
                continue
            print(f"{r[0]}:{r[1]}: {r[2]}::{r[3]} {r[4]}{'' if r[5] else ' (no comment)'}")
    print(f"overrides with an empty body or a default answer: {len(rows)}")
    print(f"  in stand-in classes: {len(stand)} ({len(classes)} classes)")
    print(f"  without a comment: {len(unc)} "
          f"({sum(1 for r in unc if STAND_IN.search(r[2]))} of them in stand-in classes)")


if __name__ == "__main__":
    main()
