#!/usr/bin/env python3
"""Builds Ixo's test icon font from its own glyph masks.

The font carries, under the family name the toolkit asks for when no Windows
icon font is installed ("Segoe MDL2 Assets"), every private-use code point of
the glyph table plus the caption and menu glyphs (E921, E922, E923, E8BB,
E73E), the shell window's toolbar and address-field glyphs and the screenshot
editor's toolbar glyphs. Outlines are the masks of client/ixo_mask_data.inc traced as
rectangles (one per run of covered pixels), so the pictures are Ixo's own.
It is installed into the Wine test prefix only.

Usage: tools/make_icon_font.py [mask table] [output .ttf]
"""
import os
import re
import struct
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import make_masks as art  # noqa: E402

FAMILY = 'Segoe MDL2 Assets'
UNIT = 20            # font units per mask pixel
EM = 48 * UNIT       # 960
ASCENT = 768
DESCENT = 192

FONT_ROWS = [
    0xE715, 0xE790, 0xE722, 0xE90A, 0xEA8F, 0xE77B, 0xE774, 0xE706, 0xE734, 0xE8C7, 0xE8EC,
    0xE708, 0xE821, 0xE7B8, 0xE72E, 0xEC06, 0xEB05, 0xEA18, 0xE91B, 0xE713, 0xE71C, 0xED14,
    0xF0E3, 0xE945, 0xEA80, 0xE8A9, 0xE8F1, 0xE768, 0xE9D2, 0xE7F8, 0xE8B3, 0xE721, 0xE753,
    0xE7BE, 0xF133, 0xE7C0, 0xE728, 0xF196, 0xE80A, 0xE724, 0xE8EA, 0xEC4F, 0xE714, 0xE7C3,
    0xE83B, 0xE779, 0xE736, 0xE707,
]


def read_masks(path):
    text = open(path).read()
    body = re.search(r'kGlyphMaskRuns\[\] = \{(.*?)\};', text, re.S).group(1)
    runs = [int(v) for v in re.findall(r'\d+', body)]
    recs = re.search(r'kGlyphMaskRecords\[\] = \{(.*?)\n\};', text, re.S).group(1)
    masks = {}
    for name, off, ln in re.findall(r'\{"([^"]+)", (\d+), (\d+)\}', recs):
        off, ln = int(off), int(ln)
        data = bytearray()
        for k in range(off, off + ln, 2):
            data += bytes([runs[k + 1]]) * runs[k]
        if len(data) != 48 * 48:
            sys.exit('mask %s does not decode to 48 x 48' % name)
        masks[name] = bytes(data)
    return masks


def caption_masks():
    w = 3.0
    return {
        0xE921: art.render(art.seg(10, 24, 38, 24, w)),
        0xE922: art.render(art.frame(11, 11, 37, 37, 0, w)),
        0xE923: art.render(art.union(art.frame(10, 16, 32, 38, 0, w),
                                     art.poly_line([(16, 16), (16, 10), (38, 10), (38, 32), (32, 32)], w))),
        0xE8BB: art.render(art.union(art.seg(11, 11, 37, 37, w), art.seg(37, 11, 11, 37, w))),
        0xE73E: art.render(art.poly_line([(9, 25), (19, 35), (39, 13)], w)),
    }


def shell_masks():
    """The shell window's toolbar and address-field glyphs."""
    w = 3.0
    dots = art.union(art.disc(12, 24, 3), art.disc(24, 24, 3), art.disc(36, 24, 3))
    panel = art.union(art.frame(8, 11, 40, 37, 3, w), art.seg(19, 11, 19, 37, w))
    return {
        0xE72B: art.render(art.union(art.seg(38, 24, 11, 24, w),
                                     art.poly_line([(22, 13), (11, 24), (22, 35)], w))),
        0xE72A: art.render(art.union(art.seg(10, 24, 37, 24, w),
                                     art.poly_line([(26, 13), (37, 24), (26, 35)], w))),
        0xE72C: art.render(art.union(art.arc(24, 24, 13, -60, 250, w),
                                     art.poly_line([(30, 8), (31, 13), (26, 15)], w))),
        0xE711: art.render(art.union(art.seg(13, 13, 35, 35, w), art.seg(35, 13, 13, 35, w))),
        0xE710: art.render(art.union(art.seg(24, 10, 24, 38, w), art.seg(10, 24, 38, 24, w))),
        0xE712: art.render(dots),
        0xE89F: art.render(art.union(panel, art.box(8, 11, 19, 37, 3))),
        0xE8A0: art.render(panel),
        0xED1A: art.render(art.union(art.frame(12, 8, 36, 40, 2, w), art.seg(17, 18, 31, 18, w),
                                     art.seg(17, 25, 31, 25, w), art.seg(17, 32, 27, 32, w))),
        0xE7BA: art.render(art.union(art.poly_line([(24, 8), (41, 38), (7, 38)], w, closed=True),
                                     art.seg(24, 18, 24, 28, w), art.disc(24, 33, 2))),
        0xE71B: art.render(art.union(art.frame(6, 17, 26, 31, 7, w), art.frame(22, 17, 42, 31, 7, w))),
        0xE9E9: art.render(art.union(art.seg(8, 16, 40, 16, w), art.seg(8, 32, 40, 32, w),
                                     art.disc(18, 16, 5), art.disc(30, 32, 5))),
        0xEA86: art.render(art.union(art.frame(10, 14, 34, 38, 3, w), art.disc(22, 13, 4),
                                     art.disc(35, 26, 4))),
        0xE76C: art.render(art.poly_line([(18, 10), (32, 24), (18, 38)], w)),
    }


