#!/usr/bin/env python3
"""Draws the suite's small pictures: the projection diagrams beside the spin
controls of the wide-angle correction dialogs and the two dialog icons of
the core's language library, and the image library's two cursors. Line art
on a 32 x 32 grid, written as plain BMP, ICO and CUR files so the resource
compiler can take them.

    make_art.py OUTPUT_FOLDER [language | cursors | core]

"core" draws the core library's floating tool bar: five 32 x 32 buttons side
by side (snapshot, camera menu, view-mode menu, DVR playback, full screen)
sharing their 1-pixel dividers, 161 pixels wide. White is the bar's
transparent colour, so the buttons use none.
"""
import math
import os
import struct
import sys

SIZE = 32
GREY = (192, 192, 192)
BLACK = (0, 0, 0)
BLUE = (0, 0, 160)
RED = (200, 0, 0)
WHITE = (255, 255, 255)


class Canvas:
    def __init__(self, background):
        self.px = [[background] * SIZE for _ in range(SIZE)]
        self.alpha = [[255 if background else 0] * SIZE for _ in range(SIZE)]

    def set(self, x, y, colour):
        if 0 <= x < SIZE and 0 <= y < SIZE:
            self.px[y][x] = colour
            self.alpha[y][x] = 255

    def line(self, x0, y0, x1, y1, colour):
        dx, dy = abs(x1 - x0), -abs(y1 - y0)
        sx, sy = (1 if x0 < x1 else -1), (1 if y0 < y1 else -1)
        err = dx + dy
        while True:
            self.set(x0, y0, colour)
            if x0 == x1 and y0 == y1:
                return
            e2 = 2 * err
            if e2 >= dy:
                err += dy
                x0 += sx
            if e2 <= dx:
                err += dx
                y0 += sy

    def arc(self, cx, cy, r, a0, a1, colour):
        steps = max(8, int(r * abs(a1 - a0) / 20))
        prev = None
        for i in range(steps + 1):
            a = math.radians(a0 + (a1 - a0) * i / steps)
            p = (round(cx + r * math.cos(a)), round(cy - r * math.sin(a)))
            if prev:
                self.line(prev[0], prev[1], p[0], p[1], colour)
            prev = p

    def disc(self, cx, cy, r, colour):
        for y in range(SIZE):
            for x in range(SIZE):
                if (x - cx) ** 2 + (y - cy) ** 2 <= r * r:
                    self.set(x, y, colour)

    def arrow_head(self, x, y, direction, colour):
        # direction: 'l', 'r', 'u', 'd'; a 3-pixel head at (x, y)
        for k in range(1, 4):
            if direction == 'l':
                self.set(x + k, y - k, colour); self.set(x + k, y + k, colour)
            elif direction == 'r':
                self.set(x - k, y - k, colour); self.set(x - k, y + k, colour)
            elif direction == 'u':
                self.set(x - k, y + k, colour); self.set(x + k, y + k, colour)
            else:
                self.set(x - k, y - k, colour); self.set(x + k, y - k, colour)


def lens(c):
    # The fisheye lens seen from the side: a half disc on a base line.
    c.line(6, 26, 25, 26, BLACK)
    c.arc(16, 26, 8, 0, 180, BLACK)


def draw_dov():
    c = Canvas(GREY)
    lens(c)
    c.line(16, 18, 3, 5, BLUE)
    c.line(16, 18, 28, 5, BLUE)
    c.arc(16, 18, 9, 45, 135, RED)
    return c


def draw_vert():
    c = Canvas(GREY)
    c.line(16, 3, 16, 28, BLUE)
    c.arrow_head(16, 3, 'u', BLUE)
    c.arrow_head(16, 28, 'd', BLUE)
    c.arc(30, 16, 12, 120, 240, BLACK)
    return c


def draw_horz():
    c = Canvas(GREY)
    c.line(3, 16, 28, 16, BLUE)
    c.arrow_head(3, 16, 'l', BLUE)
    c.arrow_head(28, 16, 'r', BLUE)
    c.arc(16, 30, 12, 30, 150, BLACK)
    return c


def draw_offset():
    c = Canvas(GREY)
    c.line(3, 22, 28, 22, BLACK)
    for x in range(3, 29, 3):
        c.set(x, 10, BLACK)
    c.line(16, 20, 16, 11, RED)
    c.arrow_head(16, 11, 'u', RED)
    return c


def draw_distance():
    c = Canvas(GREY)
    c.disc(5, 16, 2, BLACK)          # the eye point
    c.line(27, 4, 27, 28, BLACK)     # the projection plane
    c.line(8, 16, 25, 16, BLUE)
    c.arrow_head(8, 16, 'l', BLUE)
    c.arrow_head(25, 16, 'r', BLUE)
    c.line(6, 15, 27, 4, BLACK)
    c.line(6, 17, 27, 28, BLACK)
    return c


