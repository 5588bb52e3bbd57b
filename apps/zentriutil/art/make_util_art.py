#!/usr/bin/env python3
"""Draws the picture utility's own pictures: the tool buttons (strips of
four 32 x 32 faces: normal, hot, pressed, disabled), the thumbnail spin
faces, the strip's and the MDI area's background tiles, the splash, the
about box with its link button, and the program icon. Plain line art and
a small pixel font, written as BMP and ICO files for the resource compiler.

    make_util_art.py OUTPUT_FOLDER
"""
import math
import os
import struct
import sys

BAR = (216, 210, 173)       # the tool bar's background
INK = (40, 40, 70)
GREY = (128, 128, 128)
LIGHT = (236, 232, 210)
WHITE = (255, 255, 255)
BLACK = (0, 0, 0)
KEY = (255, 255, 0)         # transparent in the splash
BLUE = (30, 70, 150)
RED = (190, 30, 30)
GREEN = (40, 130, 60)

# 5 x 7 capitals, digits and a few signs; each row five bits, left first.
FONT = {
    'A': "01110 10001 10001 11111 10001 10001 10001", 'B': "11110 10001 10001 11110 10001 10001 11110",
    'C': "01110 10001 10000 10000 10000 10001 01110", 'D': "11110 10001 10001 10001 10001 10001 11110",
    'E': "11111 10000 10000 11110 10000 10000 11111", 'F': "11111 10000 10000 11110 10000 10000 10000",
    'G': "01110 10001 10000 10111 10001 10001 01111", 'H': "10001 10001 10001 11111 10001 10001 10001",
    'I': "01110 00100 00100 00100 00100 00100 01110", 'J': "00111 00010 00010 00010 00010 10010 01100",
    'K': "10001 10010 10100 11000 10100 10010 10001", 'L': "10000 10000 10000 10000 10000 10000 11111",
    'M': "10001 11011 10101 10101 10001 10001 10001", 'N': "10001 11001 10101 10011 10001 10001 10001",
    'O': "01110 10001 10001 10001 10001 10001 01110", 'P': "11110 10001 10001 11110 10000 10000 10000",
    'Q': "01110 10001 10001 10001 10101 10010 01101", 'R': "11110 10001 10001 11110 10100 10010 10001",
    'S': "01111 10000 10000 01110 00001 00001 11110", 'T': "11111 00100 00100 00100 00100 00100 00100",
    'U': "10001 10001 10001 10001 10001 10001 01110", 'V': "10001 10001 10001 10001 10001 01010 00100",
    'W': "10001 10001 10001 10101 10101 10101 01010", 'X': "10001 10001 01010 00100 01010 10001 10001",
    'Y': "10001 10001 01010 00100 00100 00100 00100", 'Z': "11111 00001 00010 00100 01000 10000 11111",
    '0': "01110 10001 10011 10101 11001 10001 01110", '1': "00100 01100 00100 00100 00100 00100 01110",
    '2': "01110 10001 00001 00010 00100 01000 11111", '3': "11110 00001 00001 01110 00001 00001 11110",
    '4': "00010 00110 01010 10010 11111 00010 00010", '5': "11111 10000 11110 00001 00001 10001 01110",
    '6': "00110 01000 10000 11110 10001 10001 01110", '7': "11111 00001 00010 00100 01000 01000 01000",
    '8': "01110 10001 10001 01110 10001 10001 01110", '9': "01110 10001 10001 01111 00001 00010 01100",
    ' ': "00000 00000 00000 00000 00000 00000 00000", '.': "00000 00000 00000 00000 00000 01100 01100",
    '-': "00000 00000 00000 11111 00000 00000 00000", 'o': "01100 10010 10010 01100 00000 00000 00000",
}


class Canvas:
    def __init__(self, width, height, background):
        self.w, self.h = width, height
        self.px = [[background] * width for _ in range(height)]

    def set(self, x, y, colour):
        if 0 <= x < self.w and 0 <= y < self.h:
            self.px[y][x] = colour

    def get(self, x, y):
        return self.px[y][x]

    def rect(self, x0, y0, x1, y1, colour):
        for y in range(y0, y1):
            for x in range(x0, x1):
                self.set(x, y, colour)

    def frame(self, x0, y0, x1, y1, colour):
        self.line(x0, y0, x1, y0, colour)
        self.line(x0, y1, x1, y1, colour)
        self.line(x0, y0, x0, y1, colour)
        self.line(x1, y0, x1, y1, colour)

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

    def circle(self, cx, cy, r, colour):
        steps = max(16, int(r * 8))
        prev = None
        for i in range(steps + 1):
            a = 2 * math.pi * i / steps
            p = (round(cx + r * math.cos(a)), round(cy + r * math.sin(a)))
            if prev:
                self.line(prev[0], prev[1], p[0], p[1], colour)
            prev = p

    def disc(self, cx, cy, r, colour):
        for y in range(int(cy - r) - 1, int(cy + r) + 2):
            for x in range(int(cx - r) - 1, int(cx + r) + 2):
                if (x - cx) ** 2 + (y - cy) ** 2 <= r * r:
                    self.set(x, y, colour)

    def text(self, x, y, s, colour, scale=1):
        for ch in s:
            rows = FONT.get(ch, FONT[' ']).split()
            for ry, row in enumerate(rows):
                for rx, bit in enumerate(row):
                    if bit == '1':
                        self.rect(x + rx * scale, y + ry * scale, x + (rx + 1) * scale, y + (ry + 1) * scale, colour)
            x += 6 * scale

    def paste(self, other, x, y):
        for yy in range(other.h):
            for xx in range(other.w):
                self.set(x + xx, y + yy, other.px[yy][xx])