def editor_masks():
    """The screenshot editor's undo, redo, export and zoom glyphs."""
    w = 3.0
    undo = art.union(art.seg(13, 18, 29, 18, w), art.arc(29, 27, 9, -90, 90, w),
                     art.seg(29, 36, 18, 36, w), art.poly_line([(19, 12), (13, 18), (19, 24)], w))
    redo = art.union(art.seg(35, 18, 19, 18, w), art.arc(19, 27, 9, 270, 90, w),
                     art.seg(19, 36, 30, 36, w), art.poly_line([(29, 12), (35, 18), (29, 24)], w))
    lens = art.union(art.ring(21, 21, 11, w), art.seg(29, 29, 39, 39, w))
    return {
        0xE7A7: art.render(undo),
        0xE7A6: art.render(redo),
        0xE74E: art.render(art.union(art.frame(10, 10, 38, 38, 3, w), art.frame(17, 10, 31, 19, 0, w),
                                     art.frame(16, 27, 32, 38, 0, w))),
        0xE71F: art.render(art.union(lens, art.seg(15, 21, 27, 21, w))),
        0xE8A3: art.render(art.union(lens, art.seg(15, 21, 27, 21, w), art.seg(21, 15, 21, 27, w))),
    }


def rectangles(mask):
    """Covered pixels (>= 128) as rectangles: runs per row, merged downwards."""
    done, active = [], {}
    for y in range(49):
        runs = []
        if y < 48:
            x = 0
            while x < 48:
                if mask[y * 48 + x] >= 128:
                    x0 = x
                    while x < 48 and mask[y * 48 + x] >= 128:
                        x += 1
                    runs.append((x0, x))
                else:
                    x += 1
        nxt = {}
        for run in runs:
            nxt[run] = active.pop(run, y)
        for (x0, x1), y0 in active.items():
            done.append((x0, y0, x1, y))
        active = nxt
    return done


def glyph_data(rects):
    if not rects:
        return b'', (0, 0, 0, 0), 0, 0
    contours = []
    for x0, y0, x1, y1 in rects:
        fx0, fx1 = x0 * UNIT, x1 * UNIT
        fy_top, fy_bottom = ASCENT - y0 * UNIT, ASCENT - y1 * UNIT
        # Clockwise with y up: outer contour of TrueType.
        contours.append([(fx0, fy_bottom), (fx0, fy_top), (fx1, fy_top), (fx1, fy_bottom)])
    xs = [p[0] for c in contours for p in c]
    ys = [p[1] for c in contours for p in c]
    bbox = (min(xs), min(ys), max(xs), max(ys))
    out = struct.pack('>hhhhh', len(contours), *bbox)
    end = -1
    for c in contours:
        end += len(c)
        out += struct.pack('>H', end)
    out += struct.pack('>H', 0)  # no instructions
    points = [p for c in contours for p in c]
    out += bytes([1]) * len(points)  # on-curve, 16-bit deltas
    px = py = 0
    xd, yd = b'', b''
    for x, y in points:
        xd += struct.pack('>h', x - px)
        yd += struct.pack('>h', y - py)
        px, py = x, y
    out += xd + yd
    while len(out) % 4:
        out += b'\0'
    return out, bbox, len(points), len(contours)


