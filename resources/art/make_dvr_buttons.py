#!/usr/bin/env python3
"""Draws the DVR player's ten bitmap buttons for the core library's
resources: each a plain 24-bit BMP holding four states stacked from the top
(normal, hover, pressed, disabled), as the core's bitmap button paints them.

    make_dvr_buttons.py OUTPUT_FOLDER

Writes dvr_<name>.bmp for Play, Pause, Backward, Prev, Next, Fordward,
Playlist, Snap, Stop and Speed.
"""
import os
import struct
import sys

PANEL = (192, 192, 192)
HOVER = (214, 214, 214)
PRESSED = (160, 160, 160)
LIGHT = (255, 255, 255)
SHADOW = (96, 96, 96)
INK = (16, 16, 16)
GREYED = (128, 128, 128)
ACCENT = (0, 96, 200)
RED = (200, 0, 0)

# name: (width, height of one state)
SIZES = {
    'Play': (26, 28), 'Pause': (26, 28),
    'Backward': (22, 24), 'Fordward': (22, 24),
    'Prev': (30, 20), 'Next': (30, 20),
    'Playlist': (30, 20), 'Snap': (30, 20), 'Stop': (30, 20),
    'Speed': (26, 24),
}


class Cell:
    def __init__(self, w, h, background):
        self.w, self.h = w, h
        self.px = [[background] * w for _ in range(h)]

    def set(self, x, y, c):
        if 0 <= x < self.w and 0 <= y < self.h:
            self.px[y][x] = c

    def rect(self, x0, y0, x1, y1, c):
        for y in range(y0, y1 + 1):
            for x in range(x0, x1 + 1):
                self.set(x, y, c)

    def tri_right(self, x0, cy, half, c):
        for k in range(half + 1):
            self.rect(x0 + k, cy - (half - k), x0 + k, cy + (half - k), c)

    def tri_left(self, x1, cy, half, c):
        for k in range(half + 1):
            self.rect(x1 - k, cy - (half - k), x1 - k, cy + (half - k), c)


def glyph(name, c, ink, dx):
    w, h = c.w, c.h
    cx, cy = w // 2 + dx, h // 2 + dx
    if name == 'Play':
        c.tri_right(cx - 4, cy, 7, ink)
    elif name == 'Pause':
        c.rect(cx - 5, cy - 6, cx - 2, cy + 6, ink)
        c.rect(cx + 2, cy - 6, cx + 5, cy + 6, ink)
    elif name == 'Backward':
        c.tri_left(cx, cy, 5, ink)
        c.tri_left(cx + 6, cy, 5, ink)
    elif name == 'Fordward':
        c.tri_right(cx - 6, cy, 5, ink)
        c.tri_right(cx, cy, 5, ink)
    elif name == 'Prev':
        c.rect(cx - 6, cy - 5, cx - 5, cy + 5, ink)
        c.tri_left(cx + 2, cy, 5, ink)
    elif name == 'Next':
        c.tri_right(cx - 2, cy, 5, ink)
        c.rect(cx + 5, cy - 5, cx + 6, cy + 5, ink)
    elif name == 'Playlist':
        for row in (-5, -1, 3):
            c.rect(cx - 8, cy + row, cx - 6, cy + row + 1, ACCENT if ink == INK else ink)
            c.rect(cx - 4, cy + row, cx + 7, cy + row + 1, ink)
    elif name == 'Snap':
        c.rect(cx - 8, cy - 4, cx + 8, cy + 6, ink)
        c.rect(cx - 3, cy - 7, cx + 3, cy - 5, ink)
        c.rect(cx - 3, cy - 1, cx + 3, cy + 4, LIGHT if ink == INK else c.px[0][0])
    elif name == 'Stop':
        c.rect(cx - 5, cy - 5, cx + 5, cy + 5, RED if ink == INK else ink)
    elif name == 'Speed':
        # a dial with its needle
        for x in range(-7, 8):
            for y in range(-7, 1):
                d = x * x + y * y
                if 36 <= d <= 52:
                    c.set(cx + x, cy + 2 + y, ink)
        for k in range(6):
            c.set(cx + k // 2, cy + 2 - k, RED if ink == INK else ink)
            c.set(cx + k // 2 + 1, cy + 2 - k, RED if ink == INK else ink)
        c.rect(cx - 1, cy + 1, cx + 1, cy + 3, ink)


def state(name, w, h, kind):
    background = {'normal': PANEL, 'hover': HOVER, 'pressed': PRESSED, 'disabled': PANEL}[kind]
    c = Cell(w, h, background)
    top, bottom = (SHADOW, LIGHT) if kind == 'pressed' else (LIGHT, SHADOW)
    for x in range(w):
        c.set(x, 0, top)
        c.set(x, h - 1, bottom)
    for y in range(h):
        c.set(0, y, top)
        c.set(w - 1, y, bottom)
    ink = GREYED if kind == 'disabled' else INK
    glyph(name, c, ink, 1 if kind == 'pressed' else 0)
    return c


def bmp_bytes(cells):
    w = cells[0].w
    rows_px = [row for c in cells for row in c.px]
    h = len(rows_px)
    stride = (w * 3 + 3) & ~3
    rows = b''
    for y in range(h - 1, -1, -1):  # bottom-up
        row = b''.join(bytes((b, g, r)) for (r, g, b) in rows_px[y])
        rows += row + b'\0' * (stride - len(row))
    info = struct.pack('<IiiHHIIiiII', 40, w, h, 1, 24, 0, len(rows), 2835, 2835, 0, 0)
    head = struct.pack('<2sIHHI', b'BM', 14 + len(info) + len(rows), 0, 0, 14 + len(info))
    return head + info + rows


def main():
    out = sys.argv[1]
    os.makedirs(out, exist_ok=True)
    for name, (w, h) in SIZES.items():
        cells = [state(name, w, h, k) for k in ('normal', 'hover', 'pressed', 'disabled')]
        with open(os.path.join(out, 'dvr_%s.bmp' % name.lower()), 'wb') as f:
            f.write(bmp_bytes(cells))


if __name__ == '__main__':
    main()
