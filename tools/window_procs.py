#!/usr/bin/env python3
"""Counts the window, subclass and hook procedures and how they meet Win32.

  tools/window_procs.py [--list] [--unguarded] DIR...

--list names each (file:line: Name, its kind, "noexcept" or "throws",
"catches" or "no catch", and its body's lines), --unguarded only those that are
not noexcept or do not catch; the totals come last.

A procedure is a function defined as `LRESULT CALLBACK Name(...)` (or WINAPI):
a window or subclass procedure when its first parameter is an HWND, a hook
procedure when it is the hook code. It catches when its body runs through
CatchAtWindowBoundary, has a `try` of its own, or calls a noexcept helper of
the same directories that has one (as DispatchSplitWindowMessage does). A
throw through the system's frames is undefined, so every procedure should be
noexcept and catch.
"""
import os
import re
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from empty_overrides import blank, match_brace  # noqa: E402

PROCEDURE = re.compile(r"\bLRESULT\s+(?:CALLBACK|WINAPI)\s+([\w:]+)\s*\(")
CATCHING = re.compile(r"\bCatchAtWindowBoundary\b|\btry\b")
# A function or function template defined noexcept: name, then its body.
NOEXCEPT_FUNCTION = re.compile(r"\b(\w+)\s*\(([^;{}()]|\([^;{}()]*\))*\)\s*noexcept\s*\{")


def sources(dirs):
    for d in dirs:
        for root, _, files in os.walk(d):
            for name in sorted(files):
                if name.endswith((".cc", ".h")):
                    yield os.path.join(root, name)


def boundary_helpers(files):
    """Names of noexcept functions whose body catches, procedures aside."""
    names = set()
    for code in files.values():
        for m in NOEXCEPT_FUNCTION.finditer(code):
            if PROCEDURE.match(code, max(0, m.start() - 40), m.end()):
                continue
            body = code[m.end() - 1:match_brace(code, m.end() - 1) + 1]
            if CATCHING.search(body):
                names.add(m.group(1))
    names.discard("CatchAtWindowBoundary")
    return names


def procedures(dirs):
    files = {path: blank(open(path, encoding="utf-8").read()) for path in sources(dirs)}
    helpers = boundary_helpers(files)
    calls = re.compile(r"\b(" + "|".join(map(re.escape, sorted(helpers))) + r")\s*[(<]") \
        if helpers else None
    found = []
    for path, code in files.items():
        for m in PROCEDURE.finditer(code):
            end = match_brace(code, m.end() - 1, "(", ")")
            after = re.match(r"\s*(noexcept)?\s*([;{])", code[end + 1:])
            if not after or after.group(2) != "{":
                continue  # a declaration
            params = code[m.end():end]
            kind = "hook" if re.match(r"\s*int\b", params) else "window"
            start = end + 1 + after.end() - 1
            body = code[start:match_brace(code, start) + 1]
            catches = bool(CATCHING.search(body) or (calls and calls.search(body)))
            found.append({
                "where": f"{path}:{code.count(chr(10), 0, m.start()) + 1}",
                "name": m.group(1),
                "kind": kind,
                "noexcept": bool(after.group(1)),
                "catches": catches,
                "lines": body.count("\n") + 1,
            })
    return found


def main(argv):
    flags = {a for a in argv if a.startswith("--")}
    dirs = [a for a in argv if not a.startswith("--")]
    if not dirs or flags - {"--list", "--unguarded"}:
        print(__doc__.strip().splitlines()[2].strip(), file=sys.stderr)
        return 2
    found = procedures(dirs)
    if flags:
        for p in found:
            if "--unguarded" in flags and p["noexcept"] and p["catches"]:
                continue
            print(f'{p["where"]}: {p["name"]} {p["kind"]} '
                  f'{"noexcept" if p["noexcept"] else "throws"} '
                  f'{"catches" if p["catches"] else "no catch"} {p["lines"]} lines')
    for kind, label in (("window", "window and subclass procedures"), ("hook", "hook procedures")):
        of_kind = [p for p in found if p["kind"] == kind]
        print(f"{label}: {len(of_kind)}")
        print(f'  not noexcept: {sum(not p["noexcept"] for p in of_kind)}')
        print(f'  not catching at the boundary: {sum(not p["catches"] for p in of_kind)}')
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
