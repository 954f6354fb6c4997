#!/usr/bin/env python3
"""Builds Ixo's test icon font from its own glyph masks.

The font carries, under the family name the toolkit asks for when no Windows
icon font is installed ("Segoe MDL2 Assets"), every private-use code point of
the glyph table plus the caption and menu glyphs (E921, E922, E923, E8BB,
E73E), the shell window's toolbar and address-field glyphs, the screenshot
editor's toolbar glyphs and every other glyph the client draws (the build's
tools/check_icon_font.py fails on one it lacks). Outlines are the masks of client/ixo_mask_data.inc traced as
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


def product_masks():
    """The other glyphs the product's windows, menus and settings draw."""
    w = 3.0
    I = art.ICONS
    speaker = art.poly_line([(8, 19), (15, 19), (24, 11), (24, 37), (15, 29), (8, 29)], w, closed=True)
    pin = art.union(art.poly_line([(19, 7), (29, 7), (28, 19), (34, 26), (14, 26), (20, 19)], w,
                                  closed=True), art.seg(24, 26, 24, 41, w))
    window = art.union(art.frame(7, 9, 41, 39, 2, w), art.seg(7, 16, 41, 16, w))
    def arrow_down(x, y0, y1):
        return art.union(art.seg(x, y0, x, y1, w), art.poly_line([(x - 8, y1 - 8), (x, y1), (x + 8, y1 - 8)], w))
    def arrow_up(x, y0, y1):
        return art.union(art.seg(x, y0, x, y1, w), art.poly_line([(x - 8, y1 + 8), (x, y1), (x + 8, y1 + 8)], w))
    tray = art.poly_line([(8, 30), (8, 40), (40, 40), (40, 30)], w)
    corners = art.union(*[art.poly_line(pts, w) for pts in (
        [(8, 17), (8, 8), (17, 8)], [(31, 8), (40, 8), (40, 17)],
        [(40, 31), (40, 40), (31, 40)], [(17, 40), (8, 40), (8, 31)])])
    masks = {
        0xE700: art.union(art.seg(8, 13, 40, 13, w), art.seg(8, 24, 40, 24, w), art.seg(8, 35, 40, 35, w)),
        0xE70D: art.poly_line([(11, 18), (24, 31), (37, 18)], w),
        0xE70E: art.poly_line([(11, 30), (24, 17), (37, 30)], w),
        0xE70F: art.union(art.poly_line([(32, 7), (41, 16), (18, 39), (7, 41), (9, 30)], w, closed=True),
                          art.seg(27, 12, 36, 21, w)),
        0xE716: I['users'](),
        0xE718: pin,
        0xE733: art.union(art.frame(7, 12, 41, 36, 3, w), art.seg(10, 40, 38, 8, w)),
        0xE735: art.polygon(art.star_points(24, 25, 18, 8)),
        0xE737: art.union(art.frame(7, 9, 41, 39, 2, w), art.box(7, 9, 41, 18, 2)),
        0xE738: art.seg(9, 24, 39, 24, w),
        0xE73F: art.union(art.frame(7, 9, 41, 39, 2, w), art.box(23, 25, 37, 35, 1)),
        0xE740: corners,
        0xE749: art.union(art.frame(7, 17, 41, 33, 2, w), art.poly_line([(14, 17), (14, 7), (34, 7), (34, 17)], w),
                          art.frame(14, 28, 34, 41, 0, w)),
        0xE74A: arrow_up(24, 40, 9),
        0xE74B: arrow_down(24, 8, 39),
        0xE74D: art.union(art.seg(7, 12, 41, 12, w), art.poly_line([(12, 12), (14, 41), (34, 41), (36, 12)], w),
                          art.poly_line([(18, 12), (19, 6), (29, 6), (30, 12)], w),
                          art.seg(20, 19, 20, 34, w), art.seg(28, 19, 28, 34, w)),
        0xE74F: art.union(speaker, art.seg(30, 18, 40, 30, w), art.seg(40, 18, 30, 30, w)),
        0xE75C: art.union(art.seg(36, 5, 25, 24, w), art.poly_line([(14, 24), (33, 24), (37, 42), (10, 42)], w, closed=True)),
        0xE765: art.union(art.frame(5, 13, 43, 35, 3, w), art.seg(14, 29, 34, 29, w),
                          *[art.disc(x, 20, 1.8) for x in (12, 18, 24, 30, 36)]),
        0xE767: art.union(speaker, art.arc(26, 24, 7, -50, 50, w), art.arc(26, 24, 13, -50, 50, w)),
        0xE769: art.union(art.box(13, 9, 20, 39, 1.5), art.box(28, 9, 35, 39, 1.5)),
        0xE76B: art.poly_line([(30, 11), (17, 24), (30, 37)], w),
        0xE771: I['paint-brush'](),
        0xE77A: art.union(art.minus(pin, art.seg(6, 6, 42, 42, 7)), art.seg(7, 7, 41, 41, w)),
        0xE77F: I['clipboard-list'](),
        0xE78B: art.union(window, art.seg(24, 21, 24, 34, w), art.seg(17.5, 27.5, 30.5, 27.5, w)),
        0xE78C: art.union(arrow_down(24, 6, 30), tray),
        0xE7A8: art.union(corners, art.frame(16, 16, 32, 32, 0, 2)),
        0xE7B3: I['eye'](),
        0xE7C2: art.union(*[art.disc(x, y, 3) for x in (18, 30) for y in (12, 24, 36)]),
        0xE7C4: art.union(art.frame(6, 10, 30, 30, 2, w), art.poly_line([(18, 36), (42, 36), (42, 18), (36, 18)], w)),
        0xE7E8: art.union(art.arc(24, 26, 15, -50, 230, w), art.seg(24, 6, 24, 24, w)),
        0xE80F: I['home'](),
        0xE81C: art.union(art.arc(24, 24, 16, -150, 180, w), art.poly_line([(6, 16), (9, 24), (16, 19)], w),
                          art.poly_line([(24, 14), (24, 24), (31, 29)], w)),
        0xE81E: I['squares-2x2'](),
        0xE823: art.clock(),
        0xE838: art.folder(True),
        0xE890: I['eye'](),
        0xE892: art.union(art.polygon([(36, 10), (36, 38), (16, 24)]), art.box(10, 10, 15, 38, 1)),
        0xE893: art.union(art.polygon([(12, 10), (12, 38), (32, 24)]), art.box(33, 10, 38, 38, 1)),
        0xE895: art.union(art.arc(24, 24, 15, 200, 340, w), art.poly_line([(33, 8), (38, 16), (30, 19)], w),
                          art.arc(24, 24, 15, 20, 160, w), art.poly_line([(15, 40), (10, 32), (18, 29)], w)),
        0xE896: art.union(arrow_down(24, 6, 32), art.seg(9, 41, 39, 41, w)),
        0xE898: art.union(arrow_up(24, 34, 8), art.seg(9, 41, 39, 41, w)),
        0xE899: I['face-smile'](),
        0xE8A1: art.union(art.frame(6, 9, 42, 39, 2, w), art.ring(24, 25, 6, w)),
        0xE8A4: art.union(art.frame(7, 9, 41, 39, 2, w), art.box(7, 29, 41, 39, 2)),
        0xE8A5: art.doc(),
        0xE8A7: art.union(art.poly_line([(22, 9), (7, 9), (7, 41), (39, 41), (39, 26)], w),
                          art.seg(22, 26, 40, 8, w), art.poly_line([(28, 8), (40, 8), (40, 20)], w)),
        0xE8AB: art.union(art.seg(8, 16, 38, 16, w), art.poly_line([(31, 9), (38, 16), (31, 23)], w),
                          art.seg(40, 32, 10, 32, w), art.poly_line([(17, 25), (10, 32), (17, 39)], w)),
        0xE8AC: art.union(art.frame(5, 15, 36, 33, 2, w), art.seg(41, 8, 41, 40, w),
                          art.seg(37, 8, 45, 8, w), art.seg(37, 40, 45, 40, w)),
        0xE8B5: art.union(arrow_down(24, 5, 29), art.poly_line([(14, 20), (8, 20), (8, 41), (40, 41), (40, 20), (34, 20)], w)),
        0xE8B7: art.folder(),
        0xE8C6: I['scissors'](),
        0xE8C8: art.union(art.frame(15, 15, 40, 41, 2, w), art.poly_line([(9, 33), (8, 33), (8, 7), (32, 7), (32, 9)], w)),
        0xE8D6: I['music-note'](),
        0xE8E5: art.union(art.folder(True)),
        0xE8F9: I['rectangle-stack'](),
        0xE90C: art.union(art.frame(6, 9, 42, 39, 2, w), art.seg(24, 9, 24, 39, w)),
        0xE90E: art.union(art.frame(6, 9, 42, 39, 2, w), art.box(6, 9, 17, 39, 2)),
        0xE943: I['code-bracket'](),
        0xE946: art.union(art.ring(24, 24, 17, w), art.seg(24, 21, 24, 34, w), art.disc(24, 15, 2.3)),
        0xE962: art.union(art.poly_line([(17, 22), (17, 10), (21, 7), (25, 10), (25, 25)], w),
                          art.poly_line([(25, 20), (33, 21), (37, 28), (35, 41), (17, 41), (10, 30), (12, 24), (17, 28)], w)),
        0xE99A: I['sparkles'](),
        0xE9D9: I['presentation-chart-line'](),
        0xE9F5: I['wrench-screwdriver'](),
        0xE9F9: I['chip'](),
        0xEA39: I['shield-exclamation'](),
        0xEB51: art.heart(),
        0xEC7A: I['command-line'](),
        0xEDE1: art.union(arrow_up(24, 30, 6), art.poly_line([(14, 20), (8, 20), (8, 41), (40, 41), (40, 20), (34, 20)], w)),
        0xF168: I['paper-clip'](),
    }
    return {code: art.render(shape) for code, shape in masks.items()}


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
    for code, mask in product_masks().items():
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