def draw_halvornik():
    c = Canvas(None)
    c.disc(16, 16, 14, BLACK)
    c.disc(16, 16, 12, BLUE)
    c.disc(16, 16, 6, BLACK)
    c.disc(12, 12, 2, WHITE)
    return c


def draw_backup():
    c = Canvas(None)
    for y in range(8, 26):
        for x in range(4, 28):
            c.set(x, y, GREY)
    c.line(4, 8, 27, 8, BLACK); c.line(4, 25, 27, 25, BLACK)
    c.line(4, 8, 4, 25, BLACK); c.line(27, 8, 27, 25, BLACK)
    c.disc(22, 20, 2, RED)
    c.line(12, 2, 12, 14, BLUE)
    c.arrow_head(12, 14, 'd', BLUE)
    return c


def bmp_bytes(c):
    stride = (SIZE * 3 + 3) & ~3
    rows = b''
    for y in range(SIZE - 1, -1, -1):          # bottom-up
        row = b''.join(bytes((b, g, r)) for (r, g, b) in c.px[y])
        rows += row + b'\0' * (stride - len(row))
    info = struct.pack('<IiiHHIIiiII', 40, SIZE, SIZE, 1, 24, 0, len(rows), 2835, 2835, 0, 0)
    head = struct.pack('<2sIHHI', b'BM', 14 + len(info) + len(rows), 0, 0, 14 + len(info))
    return head + info + rows


