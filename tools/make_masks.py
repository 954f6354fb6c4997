#!/usr/bin/env python3
"""Draws Ixo's own 48 x 48 coverage masks and writes them as run-length tables.

Every picture is made here from simple shapes (discs, rings, capsule strokes,
rounded boxes, polygons) sampled 4 x 4 per pixel, so the artwork is ours. The
output, client/ixo_mask_data.inc, is committed; the C++ side checks at compile
time that every record decodes to exactly 48 x 48 bytes.

Usage: tools/make_masks.py [output path]
"""
import math
import sys

N = 48
SS = 4
STROKE = 3.6  # line weight of outline icons, in mask pixels

# ---------------------------------------------------------------- shapes
# A shape is a function (x, y) -> bool in mask coordinates (0..48).

def disc(cx, cy, r):
    return lambda x, y: (x - cx) ** 2 + (y - cy) ** 2 <= r * r

def ring(cx, cy, r, w=STROKE):
    lo, hi = (r - w / 2) ** 2, (r + w / 2) ** 2
    return lambda x, y: lo <= (x - cx) ** 2 + (y - cy) ** 2 <= hi

def ellipse(cx, cy, rx, ry):
    return lambda x, y: ((x - cx) / rx) ** 2 + ((y - cy) / ry) ** 2 <= 1

def box(x0, y0, x1, y1, r=0.0):
    def f(x, y):
        if not (x0 <= x <= x1 and y0 <= y <= y1):
            return False
        if r <= 0:
            return True
        dx = max(x0 + r - x, 0, x - (x1 - r))
        dy = max(y0 + r - y, 0, y - (y1 - r))
        return dx * dx + dy * dy <= r * r
    return f

def frame(x0, y0, x1, y1, r=0.0, w=STROKE):
    outer = box(x0 - w / 2, y0 - w / 2, x1 + w / 2, y1 + w / 2, r + w / 2 if r else 0)
    inner = box(x0 + w / 2, y0 + w / 2, x1 - w / 2, y1 - w / 2, max(r - w / 2, 0))
    return lambda x, y: outer(x, y) and not inner(x, y)

def seg(x0, y0, x1, y1, w=STROKE):
    dx, dy = x1 - x0, y1 - y0
    ll = dx * dx + dy * dy or 1e-9
    rr = (w / 2) ** 2
    def f(x, y):
        t = max(0.0, min(1.0, ((x - x0) * dx + (y - y0) * dy) / ll))
        px, py = x0 + t * dx - x, y0 + t * dy - y
        return px * px + py * py <= rr
    return f

def poly_line(points, w=STROKE, closed=False):
    pts = list(points) + ([points[0]] if closed else [])
    return union(*[seg(a[0], a[1], b[0], b[1], w) for a, b in zip(pts, pts[1:])])

def polygon(points):
    def f(x, y):
        inside = False
        n = len(points)
        for i in range(n):
            (xa, ya), (xb, yb) = points[i], points[(i + 1) % n]
            if (ya > y) != (yb > y):
                if x < xa + (y - ya) * (xb - xa) / (yb - ya):
                    inside = not inside
        return inside
    return f

def arc_points(cx, cy, r, a0, a1, steps=24):
    return [(cx + r * math.cos(math.radians(a0 + (a1 - a0) * i / steps)),
             cy + r * math.sin(math.radians(a0 + (a1 - a0) * i / steps))) for i in range(steps + 1)]

def arc(cx, cy, r, a0, a1, w=STROKE):
    return poly_line(arc_points(cx, cy, r, a0, a1), w)

def union(*shapes):
    return lambda x, y: any(s(x, y) for s in shapes)

def minus(a, *b):
    return lambda x, y: a(x, y) and not any(s(x, y) for s in b)

def star_points(cx, cy, r_out, r_in, n=5, rot=-90):
    pts = []
    for i in range(2 * n):
        r = r_out if i % 2 == 0 else r_in
        a = math.radians(rot + i * 180 / n)
        pts.append((cx + r * math.cos(a), cy + r * math.sin(a)))
    return pts

def moved(shape, dx, dy):
    return lambda x, y: shape(x - dx, y - dy)

def scaled(shape, k, cx=24, cy=24):
    return lambda x, y: shape(cx + (x - cx) / k, cy + (y - cy) / k)