def text_width(s, scale):
    return len(s) * 6 * scale - scale


def bmp_bytes(c):
    stride = (c.w * 3 + 3) & ~3
    rows = bytearray()
    for y in range(c.h - 1, -1, -1):
        row = bytearray()
        for (r, g, b) in c.px[y]:
            row += bytes((b, g, r))
        row += b'\0' * (stride - len(row))
        rows += row
    info = struct.pack('<IiiHHIIiiII', 40, c.w, c.h, 1, 24, 0, len(rows), 2835, 2835, 0, 0)
    head = struct.pack('<2sIHHI', b'BM', 14 + len(info) + len(rows), 0, 0, 14 + len(info))
    return head + info + bytes(rows)


def ico_bytes(c):
    xor = bytearray()
    for y in range(c.h - 1, -1, -1):
        for (r, g, b) in c.px[y]:
            xor += bytes((b, g, r, 255))
    mask = b'\0' * (4 * c.h)
    info = struct.pack('<IiiHHIIiiII', 40, c.w, c.h * 2, 1, 32, 0, len(xor) + len(mask), 0, 0, 0, 0)
    image = info + bytes(xor) + mask
    head = struct.pack('<HHH', 0, 1, 1)
    entry = struct.pack('<BBBBHHII', c.w, c.h, 0, 0, 1, 32, len(image), 6 + 16)
    return head + entry + image


# ---- Tool button glyphs on a 32 x 32 face, drawn with one ink ----

def g_open(c, k):
    c.line(5, 10, 12, 10, k); c.line(12, 10, 14, 12, k); c.line(14, 12, 26, 12, k)
    c.frame(5, 12, 26, 25, k); c.line(8, 16, 28, 16, k); c.line(28, 16, 26, 25, k); c.line(8, 16, 5, 25, k)


def g_savedib(c, k):
    c.frame(6, 12, 25, 26, k); c.line(6, 12, 11, 6, k); c.line(25, 12, 30, 6, k); c.line(11, 6, 30, 6, k)
    c.line(30, 6, 30, 20, k); c.line(30, 20, 25, 26, k); c.line(14, 18, 18, 18, k)


def g_save(c, k):
    c.frame(6, 6, 26, 26, k); c.rect(10, 6, 22, 13, k); c.rect(18, 7, 21, 12, BAR); c.frame(10, 17, 22, 26, k)


def g_close(c, k):
    for d in (0, 1):
        c.line(8 + d, 8, 24 + d, 24, k); c.line(24 + d, 8, 8 + d, 24, k)


def g_lens(c, k):
    c.circle(16, 16, 10, k); c.circle(16, 16, 5, k); c.disc(16, 16, 2, k)


def g_align(c, k):
    c.circle(16, 16, 9, k); c.line(16, 4, 16, 28, k); c.line(4, 16, 28, 16, k)


def g_mode(c, k):
    c.frame(5, 7, 27, 25, k); c.line(16, 7, 16, 25, k); c.line(5, 16, 27, 16, k)


def g_window(c, k):
    c.frame(5, 6, 21, 19, k); c.rect(5, 6, 22, 9, k); c.frame(11, 13, 27, 26, k); c.rect(11, 13, 28, 16, k)


def g_lang(c, k):
    c.circle(16, 16, 10, k); c.line(6, 16, 26, 16, k); c.line(16, 6, 16, 26, k)
    for dx in (-5, 5):
        c.line(16 + dx, 8, 16 + dx, 24, k)


def g_manual(c, k):
    c.frame(7, 6, 25, 26, k); c.line(10, 6, 10, 26, k)
    for y in (11, 15, 19):
        c.line(13, y, 22, y, k)


def g_about(c, k):
    c.circle(16, 16, 10, k); c.rect(15, 14, 18, 23, k); c.rect(15, 9, 18, 12, k)


def g_exit(c, k):
    c.frame(7, 5, 19, 27, k); c.line(14, 16, 27, 16, k); c.line(27, 16, 23, 12, k); c.line(27, 16, 23, 20, k)


BUTTONS = {
    'OpenBtn': g_open, 'SaveDIBBtn': g_savedib, 'SaveBtn': g_save, 'CloseBtn': g_close,
    'LensBtn': g_lens, 'AlignBtn': g_align, 'ModeBtn': g_mode, 'WindowBtn': g_window,
    'LangBtn': g_lang, 'ManualBtn': g_manual, 'AboutBtn': g_about, 'ExitBtn': g_exit,
}