def checksum(data):
    data += b'\0' * ((4 - len(data) % 4) % 4)
    return sum(struct.unpack('>%dI' % (len(data) // 4), data)) & 0xFFFFFFFF


def name_table():
    names = {1: FAMILY, 2: 'Regular', 3: 'Ixo test icons: ' + FAMILY, 4: FAMILY,
             5: 'Version 1.0', 6: 'SegoeMDL2Assets'}
    records, strings = b'', b''
    for nid, text in sorted(names.items()):
        raw = text.encode('utf-16-be')
        records += struct.pack('>HHHHHH', 3, 1, 0x409, nid, len(raw), len(strings))
        strings += raw
    return struct.pack('>HHH', 0, len(names), 6 + 12 * len(names)) + records + strings


def cmap_table(codes):
    segs = [(c, c, gid) for gid, c in codes] + [(0xFFFF, 0xFFFF, 0)]
    n = len(segs)
    search = 1
    while search * 2 <= n:
        search *= 2
    ends = b''.join(struct.pack('>H', e) for _, e, _ in segs)
    starts = b''.join(struct.pack('>H', s) for s, _, _ in segs)
    deltas = b''.join(struct.pack('>H', ((g - s) if g else 1) & 0xFFFF) for s, _, g in segs)
    offsets = b'\0\0' * n
    sub = struct.pack('>HHHHHHH', 4, 0, 0, 2 * n, 2 * search, search.bit_length() - 1,
                      2 * n - 2 * search) + ends + b'\0\0' + starts + deltas + offsets
    sub = sub[:2] + struct.pack('>H', len(sub)) + sub[4:]
    return struct.pack('>HHHHI', 0, 1, 3, 1, 12) + sub


def build(masks_path, out_path):
    named = read_masks(masks_path)
    order = ['ixo-icon-' + n for n in art.GLYPH_ICONS]
    by_code = {}
    for i, code in enumerate(FONT_ROWS):
        by_code[code] = named[order[i]]
    for i, name in enumerate(order[48:]):
        by_code[0xE600 + i] = named[name]
    by_code[0xE897] = named['ixo-icon-question-mark']
    by_code[0xE8C9] = named['ixo-icon-exclamation-mark']
    by_code.update(caption_masks())
    for code, mask in shell_masks().items():
        by_code.setdefault(code, mask)
    for code, mask in editor_masks().items():
        by_code.setdefault(code, mask)

    codes = sorted(by_code)
    glyphs = [glyph_data([])]  # .notdef, empty
    for c in codes:
        glyphs.append(glyph_data(rectangles(by_code[c])))
    glyf, loca = b'', [0]
    for data, _, _, _ in glyphs:
        glyf += data
        loca.append(len(glyf))
    num = len(glyphs)
    max_points = max(g[2] for g in glyphs)
    max_contours = max(g[3] for g in glyphs)

    head = struct.pack('>IIIIHHqqhhhhHHhhh', 0x00010000, 0x00010000, 0, 0x5F0F3CF5, 0x000B,
                       EM, 0, 0, 0, -DESCENT, EM, ASCENT, 0, 8, 2, 1, 0)
    hhea = struct.pack('>IhhhHhhhhhhhhhhhH', 0x00010000, ASCENT, -DESCENT, 0, EM, 0, 0, EM,
                       1, 0, 0, 0, 0, 0, 0, 0, num)
    maxp = struct.pack('>IHHHHHHHHHHHHHH', 0x00010000, num, max_points, max_contours, 0, 0, 2,
                       0, 0, 0, 0, 0, 0, 0, 0)
    hmtx = b''.join(struct.pack('>Hh', EM, g[1][0]) for g in glyphs)
    os2 = struct.pack('>HhHHHhhhhhhhhhhh', 4, EM, 400, 5, 0, 200, 200, 0, 100, 200, 200, 0,
                      300, 50, 250, 0)
    os2 += bytes(10)  # panose
    os2 += struct.pack('>IIII', 0, 0, 0, 0) + b'IXO '
    os2 += struct.pack('>HHHhhhHHIIhhHHH', 0x0040, codes[0], codes[-1], ASCENT, -DESCENT, 0,
                       ASCENT, DESCENT, 1, 0, 500, 700, 0, 32, 0)
    post = struct.pack('>IIhhIIIII', 0x00030000, 0, -100, 50, 0, 0, 0, 0, 0)
    tables = {
        b'OS/2': os2, b'cmap': cmap_table([(i + 1, c) for i, c in enumerate(codes)]),
        b'glyf': glyf, b'head': head, b'hhea': hhea, b'hmtx': hmtx,
        b'loca': b''.join(struct.pack('>I', o) for o in loca), b'maxp': maxp,
        b'name': name_table(), b'post': post,
    }
    tags = sorted(tables)
    n = len(tags)
    search = 1
    while search * 2 <= n:
        search *= 2
    header = struct.pack('>IHHHH', 0x00010000, n, search * 16, search.bit_length() - 1,
                         n * 16 - search * 16)
    offset = 12 + 16 * n
    directory, body = b'', b''
    for tag in tags:
        data = tables[tag]
        directory += struct.pack('>4sIII', tag, checksum(data), offset + len(body), len(data))
        body += data + b'\0' * ((4 - len(data) % 4) % 4)
    font = bytearray(header + directory + body)
    # checkSumAdjustment lives 8 bytes into head.
    i = tags.index(b'head')
    head_offset = struct.unpack('>I', font[12 + 16 * i + 8:12 + 16 * i + 12])[0]
    adjust = (0xB1B0AFBA - checksum(bytes(font))) & 0xFFFFFFFF
    font[head_offset + 8:head_offset + 12] = struct.pack('>I', adjust)
    with open(out_path, 'wb') as f:
        f.write(bytes(font))


if __name__ == '__main__':
    root = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
    masks = sys.argv[1] if len(sys.argv) > 1 else os.path.join(root, 'client', 'ixo_mask_data.inc')
    out = sys.argv[2] if len(sys.argv) > 2 else os.path.join(root, 'resources', 'test-fonts',
                                                             'ixo-test-icons.ttf')
    build(masks, out)