def render(shape):
    out = bytearray(N * N)
    step = 1.0 / SS
    offs = [(i + 0.5) * step for i in range(SS)]
    for py in range(N):
        for px in range(N):
            hits = 0
            for oy in offs:
                for ox in offs:
                    if shape(px + ox, py + oy):
                        hits += 1
            out[py * N + px] = (hits * 255 + (SS * SS) // 2) // (SS * SS)
    return bytes(out)

# ---------------------------------------------------------------- a stroke font
# Characters as polylines on a 4 x 6 grid, drawn in the middle of the mask.

def glyph_strokes(strokes, w=4.2):
    def tx(p):
        return (14 + p[0] * 5, 9 + p[1] * 5)
    parts = []
    for s in strokes:
        pts = [tx(p) for p in s]
        if len(pts) == 1:
            parts.append(disc(pts[0][0], pts[0][1], w / 2 + 0.3))
        else:
            parts.append(poly_line(pts, w))
    return union(*parts)

def garc(cx, cy, rx, ry, a0, a1, steps=12):
    return [(cx + rx * math.cos(math.radians(a0 + (a1 - a0) * i / steps)),
             cy + ry * math.sin(math.radians(a0 + (a1 - a0) * i / steps))) for i in range(steps + 1)]

FONT = {
    'A': [[(0, 6), (2, 0), (4, 6)], [(0.7, 4), (3.3, 4)]],
    'B': [[(0, 0), (0, 6), (2.8, 6)] + garc(2.8, 4.5, 1.2, 1.5, 90, -90)[1:] + [(0, 3)],
          [(0, 0), (2.5, 0)] + garc(2.5, 1.5, 1.1, 1.5, -90, 90)[1:] + [(0, 3)]],
    'C': [garc(2.3, 3, 2.1, 3, -50, -310, 16)],
    'D': [[(0, 0), (0, 6), (1.6, 6)] + garc(1.6, 3, 2.4, 3, 90, -90, 14)[1:] + [(0, 0)]],
    'E': [[(4, 0), (0, 0), (0, 6), (4, 6)], [(0, 3), (3, 3)]],
    'F': [[(4, 0), (0, 0), (0, 6)], [(0, 3), (3, 3)]],
    'G': [garc(2.3, 3, 2.1, 3, -50, -350, 16) + [(4.4, 3.4), (2.5, 3.4)]],
    'H': [[(0, 0), (0, 6)], [(4, 0), (4, 6)], [(0, 3), (4, 3)]],
    'I': [[(2, 0), (2, 6)], [(0.8, 0), (3.2, 0)], [(0.8, 6), (3.2, 6)]],
    'J': [[(3.5, 0), (3.5, 4.4)] + garc(2, 4.4, 1.5, 1.6, 0, 180)[1:]],
    'K': [[(0, 0), (0, 6)], [(4, 0), (0, 3.6)], [(1.3, 2.6), (4, 6)]],
    'L': [[(0, 0), (0, 6), (4, 6)]],
    'M': [[(0, 6), (0, 0), (2, 4), (4, 0), (4, 6)]],
    'N': [[(0, 6), (0, 0), (4, 6), (4, 0)]],
    'O': [garc(2, 3, 2.1, 3, 0, 360, 24)],
    'P': [[(0, 6), (0, 0), (2.6, 0)] + garc(2.6, 1.6, 1.4, 1.6, -90, 90)[1:] + [(0, 3.2)]],
    'Q': [garc(2, 3, 2.1, 3, 0, 360, 24), [(2.6, 4.4), (4.2, 6.4)]],
    'R': [[(0, 6), (0, 0), (2.6, 0)] + garc(2.6, 1.6, 1.4, 1.6, -90, 90)[1:] + [(0, 3.2)],
          [(2.2, 3.2), (4, 6)]],
    'S': [garc(2, 1.5, 1.8, 1.5, -20, -270, 10) + garc(2, 4.5, 1.9, 1.5, -90, 160, 10)[1:]],
    'T': [[(0, 0), (4, 0)], [(2, 0), (2, 6)]],
    'U': [[(0, 0), (0, 4)] + garc(2, 4, 2, 2, 180, 0, 12)[1:] + [(4, 0)]],
    'V': [[(0, 0), (2, 6), (4, 0)]],
    'W': [[(-0.4, 0), (0.9, 6), (2, 2), (3.1, 6), (4.4, 0)]],
    'X': [[(0, 0), (4, 6)], [(4, 0), (0, 6)]],
    'Y': [[(0, 0), (2, 3), (4, 0)], [(2, 3), (2, 6)]],
    'Z': [[(0, 0), (4, 0), (0, 6), (4, 6)]],
    '0': [garc(2, 3, 2, 3, 0, 360, 24), [(3.2, 0.8), (0.8, 5.2)]],
    '1': [[(0.8, 1.2), (2.2, 0), (2.2, 6)], [(0.8, 6), (3.6, 6)]],
    '2': [garc(2, 1.8, 1.9, 1.8, 200, 360, 10) + [(3.6, 3.2), (0, 6), (4, 6)]],
    '3': [garc(2, 1.5, 1.8, 1.5, 200, 450, 10), garc(2, 4.5, 1.9, 1.5, -90, 160, 10)],
    '4': [[(3, 6), (3, 0), (0, 4.2), (4.2, 4.2)]],
    '5': [[(3.8, 0), (0.4, 0), (0.2, 2.8)] + garc(1.9, 4.2, 2, 1.8, -120, 160, 12)[1:]],
    '6': [garc(2, 4.2, 2, 1.8, 0, 360, 20), [(0.1, 4.0), (0.6, 1.6), (2, 0.2), (3.4, 0)]],
    '7': [[(0, 0), (4, 0), (1.4, 6)]],
    '8': [garc(2, 1.5, 1.7, 1.5, 0, 360, 20), garc(2, 4.5, 2, 1.5, 0, 360, 20)],
    '9': [garc(2, 1.8, 2, 1.8, 0, 360, 20), [(3.9, 2), (3.4, 4.4), (2, 5.8), (0.6, 6)]],
    '?': [garc(2, 1.6, 1.9, 1.6, 190, 400, 10) + [(2, 3.6), (2, 4.1)], [(2, 6)]],
    '!': [[(2, 0), (2, 4.2)], [(2, 6)]],
    '~': [[(0, 3.4), (0.8, 2.6), (1.6, 2.6), (2.4, 3.4), (3.2, 3.4), (4, 2.6)]],
    '`': [[(1.2, 0.6), (2.6, 2.2)]],
}

def char_mask(c):
    return glyph_strokes(FONT[c])

# ---------------------------------------------------------------- icon pieces

def doc(lines=3):
    body = minus(frame(13, 8, 35, 40, 2.5), polygon([(28, 4), (40, 4), (40, 15)]))
    corner = poly_line([(28, 8), (28, 15), (35, 15)])
    diag = seg(28, 8, 35, 15)
    ls = [seg(18, 21 + i * 6, 30, 21 + i * 6, 3) for i in range(lines)]
    return union(body, corner, diag, *ls)

def folder(open_=False):
    if open_:
        back = poly_line([(6, 38), (6, 11), (18, 11), (22, 15), (36, 15), (36, 21)], closed=False)
        front = poly_line([(6, 38), (12, 21), (43, 21), (37, 38)], closed=True)
        return union(back, front)
    return union(frame(6, 15, 42, 38, 3), poly_line([(6, 17), (6, 11), (18, 11), (22, 15)]))

def person(cx=24, cy=16, r=7, body_w=15, top=28):
    return union(ring(cx, cy, r), arc(cx, top + 13, body_w, 200, 340))

def globe():
    return union(ring(24, 24, 16), seg(8, 24, 40, 24, 3), ellipse_ring(24, 24, 7, 16),
                 arc(24, -2, 30, 60, 120, 3), arc(24, 50, 30, 240, 300, 3))

def ellipse_ring(cx, cy, rx, ry, w=3.0):
    return minus(ellipse(cx, cy, rx + w / 2, ry + w / 2), ellipse(cx, cy, rx - w / 2, ry - w / 2))

def heart(filled=False):
    shape = union(disc(17, 19, 9), disc(31, 19, 9), polygon([(9, 22), (39, 22), (24, 39)]))
    if filled:
        return shape
    return minus(shape, scaled(shape, 0.74, 24, 23))

def check(x0=14, y0=25, w=STROKE):
    return poly_line([(x0, y0), (x0 + 7, y0 + 7), (x0 + 21, y0 - 8)], w)

def shield():
    pts = [(24, 6), (39, 11), (38, 26), (24, 42), (10, 26), (9, 11)]
    return poly_line(pts, closed=True)

def bars(values):
    n = len(values)
    w = 30 / n
    parts = [box(9 + i * w + 1.5, 40 - v, 9 + (i + 1) * w - 1.5, 40, 1.5) for i, v in enumerate(values)]
    return union(*parts)

def gear():
    def tooth(a):
        ca, sa = math.cos(a), math.sin(a)
        return lambda x, y: box(21, 5, 27, 14, 1.5)(24 + (x - 24) * ca + (y - 24) * sa,
                                                     24 - (x - 24) * sa + (y - 24) * ca)
    ts = [tooth(math.radians(i * 45)) for i in range(8)]
    return minus(union(disc(24, 24, 13.5), *ts), disc(24, 24, 5.5))

def letter_tile(c):
    return union(frame(7, 7, 41, 41, 8), scaled(char_mask(c), 0.62))

def clock():
    return union(ring(24, 24, 16), poly_line([(24, 13), (24, 24), (31, 29)]))

def bubble():
    return union(frame(7, 9, 41, 32, 6), poly_line([(15, 32), (13, 40), (24, 32)]))

def phone_device(w=16, h=32):
    x0, y0 = 24 - w / 2, 24 - h / 2
    return union(frame(x0, y0, x0 + w, y0 + h, 3), seg(21, y0 + h - 4, 27, y0 + h - 4, 2.5))

def monitor():
    return union(frame(6, 8, 42, 32, 2.5), seg(24, 32, 24, 39), seg(16, 40, 32, 40))

def lock(open_=False):
    body = box(11, 21, 37, 41, 3)
    shackle = arc(24, 17, 8, 180, 360) if not open_ else arc(32, 15, 8, 180, 330)
    legs = union(seg(16, 17, 16, 22), seg(32, 17, 32, 22))
    return union(minus(body, disc(24, 30, 2.5), box(23, 30, 25, 35)), shackle, legs)

def cube():
    top = [(24, 6), (40, 14), (24, 22), (8, 14)]
    return union(poly_line(top, closed=True), seg(8, 14, 8, 33), seg(40, 14, 40, 33),
                 seg(24, 22, 24, 42), seg(8, 33, 24, 42), seg(40, 33, 24, 42))

def rocket():
    body = poly_line([(24, 5), (31, 14), (31, 32), (17, 32), (17, 14)], closed=True)
    return union(body, ring(24, 19, 3, 2.5), poly_line([(17, 26), (10, 34), (17, 33)]),
                 poly_line([(31, 26), (38, 34), (31, 33)]), seg(21, 37, 21, 42), seg(27, 37, 27, 42))

ICONS = {
    'mail': lambda: union(frame(6, 11, 42, 37, 3), poly_line([(7, 13), (24, 26), (41, 13)])),
    'color-swatch': lambda: union(ring(24, 24, 16), disc(24, 15, 3.5), disc(16, 22, 3.5), disc(19, 31, 3.5), disc(29, 31, 3.5)),
    'camera': lambda: union(frame(6, 15, 42, 38, 3), poly_line([(16, 15), (19, 9), (29, 9), (32, 15)]), ring(24, 26, 6.5)),
    'chat': bubble,
    'bell': lambda: union(poly_line([(11, 34), (14, 29), (14, 20)] + arc_points(24, 20, 10, 180, 360)[1:] + [(34, 29), (37, 34), (11, 34)]), arc(24, 37, 4, 0, 180)),
    'user': person,
    'globe-alt': globe,
    'sun': lambda: union(ring(24, 24, 7), *[seg(24 + 11 * math.cos(a), 24 + 11 * math.sin(a), 24 + 17 * math.cos(a), 24 + 17 * math.sin(a)) for a in [i * math.pi / 4 for i in range(8)]]),
    'sparkles': lambda: union(polygon(star_points(20, 24, 14, 3.5, 4)), polygon(star_points(35, 12, 7, 2, 4))),
    'credit-card': lambda: union(frame(6, 11, 42, 37, 3), box(6, 17, 42, 22), seg(12, 30, 20, 30, 3)),
    'ticket': lambda: minus(frame(6, 13, 42, 35, 2), disc(6, 24, 4), disc(42, 24, 4)),
    'moon': lambda: minus(disc(24, 24, 16), disc(33, 17, 13)),
    'briefcase': lambda: union(frame(6, 15, 42, 39, 3), frame(18, 9, 30, 15, 2), seg(7, 26, 41, 26)),
    'archive': lambda: union(frame(6, 9, 42, 17, 2), frame(9, 17, 39, 39, 2), seg(20, 24, 28, 24)),
    'lock-closed': lock,
    'office-building': lambda: union(frame(12, 7, 36, 41, 1.5), *[box(17 + c * 9, 13 + r * 7, 21 + c * 9, 16 + r * 7) for c in range(2) for r in range(3)], box(21, 34, 27, 41)),
    'chart-pie': lambda: union(minus(ring(24, 24, 15), polygon([(24, 24), (24, 2), (46, 2), (46, 24)])), poly_line([(27, 6), (27, 21), (42, 21)]), arc(27, 21, 15, -90, 0)),
    'shield-exclamation': lambda: union(shield(), seg(24, 15, 24, 26), disc(24, 32, 2.2)),
    'photograph': lambda: union(frame(6, 9, 42, 39, 3), disc(31, 18, 3.5), poly_line([(8, 35), (18, 24), (26, 31), (31, 27), (40, 35)])),
    'cog': gear,
    'filter': lambda: poly_line([(7, 9), (41, 9), (28, 24), (28, 37), (20, 41), (20, 24)], closed=True),
    'qrcode': lambda: union(frame(8, 8, 20, 20), frame(28, 8, 40, 20), frame(8, 28, 20, 40), box(29, 29, 33, 33), box(35, 35, 40, 40), box(35, 28, 40, 31), box(28, 36, 31, 40)),
    'clipboard-list': lambda: union(frame(10, 9, 38, 41, 3), frame(18, 6, 30, 12, 1.5), *[seg(16, 20 + i * 7, 32, 20 + i * 7, 3) for i in range(3)]),
    'lightning-bolt': lambda: polygon([(27, 4), (10, 27), (22, 27), (19, 44), (38, 19), (26, 19)]),
    'light-bulb': lambda: union(arc(24, 19, 11, 140, 400), poly_line([(17, 28), (19, 34), (29, 34), (31, 28)]), seg(19, 39, 29, 39)),
    'view-grid-add': lambda: union(frame(8, 8, 20, 20, 2), frame(28, 8, 40, 20, 2), frame(8, 28, 20, 40, 2), seg(34, 27, 34, 41), seg(27, 34, 41, 34)),
    'md-library': lambda: union(frame(7, 8, 15, 40, 1.5), frame(19, 8, 27, 40, 1.5), poly_line([(31, 10), (38, 8), (43, 38), (36, 40)], closed=True)),
    'play': lambda: poly_line([(15, 9), (37, 24), (15, 39)], closed=True),
    'presentation-chart-line': lambda: union(frame(6, 8, 42, 32, 2), seg(24, 32, 24, 41), poly_line([(13, 26), (20, 19), (26, 23), (35, 14)])),
    'chip': lambda: union(frame(13, 13, 35, 35, 3), box(19, 19, 29, 29, 1.5), *[seg(x, 6, x, 12, 2.5) for x in (19, 24, 29)], *[seg(x, 36, x, 42, 2.5) for x in (19, 24, 29)], *[seg(6, y, 12, y, 2.5) for y in (19, 24, 29)], *[seg(36, y, 42, y, 2.5) for y in (19, 24, 29)]),
    'cube-transparent': cube,
    'search-circle': lambda: union(ring(24, 24, 17), ring(22, 22, 6), seg(26.5, 26.5, 31, 31)),
    'cloud': lambda: minus(union(disc(17, 27, 8), disc(27, 21, 11), disc(35, 29, 7), box(17, 28, 35, 36)), moved(scaled(union(disc(17, 27, 8), disc(27, 21, 11), disc(35, 29, 7), box(17, 28, 35, 36)), 0.78, 26, 27), 0, 0)),
    'academic-cap': lambda: union(poly_line([(4, 18), (24, 9), (44, 18), (24, 27)], closed=True), poly_line([(12, 22), (12, 32), (24, 38), (36, 32), (36, 22)]), seg(42, 18, 42, 30)),
    'gift': lambda: union(frame(8, 17, 40, 25, 2), frame(11, 25, 37, 41, 2), seg(24, 17, 24, 41), arc(19, 13, 5, 90, 360), arc(29, 13, 5, 180, 450)),
    'truck': lambda: union(frame(4, 12, 28, 32, 2), poly_line([(28, 18), (37, 18), (43, 25), (43, 32), (28, 32)]), ring(13, 35, 4), ring(35, 35, 4)),
    'cake': lambda: union(frame(9, 24, 39, 40, 2), poly_line([(9, 30), (14, 33), (19, 30), (24, 33), (29, 30), (34, 33), (39, 30)]), seg(24, 14, 24, 24), disc(24, 10, 2.5)),
    'beaker': lambda: union(poly_line([(18, 6), (18, 20), (9, 38), (12, 42), (36, 42), (39, 38), (30, 20), (30, 6)]), seg(15, 6, 33, 6), seg(14, 30, 34, 30, 2.5)),
    'table': lambda: union(frame(6, 9, 42, 39, 2), seg(6, 19, 42, 19), seg(6, 29, 42, 29), seg(18, 9, 18, 39)),
    'paper-airplane': lambda: union(poly_line([(5, 22), (43, 6), (30, 42), (22, 27)], closed=True), seg(22, 27, 43, 6)),
    'device-mobile': phone_device,
    'music-note': lambda: union(ring(15, 36, 5), ring(33, 32, 5), poly_line([(20, 36), (20, 10), (38, 6), (38, 32)]), seg(20, 16, 38, 12)),
    'film': lambda: union(frame(8, 6, 40, 42, 2), seg(16, 6, 16, 42), seg(32, 6, 32, 42), *[seg(8, y, 16, y, 2.5) for y in (16, 24, 32)], *[seg(32, y, 40, y, 2.5) for y in (16, 24, 32)]),
    'database': lambda: union(ellipse_ring(24, 12, 14, 5, STROKE), seg(10, 12, 10, 36), seg(38, 12, 38, 36), arc(24, 31, 14, 20, 160), arc(24, 19, 14, 20, 160)),
    'server': lambda: union(frame(7, 8, 41, 22, 3), frame(7, 26, 41, 40, 3), disc(14, 15, 2), disc(14, 33, 2), seg(22, 15, 34, 15, 2.5), seg(22, 33, 34, 33, 2.5)),
    'identification': lambda: union(frame(5, 11, 43, 37, 3), ring(16, 21, 4, 2.5), arc(16, 33, 7, 200, 340, 2.5), seg(26, 19, 37, 19, 2.5), seg(26, 26, 37, 26, 2.5)),
    'rss': lambda: union(disc(12, 36, 3.5), arc(10, 38, 12, 270, 360), arc(10, 38, 22, 270, 360)),
    'map': lambda: poly_line([(6, 11), (17, 7), (31, 12), (42, 8), (42, 37), (31, 41), (17, 36), (6, 40), (6, 11), (17, 7), (17, 36), (31, 41), (31, 12)]),
    'home': lambda: union(poly_line([(6, 23), (24, 7), (42, 23)]), poly_line([(11, 19), (11, 40), (37, 40), (37, 19)]), frame(20, 28, 28, 40, 1)),
    'star': lambda: poly_line(star_points(24, 25, 18, 8), closed=True),
    'flag': lambda: union(seg(10, 6, 10, 42), poly_line([(10, 9), (20, 6), (28, 11), (38, 9), (38, 26), (28, 28), (20, 23), (10, 26)])),
    'heart': heart,
    'fire': lambda: poly_line([(24, 5), (33, 16), (36, 28)] + arc_points(24, 30, 12, 10, 170)[1:] + [(14, 20), (19, 24), (24, 5)]),
    'bookmark': lambda: poly_line([(13, 6), (35, 6), (35, 42), (24, 33), (13, 42)], closed=True),
    'tag': lambda: union(poly_line([(7, 7), (24, 7), (42, 25), (25, 42), (7, 24)], closed=True), disc(15, 15, 2.8)),
    'squares-2x2': lambda: union(frame(8, 8, 21, 21, 2), frame(27, 8, 40, 21, 2), frame(8, 27, 21, 40, 2), frame(27, 27, 40, 40, 2)),
    'check-badge': lambda: union(poly_line(star_points(24, 24, 18, 14, 8, -90), closed=True), check(16, 24, 3.2)),
    'hand-thumb-up': lambda: union(frame(6, 21, 13, 40, 1.5), poly_line([(13, 22), (20, 14), (22, 6), (27, 8), (26, 19), (39, 19), (41, 24), (37, 38), (33, 40), (13, 40)])),
    'face-smile': lambda: union(ring(24, 24, 17), disc(18, 19, 2.6), disc(30, 19, 2.6), arc(24, 24, 9, 30, 150)),
    'trophy': lambda: union(poly_line([(14, 7), (34, 7), (34, 18)] + arc_points(24, 18, 10, 0, 180)[1:] + [(14, 7)]), arc(14, 14, 6, 90, 270), arc(34, 14, 6, -90, 90), seg(24, 28, 24, 36), seg(16, 38, 32, 38)),
    'rocket-launch': rocket,
    'calendar-days': lambda: union(frame(7, 10, 41, 40, 3), seg(7, 18, 41, 18), seg(16, 6, 16, 13), seg(32, 6, 32, 13), *[disc(15 + c * 9, 25 + r * 8, 2) for c in range(3) for r in range(2)]),
    'clock': clock,
    'document-text': doc,
    'folder': folder,
    'pencil-square': lambda: union(poly_line([(22, 9), (8, 9), (8, 40), (39, 40), (39, 26)]), poly_line([(19, 31), (20, 24), (36, 8), (41, 13), (25, 29)], closed=True)),
    'clipboard-document-check': lambda: union(frame(10, 9, 38, 41, 3), frame(18, 6, 30, 12, 1.5), check(16, 27, 3.4)),
    'inbox': lambda: union(frame(6, 8, 42, 40, 3), poly_line([(6, 27), (16, 27), (19, 32), (29, 32), (32, 27), (42, 27)])),
    'rectangle-stack': lambda: union(frame(8, 20, 40, 40, 3), seg(12, 14, 36, 14), seg(16, 8, 32, 8)),
    'calculator': lambda: union(frame(11, 6, 37, 42, 3), frame(16, 11, 32, 18, 1), *[disc(17 + c * 7, 25 + r * 7, 2) for c in range(3) for r in range(3)]),
    'paper-clip': lambda: poly_line([(30, 14), (30, 34)] + arc_points(24, 34, 6, 0, 180)[1:] + [(18, 12)] + arc_points(24.5, 12, 6.5, 180, 360)[1:] + [(31, 30)], 3.2),
    'chart-bar': lambda: bars([14, 26, 20, 32]),
    'chat-bubble-left-right': lambda: union(frame(5, 7, 28, 24, 5), poly_line([(10, 24), (9, 30), (17, 24)]), frame(20, 20, 43, 37, 5), poly_line([(38, 37), (39, 43), (31, 37)])),
    'users': lambda: union(person(18, 16, 6, 12, 30), arc(33, 16, 5, -100, 120), arc(34, 43, 10, 250, 330)),
    'user-group': lambda: union(person(24, 15, 6, 11, 30), ring(11, 20, 4, 2.8), ring(37, 20, 4, 2.8), arc(10, 40, 8, 200, 300, 2.8), arc(38, 40, 8, 240, 340, 2.8)),
    'at-symbol': lambda: union(ring(24, 24, 7), arc(24, 24, 16, -10, 320), poly_line([(31, 17), (31, 28)] + arc_points(35.5, 28, 4.5, 180, 0)[1:] + [(40, 24)])),
    'phone': lambda: poly_line([(11, 7), (18, 7), (21, 16), (16, 20), (28, 32), (32, 27), (41, 30), (41, 37), (36, 41)] + arc_points(9, 9, 32, 45, 90)[0:1] + [(7, 12)], closed=True),
    'video-camera': lambda: union(frame(5, 13, 31, 35, 3), poly_line([(31, 21), (42, 14), (42, 34), (31, 27)])),
    'megaphone': lambda: union(poly_line([(7, 19), (18, 19), (38, 9), (38, 37), (18, 29), (7, 29)], closed=True), poly_line([(13, 29), (16, 40), (22, 40), (20, 31)])),
    'microphone': lambda: union(frame(18, 5, 30, 29, 6), arc(24, 22, 11, 0, 180), seg(24, 33, 24, 41), seg(17, 42, 31, 42)),
    'newspaper': lambda: union(frame(6, 9, 36, 39, 2), poly_line([(36, 16), (42, 16), (42, 36)] + arc_points(39, 36, 3, 0, 90)[1:]), box(11, 14, 21, 23), seg(25, 15, 31, 15, 2.5), seg(25, 21, 31, 21, 2.5), seg(11, 28, 31, 28, 2.5), seg(11, 34, 31, 34, 2.5)),
    'book-open': lambda: union(poly_line([(24, 13), (14, 9), (5, 10), (5, 37), (14, 36), (24, 40), (34, 36), (43, 37), (43, 10), (34, 9), (24, 13)]), seg(24, 13, 24, 40)),
    'language': lambda: union(poly_line([(6, 12), (24, 12)]), seg(15, 7, 15, 12), poly_line([(21, 12), (17, 22), (8, 30)]), poly_line([(11, 17), (17, 25), (22, 28)]), poly_line([(25, 41), (33, 22), (41, 41)]), seg(28, 35, 38, 35)),
    'lifebuoy': lambda: union(ring(24, 24, 16), ring(24, 24, 7), *[seg(24 + 7 * math.cos(a), 24 + 7 * math.sin(a), 24 + 16 * math.cos(a), 24 + 16 * math.sin(a), 4) for a in [math.pi / 4 + i * math.pi / 2 for i in range(4)]]),
    'shopping-cart': lambda: union(poly_line([(4, 8), (10, 8), (15, 30), (37, 30), (42, 14), (12, 14)]), disc(17, 38, 3), disc(35, 38, 3)),
    'shopping-bag': lambda: union(poly_line([(9, 16), (39, 16), (37, 42), (11, 42)], closed=True), arc(24, 16, 7, 180, 360)),
    'building-storefront': lambda: union(poly_line([(6, 18), (9, 8), (39, 8), (42, 18)]), seg(6, 18, 42, 18), poly_line([(9, 18), (9, 41), (39, 41), (39, 18)]), frame(14, 27, 22, 41, 1), frame(27, 25, 34, 32, 1)),
    'banknotes': lambda: union(frame(5, 13, 43, 35, 2), ring(24, 24, 5), disc(11, 24, 1.8), disc(37, 24, 1.8)),
    'wallet': lambda: union(frame(6, 12, 42, 40, 3), frame(28, 21, 42, 31, 3), disc(34, 26, 2), seg(10, 8, 34, 8)),
    'currency-dollar': lambda: union(ring(24, 24, 17), seg(24, 9, 24, 39, 3), poly_line(arc_points(24, 19, 5.5, -20, -270, 10) + arc_points(24, 29, 5.5, -90, 160, 10)[1:], 3)),
    'currency-euro': lambda: union(ring(24, 24, 17), arc(26, 24, 9, 50, 310, 3), seg(14, 21, 27, 21, 2.8), seg(14, 27, 27, 27, 2.8)),
    'receipt-percent': lambda: union(poly_line([(10, 6), (38, 6), (38, 42), (33, 38), (28, 42), (24, 38), (20, 42), (15, 38), (10, 42)], closed=True), seg(17, 30, 31, 15), disc(18, 17, 2.5), disc(30, 28, 2.5)),
    'arrow-trending-up': lambda: union(poly_line([(5, 36), (18, 23), (25, 30), (41, 14)]), poly_line([(30, 14), (41, 14), (41, 25)])),
    'scale': lambda: union(seg(24, 7, 24, 40), seg(14, 41, 34, 41), seg(9, 12, 39, 12), poly_line([(9, 12), (4, 25), (14, 25), (9, 12)]), poly_line([(39, 12), (34, 25), (44, 25), (39, 12)])),
    'code-bracket': lambda: union(poly_line([(16, 12), (5, 24), (16, 36)]), poly_line([(32, 12), (43, 24), (32, 36)]), seg(27, 8, 21, 40)),
    'command-line': lambda: union(frame(5, 8, 43, 40, 3), poly_line([(12, 18), (19, 24), (12, 30)]), seg(23, 31, 34, 31)),
    'cube': cube,
    'computer-desktop': monitor,
    'device-tablet': lambda: phone_device(26, 34),
    'wifi': lambda: union(disc(24, 37, 3), arc(24, 38, 9, 225, 315), arc(24, 38, 17, 225, 315), arc(24, 38, 25, 232, 308)),
    'signal': lambda: bars([8, 16, 24, 32]),
    'finger-print': lambda: union(*[arc(24, 26, r, 200 - r, 340 + r / 2, 2.6) for r in (5, 10, 15)], seg(24, 26, 24, 38, 2.6)),
    'key': lambda: union(ring(15, 30, 8), poly_line([(21, 24), (38, 7)]), seg(32, 13, 37, 18), seg(28, 17, 32, 21)),
    'shield-check': lambda: union(shield(), check(16, 24, 3.2)),
    'bug-ant': lambda: bug_shape(),
    'wrench-screwdriver': lambda: union(poly_line([(9, 39), (26, 22)], 5), arc(31, 17, 8, 90, 360), poly_line([(39, 39), (24, 24)]), seg(10, 8, 16, 14, 5)),
    'puzzle-piece': lambda: union(poly_line([(9, 15), (19, 15)] + arc_points(23, 13, 4.5, 150, 390)[1:] + [(29, 15), (37, 15), (37, 25)] + arc_points(39, 29, 4.5, 240, 480)[1:] + [(37, 33), (37, 41), (9, 41)], closed=True)),
    'tv': lambda: union(frame(5, 14, 43, 40, 3), poly_line([(16, 6), (24, 14), (32, 6)])),
    'radio': lambda: union(frame(5, 16, 43, 40, 3), seg(12, 14, 36, 6), ring(31, 28, 5), seg(11, 24, 20, 24, 2.5), seg(11, 31, 20, 31, 2.5)),
    'speaker-wave': lambda: union(poly_line([(6, 18), (13, 18), (23, 9), (23, 39), (13, 30), (6, 30)], closed=True), arc(24, 24, 8, -45, 45), arc(24, 24, 15, -50, 50)),
    'paint-brush': lambda: union(poly_line([(42, 6), (24, 28)], 4.5), poly_line([(22, 27), (17, 29), (15, 35), (8, 41), (16, 41), (22, 37), (25, 31)], closed=True)),
    'scissors': lambda: union(ring(13, 35, 5.5), ring(35, 35, 5.5), seg(17, 31, 38, 6), seg(31, 31, 10, 6)),
    'eye': lambda: union(poly_line(arc_points(24, 40, 24, 222, 318, 16) + arc_points(24, 8, 24, 42, 138, 16)[1:]), ring(24, 24, 6)),
    'cursor-arrow-rays': lambda: union(poly_line([(19, 19), (27, 42), (30, 32), (40, 30)], closed=True), seg(14, 5, 16, 11), seg(5, 14, 11, 16), seg(6, 6, 11, 11), seg(27, 7, 24, 12)),
    'map-pin': lambda: union(poly_line(arc_points(24, 19, 12, 150, 390, 20) + [(24, 43)], closed=True), ring(24, 19, 4.5)),
    'globe-americas': lambda: union(ring(24, 24, 17), polygon([(13, 14), (22, 12), (24, 19), (19, 23), (22, 30), (20, 37), (16, 28), (11, 22)]), polygon([(29, 26), (36, 27), (33, 35), (29, 33)])),
    'globe-europe-africa': lambda: union(ring(24, 24, 17), polygon([(20, 11), (31, 10), (33, 16), (25, 18), (20, 16)]), polygon([(19, 21), (30, 21), (32, 28), (26, 37), (23, 30), (18, 27)])),
    'globe-asia-australia': lambda: union(ring(24, 24, 17), polygon([(16, 12), (32, 11), (37, 18), (30, 23), (22, 21), (15, 17)]), polygon([(25, 30), (34, 30), (33, 36), (26, 35)])),
}

def bug_shape():
    body = union(ellipse(24, 28, 9, 12), disc(24, 14, 5.5))
    seam = seg(24, 18, 24, 39, 1.8)
    legs = [poly_line([(15, y), (9, y - 4)], 2.8) for y in (24, 30)] + \
           [poly_line([(33, y), (39, y - 4)], 2.8) for y in (24, 30)] + \
           [poly_line([(16, 36), (10, 42)], 2.8), poly_line([(32, 36), (38, 42)], 2.8)]
    antennae = [poly_line([(21, 10), (16, 4)], 2.4), poly_line([(27, 10), (32, 4)], 2.4)]
    return minus(union(body, *legs, *antennae), seam)

def bird_shape():
    outline = arc_points(20, 26, 11, 100, 330, 20)
    return union(poly_line(outline + [(34, 20), (44, 18), (34, 26)], STROKE),
                 poly_line([(22, 31), (33, 27), (40, 36), (28, 38), (20, 37)], STROKE),
                 disc(25, 21, 2), seg(18, 37, 15, 44, 2.8), seg(24, 38, 23, 44, 2.8))

def ghost_shape():
    top = disc(21, 20, 13)
    skirt = box(8, 20, 34, 38)
    waves = [disc(8 + 13 / 3 + i * 26 / 3, 38, 13 / 3) for i in range(3)]
    cuts = [disc(8 + i * 26 / 3, 39.5, 2.6) for i in range(1, 3)]
    eyes = [ellipse(16, 20, 2.3, 3.2), ellipse(26, 20, 2.3, 3.2)]
    ghost = minus(union(top, skirt, *waves), *cuts, *eyes)
    sparkle = polygon(star_points(39, 10, 7, 1.8, 4))
    return union(ghost, sparkle)

def incognito_shape():
    """A masked face: the head with a band across it and two eyes in the band."""
    head = minus(disc(24, 25, 17), box(5, 18, 43, 27, 3))
    return union(head, ellipse(18, 22.5, 3.4, 2.4), ellipse(30, 22.5, 3.4, 2.4))

def download_shape():
    return union(seg(24, 5, 24, 28), poly_line([(14, 19), (24, 29), (34, 19)]),
                 poly_line([(6, 28), (6, 40), (42, 40), (42, 28)]))

def download_cue_shape():
    # The downloads button's glyph: the arrow keeps to rows 9 to 30 and the tray
    # to rows 31 and below, so the cue can slide the one and bounce the other.
    return union(seg(24, 11, 24, 27), poly_line([(15, 19), (24, 28), (33, 19)]),
                 poly_line([(6, 33), (6, 38), (42, 38), (42, 33)]))

# ---------------------------------------------------------------- glyph table order

GLYPH_ICONS = [
    'mail', 'color-swatch', 'camera', 'chat', 'bell', 'user', 'globe-alt', 'sun', 'sparkles',
    'credit-card', 'ticket', 'moon', 'briefcase', 'archive', 'lock-closed', 'office-building',
    'chart-pie', 'shield-exclamation', 'photograph', 'cog', 'filter', 'qrcode', 'clipboard-list',
    'lightning-bolt', 'light-bulb', 'view-grid-add', 'md-library', 'play',
    'presentation-chart-line', 'chip', 'cube-transparent', 'search-circle', 'cloud',
    'academic-cap', 'gift', 'truck', 'cake', 'beaker', 'table', 'paper-airplane', 'device-mobile',
    'music-note', 'film', 'database', 'server', 'identification', 'rss', 'map',
    'home', 'star', 'flag', 'heart', 'fire', 'bookmark', 'tag', 'squares-2x2', 'check-badge',
    'hand-thumb-up', 'face-smile', 'trophy', 'rocket-launch', 'calendar-days', 'clock',
    'document-text', 'folder', 'pencil-square', 'clipboard-document-check', 'inbox',
    'rectangle-stack', 'calculator', 'paper-clip', 'chart-bar', 'chat-bubble-left-right', 'users',
    'user-group', 'at-symbol', 'phone', 'video-camera', 'megaphone', 'microphone', 'newspaper',
    'book-open', 'language', 'lifebuoy', 'shopping-cart', 'shopping-bag', 'building-storefront',
    'banknotes', 'wallet', 'currency-dollar', 'currency-euro', 'receipt-percent',
    'arrow-trending-up', 'scale', 'code-bracket', 'command-line', 'cube', 'computer-desktop',
    'device-tablet', 'wifi', 'signal', 'finger-print', 'key', 'shield-check', 'bug-ant',
    'wrench-screwdriver', 'puzzle-piece', 'tv', 'radio', 'speaker-wave', 'paint-brush', 'scissors',
    'eye', 'cursor-arrow-rays', 'map-pin', 'globe-americas', 'globe-europe-africa',
    'globe-asia-australia',
]

def glyph_masks():
    masks = {}
    for name in GLYPH_ICONS:
        masks['ixo-icon-' + name] = ICONS[name]()
    for d in '1234567890':
        masks['ixo-icon-number-' + d] = char_mask(d)
    for c in 'abcdefghijklmnopqrstuvwxyz':
        masks['ixo-icon-letter-' + c] = char_mask(c.upper())
    masks['ixo-icon-question-mark'] = char_mask('?')
    masks['ixo-icon-exclamation-mark'] = char_mask('!')
    masks['ixo-icon-tilde'] = char_mask('~')
    masks['ixo-icon-backtick'] = char_mask('`')
    return masks

def builtin_icons():
    closed_back = poly_line([(6, 38), (6, 11), (18, 11), (22, 15), (42, 15), (42, 38)])
    closed_back_fill = union(box(6, 11, 18, 38), polygon([(18, 11), (22, 15), (42, 15), (42, 38), (18, 38)]))
    closed_front_fill = box(6, 19, 42, 38, 3)
    open_back_fill = union(box(6, 11, 18, 38), polygon([(18, 11), (22, 15), (36, 15), (36, 38), (18, 38)]))
    open_front_fill = polygon([(6, 38), (12, 21), (43, 21), (37, 38)])
    return {
        'default': union(ring(24, 24, 16), disc(24, 24, 6)),
        'github': union(ring(24, 24, 17), polygon([(16, 13), (20, 17), (28, 17), (32, 13), (33, 20), (31, 29), (26, 31), (27, 41), (21, 41), (22, 31), (17, 29), (15, 20)])),
        'discord': minus(box(7, 11, 41, 36, 10), ellipse(18, 24, 3, 3.6), ellipse(30, 24, 3, 3.6), box(17, 31, 31, 40)),
        'x': union(seg(11, 9, 37, 39, 5), seg(37, 9, 11, 39, 2.6)),
        'reddit': union(minus(ellipse(24, 29, 15, 10), disc(18, 27, 2.5), disc(30, 27, 2.5)), disc(33, 10, 3), seg(25, 19, 27, 9, 2), seg(27, 9, 33, 10, 2)),
        'facebook': minus(disc(24, 24, 18), union(seg(27, 16, 27, 44, 5), seg(20, 25, 33, 25, 4), arc(34, 16, 7, 180, 270, 5))),
        'emoji-happy': union(ring(24, 24, 17), disc(18, 19, 2.6), disc(30, 19, 2.6), arc(24, 24, 9, 30, 150)),
        'emoji-sad': union(ring(24, 24, 17), disc(18, 19, 2.6), disc(30, 19, 2.6), arc(24, 38, 9, 220, 320)),
        'key': ICONS['key'](),
        'download': download_shape(),
        'thumb-up': ICONS['hand-thumb-up'](),
        'chart-bar': ICONS['chart-bar'](),
        'location-marker': ICONS['map-pin'](),
        'currency-dollar': ICONS['currency-dollar'](),
        'shield-check': ICONS['shield-check'](),
        'heart': heart(filled=True),
        'bookmark': ICONS['bookmark'](),
        'refresh': union(arc(24, 24, 14, -60, 200), poly_line([(31, 9), (32, 13), (28, 15)])),
        'chat': bubble(),
        'fire': ICONS['fire'](),
        'puzzle': ICONS['puzzle-piece'](),
        'variable': union(arc(20, 24, 14, 120, 240), arc(28, 24, 14, -60, 60), seg(19, 17, 29, 31), seg(29, 17, 19, 31)),
        'save': union(poly_line([(8, 8), (34, 8), (40, 14), (40, 40), (8, 40)], closed=True), frame(15, 8, 31, 17, 1), frame(14, 26, 34, 40, 1)),
        'backspace': union(poly_line([(16, 10), (42, 10), (42, 38), (16, 38), (5, 24)], closed=True), seg(22, 18, 33, 30), seg(33, 18, 22, 30)),
        'folder-closed': folder(False),
        'folder-open': folder(True),
        'folder-closed-back': closed_back_fill,
        'folder-closed-back-stroke': closed_back,
        'folder-closed-front': closed_front_fill,
        'folder-closed-front-stroke': frame(6, 19, 42, 38, 3),
        'folder-open-back': open_back_fill,
        'folder-open-back-stroke': poly_line([(6, 38), (6, 11), (18, 11), (22, 15), (36, 15), (36, 21)]),
        'folder-open-front': open_front_fill,
        'folder-open-front-stroke': poly_line([(6, 38), (12, 21), (43, 21), (37, 38)], closed=True),
    }

BUILTIN_ORDER = [
    'default', 'github', 'discord', 'x', 'reddit', 'facebook', 'emoji-happy', 'emoji-sad', 'key',
    'download', 'thumb-up', 'chart-bar', 'location-marker', 'currency-dollar', 'shield-check',
    'heart', 'bookmark', 'refresh', 'chat', 'fire', 'puzzle', 'variable', 'save', 'backspace',
    'folder-closed', 'folder-open', 'folder-closed-back', 'folder-closed-back-stroke',
    'folder-closed-front', 'folder-closed-front-stroke', 'folder-open-back',
    'folder-open-back-stroke', 'folder-open-front', 'folder-open-front-stroke',
]

# ---------------------------------------------------------------- output

def rle(data):
    out = bytearray()
    i = 0
    while i < len(data):
        v = data[i]
        n = 1
        while i + n < len(data) and data[i + n] == v and n < 255:
            n += 1
        out += bytes((n, v))
        i += n
    return bytes(out)

def decode(runs):
    out = bytearray()
    for k in range(0, len(runs), 2):
        out += bytes([runs[k + 1]]) * runs[k]
    return bytes(out)

def table(prefix, entries):
    runs = bytearray()
    records = []
    for name, mask in entries:
        data = render(mask)
        coded = rle(data)
        if decode(coded) != data or len(data) != N * N:
            sys.exit('mask %s does not round-trip' % name)
        records.append((name, len(runs), len(coded)))
        runs += coded
    lines = ['inline constexpr unsigned char k%sRuns[] = {' % prefix]
    for k in range(0, len(runs), 24):
        lines.append('    ' + ','.join(str(b) for b in runs[k:k + 24]) + ',')
    lines.append('};')
    lines.append('inline constexpr MaskRecord k%sRecords[] = {' % prefix)
    for name, off, ln in records:
        lines.append('    {"%s", %d, %d},' % (name, off, ln))
    lines.append('};')
    return '\n'.join(lines)

def main():
    out_path = sys.argv[1] if len(sys.argv) > 1 else 'client/ixo_mask_data.inc'
    glyphs = glyph_masks()
    if len(glyphs) != 158:
        sys.exit('glyph table needs 158 masks, made %d' % len(glyphs))
    builtins = builtin_icons()
    parts = [
        '// Generated by tools/make_masks.py from shapes drawn there; do not edit.',
        '// Run-length pairs (count, value) per 48 x 48 coverage mask.',
        table('GlyphMask', sorted(glyphs.items())),
        table('BuiltinIcon', [(n, builtins[n]) for n in BUILTIN_ORDER]),
        table('ToolkitMask', [('bird', bird_shape()), ('bug', bug_shape()),
                              ('ghost', ghost_shape()), ('download', download_cue_shape()),
                              ('incognito', incognito_shape())]),
    ]
    with open(out_path, 'w') as f:
        f.write('\n'.join(parts) + '\n')

if __name__ == '__main__':
    main()