def button_strip(glyph, width=32, height=32, label=None):
    strip = Canvas(width, height * 4, BAR)
    for face in range(4):
        f = Canvas(width, height, BAR if face != 1 else LIGHT)
        ink = {0: INK, 1: BLUE, 2: INK, 3: GREY}[face]
        if glyph:
            glyph(f, ink)
        if label:
            f.text((width - text_width(label, 2)) // 2, (height - 14) // 2, label, ink, 2)
        if face == 2:
            shifted = Canvas(width, height, BAR)
            shifted.paste(f, 1, 1)
            f = shifted
        top, bottom = (WHITE, GREY) if face in (0, 1, 3) else (GREY, WHITE)
        if face != 0 and face != 3:
            f.line(0, 0, width - 1, 0, top); f.line(0, 0, 0, height - 1, top)
            f.line(0, height - 1, width - 1, height - 1, bottom); f.line(width - 1, 0, width - 1, height - 1, bottom)
        strip.paste(f, 0, face * height)
    return strip


def spin_faces():
    c = Canvas(70, 60, BAR)
    for row, fill in ((0, BAR), (1, GREY)):
        y0 = row * 30
        c.rect(0, y0, 70, y0 + 30, fill)
        ink = INK if row == 0 else WHITE
        for half in (0, 1):
            x0 = half * 35
            c.frame(x0, y0, x0 + 34, y0 + 29, GREY if row == 0 else INK)
            cx = x0 + 17
            for i in range(6):
                if half == 0:   # scrolls on: an arrow down
                    c.line(cx - 6 + i, y0 + 11 + i, cx + 6 - i, y0 + 11 + i, ink)
                else:           # scrolls back: an arrow up
                    c.line(cx - 6 + i, y0 + 18 - i, cx + 6 - i, y0 + 18 - i, ink)
    return c


def thumb_tile():
    c = Canvas(67, 79, (70, 70, 76))
    c.rect(0, 0, 4, 79, (40, 40, 44))
    for y in range(4, 79, 10):
        c.rect(1, y, 3, y + 5, (150, 150, 150))
    c.frame(6, 2, 64, 76, (95, 95, 100))
    return c


def back_tile():
    c = Canvas(160, 159, (96, 112, 128))
    for y in range(159):
        for x in range(160):
            v = 96 + (x + y) % 40 // 20 * 4
            c.set(x, y, (v, v + 16, v + 32))
    c.circle(80, 79, 40, (110, 128, 146))
    c.circle(80, 79, 20, (110, 128, 146))
    return c


def logo():
    w, h = 420, 180
    c = Canvas(w, h, KEY)
    r = 24
    for y in range(h):
        for x in range(w):
            dx = max(r - x, x - (w - 1 - r), 0)
            dy = max(r - y, y - (h - 1 - r), 0)
            if dx * dx + dy * dy <= r * r:
                c.set(x, y, (24, 40, 72))
    c.circle(70, 90, 46, (250, 200, 60)); c.circle(70, 90, 30, (250, 200, 60)); c.disc(70, 90, 12, (250, 200, 60))
    c.text(140, 50, "ZENTRI360", WHITE, 5)
    c.text(142, 110, "PICTURE UTILITY", (250, 200, 60), 2)
    return c


def about_box():
    c = Canvas(370, 370, (192, 192, 192))
    c.rect(0, 0, 370, 110, (24, 40, 72))
    c.circle(50, 55, 32, (250, 200, 60)); c.circle(50, 55, 18, (250, 200, 60))
    c.text(100, 30, "ZENTRI360", WHITE, 4)
    c.text(102, 76, "PICTURE UTILITY", (250, 200, 60), 2)
    c.frame(18, 125, 352, 310, GREY)
    c.frame(0, 0, 369, 369, BLACK)
    return c


def main():
    out = sys.argv[1]
    os.makedirs(out, exist_ok=True)
    files = {name + '.bmp': bmp_bytes(button_strip(g)) for name, g in BUTTONS.items()}
    files['T70.bmp'] = bmp_bytes(spin_faces())
    files['Thumb.bmp'] = bmp_bytes(thumb_tile())
    files['Back.bmp'] = bmp_bytes(back_tile())
    files['Logo.bmp'] = bmp_bytes(logo())
    files['AboutDlg.bmp'] = bmp_bytes(about_box())
    files['Business.bmp'] = bmp_bytes(button_strip(None, 122, 50, "PARTNERS"))
    icon = Canvas(32, 32, (24, 40, 72))
    g_lens(icon, (250, 200, 60))
    files['Zvx.ico'] = ico_bytes(icon)
    for name, data in files.items():
        path = os.path.join(out, name)
        try:
            with open(path, 'rb') as f:
                if f.read() == data:
                    continue
        except OSError:
            pass
        with open(path, 'wb') as f:
            f.write(data)


if __name__ == '__main__':
    main()
