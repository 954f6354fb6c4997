#!/usr/bin/env python3
"""Fails when client code draws an icon-font character the test icon font lacks.

The test prefix puts resources/test-fonts/ixo-test-icons.ttf in place of the
Windows icon font, so every private-use character the client names (as a
character or string literal, `\\xE...` / `\\uE...`, or as a 0xE... number
outside a comparison) must have a glyph in it, or the picture drawn with it
stays empty under test. The agent marks are drawn from their own masks and
the bounds of the private-use range are no glyphs. Exit 0 when all is well,
1 otherwise.

  check_icon_font.py [--client DIR] [--font FILE] [--stamp FILE]
"""

import argparse
import os
import re
import struct
import sys

ESCAPE = re.compile(r'\\[xu]([EeFf][0-9A-Fa-f]{3})(?![0-9A-Fa-f])')
NUMBER = re.compile(r'(<=|>=|<|>)?\s*\b0x([EeFf][0-9A-Fa-f]{3})\b')
# Drawn from masks of their own (ixo_agent_identity.h), never from the font.
AGENT_MARKS = range(0xF8E0, 0xF8EF)


def strip_comments(text):
    text = re.sub(r'/\*.*?\*/', '', text, flags=re.S)
    text = re.sub(r'//[^\n]*', '', text)
    # Interface identifiers are numbers too.
    return '\n'.join(line for line in text.split('\n') if not re.search(r'UUID|GUID', line))


def used_code_points(client):
    used = {}
    for name in sorted(os.listdir(client)):
        if not name.endswith(('.cc', '.h')):
            continue
        with open(os.path.join(client, name), encoding='utf-8', errors='replace') as f:
            text = strip_comments(f.read())
        found = [int(m.group(1), 16) for m in ESCAPE.finditer(text)]
        # A number after a comparison is a range bound, not a character.
        found += [int(m.group(2), 16) for m in NUMBER.finditer(text) if not m.group(1)]
        for code in found:
            if 0xE000 <= code <= 0xF8FF and code not in AGENT_MARKS:
                used.setdefault(code, name)
    return used


def font_code_points(path):
    with open(path, 'rb') as f:
        data = f.read()
    count = struct.unpack('>H', data[4:6])[0]
    cmap = None
    for i in range(count):
        tag, _, offset, _ = struct.unpack('>4sIII', data[12 + 16 * i:28 + 16 * i])
        if tag == b'cmap':
            cmap = offset
    if cmap is None:
        sys.exit('%s has no cmap table' % path)
    codes = set()
    tables = struct.unpack('>H', data[cmap + 2:cmap + 4])[0]
    for i in range(tables):
        _, _, sub = struct.unpack('>HHI', data[cmap + 4 + 8 * i:cmap + 12 + 8 * i])
        base = cmap + sub
        if struct.unpack('>H', data[base:base + 2])[0] != 4:
            continue
        segs = struct.unpack('>H', data[base + 6:base + 8])[0] // 2
        ends = struct.unpack('>%dH' % segs, data[base + 14:base + 14 + 2 * segs])
        starts_at = base + 16 + 2 * segs
        starts = struct.unpack('>%dH' % segs, data[starts_at:starts_at + 2 * segs])
        for start, end in zip(starts, ends):
            if start != 0xFFFF:
                codes.update(range(start, end + 1))
    return codes


def main():
    root = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
    parser = argparse.ArgumentParser()
    parser.add_argument('--client', default=os.path.join(root, 'client'))
    parser.add_argument('--font', default=os.path.join(root, 'resources', 'test-fonts',
                                                        'ixo-test-icons.ttf'))
    parser.add_argument('--stamp')
    args = parser.parse_args()
    have = font_code_points(args.font)
    missing = {c: f for c, f in used_code_points(args.client).items() if c not in have}
    for code, name in sorted(missing.items()):
        print('%s: U+%04X is drawn but the test icon font has no glyph for it '
              '(tools/make_icon_font.py)' % (name, code), file=sys.stderr)
    if missing:
        return 1
    if args.stamp:
        with open(args.stamp, 'w') as f:
            f.write('ok\n')
    return 0


if __name__ == '__main__':
    sys.exit(main())
