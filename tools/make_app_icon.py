#!/usr/bin/env python3
"""Draws Ixo's application icon and writes resources/ixo.ico.

The mark is our own: a rounded blue tile with a white ring and a dot, drawn
with the shape helpers of tools/make_masks.py at 16, 24, 32, 48 and 256 px
(4 x 4 samples per pixel). Entries are 32-bit BGRA DIBs, the 256 px one too.

Usage: tools/make_app_icon.py [output path]
"""
import os
import struct
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import make_masks as art  # noqa: E402

SIZES = [16, 24, 32, 48, 256]
TILE = (0xD5, 0x7A, 0x2E)   # blue, as B, G, R
MARK = (0xFF, 0xFF, 0xFF)


def coverage(shape, n, ss=4):
    k = 48.0 / n
    out = []
    for py in range(n):
        row = []
        for px in range(n):
            hits = 0
            for sy in range(ss):
                for sx in range(ss):
                    if shape((px + (sx + 0.5) / ss) * k, (py + (sy + 0.5) / ss) * k):
                        hits += 1
            row.append(hits / (ss * ss))
        out.append(row)
    return out


def image(n):
    tile = coverage(art.box(2, 2, 46, 46, 11), n)
    mark = coverage(art.union(art.ring(24, 24, 12, 5.5), art.disc(24, 24, 4.5)), n)
    rows = []
    for y in range(n - 1, -1, -1):  # DIB rows bottom-up
        row = b''
        for x in range(n):
            a = tile[y][x]
            m = mark[y][x] * a
            b, g, r = [TILE[i] * (1 - m) + MARK[i] * m for i in range(3)]
            row += struct.pack('BBBB', int(b + 0.5), int(g + 0.5), int(r + 0.5), int(a * 255 + 0.5))
        rows.append(row)
    pixels = b''.join(rows)
    mask_row = ((n + 31) // 32) * 4
    header = struct.pack('<IiiHHIIiiII', 40, n, 2 * n, 1, 32, 0, len(pixels) + mask_row * n, 0, 0, 0, 0)
    return header + pixels + b'\0' * (mask_row * n)


def main():
    root = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
    out = sys.argv[1] if len(sys.argv) > 1 else os.path.join(root, 'resources', 'ixo.ico')
    images = [image(n) for n in SIZES]
    data = struct.pack('<HHH', 0, 1, len(SIZES))
    offset = 6 + 16 * len(SIZES)
    for n, img in zip(SIZES, images):
        data += struct.pack('<BBBBHHII', n % 256, n % 256, 0, 0, 1, 32, len(img), offset)
        offset += len(img)
    data += b''.join(images)
    with open(out, 'wb') as f:
        f.write(data)


if __name__ == '__main__':
    main()