def ico_bytes(c):
    xor = b''
    for y in range(SIZE - 1, -1, -1):
        for x in range(SIZE):
            r, g, b = c.px[y][x] or (0, 0, 0)
            xor += bytes((b, g, r, c.alpha[y][x]))
    mask_stride = ((SIZE + 31) // 32) * 4
    mask = b''
    for y in range(SIZE - 1, -1, -1):
        bits = 0
        for x in range(SIZE):
            if c.alpha[y][x] == 0:
                bits |= 1 << (SIZE - 1 - x)
        mask += bits.to_bytes(SIZE // 8, 'big') + b'\0' * (mask_stride - SIZE // 8)
    info = struct.pack('<IiiHHIIiiII', 40, SIZE, SIZE * 2, 1, 32, 0, len(xor) + len(mask), 0, 0, 0, 0)
    image = info + xor + mask
    head = struct.pack('<HHH', 0, 1, 1)
    entry = struct.pack('<BBBBHHII', SIZE, SIZE, 0, 0, 1, 32, len(image), 6 + 16)
    return head + entry + image


def draw_hit():
    # A cross hair for pointing at a colour or a gradient.
    c = Canvas(None)
    for k in range(2, 14):
        for (x, y) in ((16 - k, 16), (16 + k, 16), (16, 16 - k), (16, 16 + k)):
            c.set(x, y, BLACK)
    c.set(16, 16, BLACK)
    return c, (16, 16)


def draw_pview():
    # A magnifying glass, its hot spot in the middle of the lens.
    c = Canvas(None)
    c.arc(12, 12, 8, 0, 360, BLACK)
    c.arc(12, 12, 7, 0, 360, BLACK)
    for k in range(0, 9):
        c.line(18 + k, 19 + k, 19 + k, 18 + k, BLACK)
        c.set(19 + k, 19 + k, BLACK)
    return c, (12, 12)


def cur_bytes(drawn):
    # A monochrome cursor: XOR bits black, AND mask transparent elsewhere.
    c, (hx, hy) = drawn
    stride = 4
    xor = b''
    mask = b''
    for y in range(SIZE - 1, -1, -1):
        xbits = 0
        abits = 0
        for x in range(SIZE):
            if c.alpha[y][x] == 0:
                abits |= 1 << (SIZE - 1 - x)
            elif c.px[y][x] != BLACK:
                xbits |= 1 << (SIZE - 1 - x)
        xor += xbits.to_bytes(stride, 'big')
        mask += abits.to_bytes(stride, 'big')
    info = struct.pack('<IiiHHIIiiII', 40, SIZE, SIZE * 2, 1, 1, 0, len(xor) + len(mask), 0, 0, 2, 0)
    palette = bytes((0, 0, 0, 0, 255, 255, 255, 0))
    image = info + palette + xor + mask
    head = struct.pack('<HHH', 0, 2, 1)
    entry = struct.pack('<BBBBHHII', SIZE, SIZE, 2, 0, hx, hy, len(image), 6 + 16)
    return head + entry + image


# The tool bar: 5 cells of 32 pixels plus the closing divider.
BAR_W = 5 * SIZE + 1
PANEL = (72, 72, 72)
EDGE = (24, 24, 24)
INK = (236, 236, 236)
AMBER = (255, 196, 0)
RECORD = (220, 40, 40)


class Bar:
    def __init__(self):
        self.px = [[WHITE] * BAR_W for _ in range(SIZE)]

    def set(self, x, y, colour):
        if 0 <= x < BAR_W and 0 <= y < SIZE:
            self.px[y][x] = colour

    def rect(self, x0, y0, x1, y1, colour):
        for y in range(y0, y1 + 1):
            for x in range(x0, x1 + 1):
                self.set(x, y, colour)

    def frame(self, x0, y0, x1, y1, colour):
        for x in range(x0, x1 + 1):
            self.set(x, y0, colour); self.set(x, y1, colour)
        for y in range(y0, y1 + 1):
            self.set(x0, y, colour); self.set(x1, y, colour)

    def disc(self, cx, cy, r, colour):
        for y in range(cy - r, cy + r + 1):
            for x in range(cx - r, cx + r + 1):
                if (x - cx) ** 2 + (y - cy) ** 2 <= r * r:
                    self.set(x, y, colour)


def draw_toolbar():
    b = Bar()
    for k in range(5):
        x0 = k * SIZE
        b.rect(x0, 1, x0 + SIZE, SIZE - 2, PANEL)
        b.frame(x0, 1, x0 + SIZE, SIZE - 2, EDGE)
    # 0: snapshot, a camera body with its lens and flash
    x = 0
    b.rect(x + 6, 11, x + 26, 24, INK)
    b.rect(x + 11, 8, x + 17, 10, INK)
    b.disc(x + 16, 17, 5, EDGE)
    b.disc(x + 16, 17, 3, PANEL)
    b.rect(x + 22, 13, x + 24, 14, AMBER)
    # 1: camera menu, a list with a drop-down arrow
    x = SIZE
    for row in (9, 15, 21):
        b.rect(x + 6, row, x + 8, row + 2, AMBER)
        b.rect(x + 11, row, x + 20, row + 2, INK)
    for k in range(4):
        b.rect(x + 22 + k, 16 + k, x + 28 - k, 16 + k, INK)
    # 2: view modes, four sub-views
    x = 2 * SIZE
    for (ox, oy) in ((7, 7), (17, 7), (7, 17), (17, 17)):
        b.frame(x + ox, oy, x + ox + 8, oy + 8, INK)
    b.rect(x + 9, 9, x + 13, 13, AMBER)
    # 3: DVR playback, a play triangle and the recording dot
    x = 3 * SIZE
    for k in range(13):
        b.rect(x + 9, 9 + k, x + 9 + (6 - abs(6 - k)) * 2, 9 + k, INK)
    b.disc(x + 24, 24, 3, RECORD)
    # 4: full screen, four corners pointing out
    x = 4 * SIZE
    for (cx, cy, dx, dy) in ((7, 7, 1, 1), (25, 7, -1, 1), (7, 24, 1, -1), (25, 24, -1, -1)):
        for k in range(6):
            b.set(x + cx + dx * k, cy, INK); b.set(x + cx + dx * k, cy + dy, INK)
            b.set(x + cx, cy + dy * k, INK); b.set(x + cx + dx, cy + dy * k, INK)
    b.frame(x + 12, 12, x + 20, 19, AMBER)
    return b


def bar_bmp_bytes(b):
    stride = (BAR_W * 3 + 3) & ~3
    rows = b''
    for y in range(SIZE - 1, -1, -1):          # bottom-up
        row = b''.join(bytes((bl, g, r)) for (r, g, bl) in b.px[y])
        rows += row + b'\0' * (stride - len(row))
    info = struct.pack('<IiiHHIIiiII', 40, BAR_W, SIZE, 1, 24, 0, len(rows), 2835, 2835, 0, 0)
    head = struct.pack('<2sIHHI', b'BM', 14 + len(info) + len(rows), 0, 0, 14 + len(info))
    return head + info + rows


def main():
    out = sys.argv[1]
    which = sys.argv[2] if len(sys.argv) > 2 else 'language'
    os.makedirs(out, exist_ok=True)
    if which == 'core':
        with open(os.path.join(out, 'toolbar.bmp'), 'wb') as f:
            f.write(bar_bmp_bytes(draw_toolbar()))
        return
    if which == 'cursors':
        for name, data in {'hit.cur': cur_bytes(draw_hit()),
                           'pview.cur': cur_bytes(draw_pview())}.items():
            with open(os.path.join(out, name), 'wb') as f:
                f.write(data)
        return
    pictures = {
        'dov.bmp': bmp_bytes(draw_dov()),
        'vert.bmp': bmp_bytes(draw_vert()),
        'horz.bmp': bmp_bytes(draw_horz()),
        'offset.bmp': bmp_bytes(draw_offset()),
        'distance.bmp': bmp_bytes(draw_distance()),
        'halvornik.ico': ico_bytes(draw_halvornik()),
        'backup.ico': ico_bytes(draw_backup()),
    }
    for name, data in pictures.items():
        with open(os.path.join(out, name), 'wb') as f:
            f.write(data)


if __name__ == '__main__':
    main()
