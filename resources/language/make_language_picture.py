#!/usr/bin/env python3
"""Draws "Language.di", the picture that stands for a language in the
picture utility's language list: a 40-byte BITMAPINFOHEADER, 256 colours
and 40 bottom-up rows of 252 bytes (250 x 40 pixels, 8 bits), no file
header, 11144 bytes in all.

    make_language_picture.py OUTPUT_FILE LABEL
"""
import os
import struct
import sys

sys.dont_write_bytecode = True
sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), '..', '..', 'apps', 'zentriutil', 'art'))
from make_util_art import FONT  # noqa: E402  the utility's 5 x 7 pixel font

WIDTH, HEIGHT, ROW = 250, 40, 252
WHITE, INK, BAND = 0, 1, 2
PALETTE = {WHITE: (255, 255, 255), INK: (40, 40, 70), BAND: (30, 70, 150)}


def draw(label):
    px = [[WHITE] * WIDTH for _ in range(HEIGHT)]
    for y in range(HEIGHT):
        for x in range(6):
            px[y][x] = BAND
    scale = 4
    x = 18
    y0 = (HEIGHT - 7 * scale) // 2
    for ch in label.upper():
        rows = FONT.get(ch, FONT[' ']).split()
        for ry, row in enumerate(rows):
            for rx, bit in enumerate(row):
                if bit != '1':
                    continue
                for dy in range(scale):
                    for dx in range(scale):
                        xx, yy = x + rx * scale + dx, y0 + ry * scale + dy
                        if 0 <= xx < WIDTH and 0 <= yy < HEIGHT:
                            px[yy][xx] = INK
        x += 6 * scale
    return px


def picture_bytes(label):
    px = draw(label)
    header = struct.pack('<IiiHHIIiiII', 40, WIDTH, HEIGHT, 1, 8, 0, ROW * HEIGHT, 0, 0, 256, 0)
    colours = bytearray(1024)
    for index, (r, g, b) in PALETTE.items():
        colours[4 * index:4 * index + 4] = bytes((b, g, r, 0))
    rows = bytearray()
    for y in range(HEIGHT - 1, -1, -1):
        rows += bytes(px[y]) + bytes(ROW - WIDTH)
    data = header + bytes(colours) + bytes(rows)
    assert len(data) == 11144
    return data


def main():
    out, label = sys.argv[1], sys.argv[2]
    os.makedirs(os.path.dirname(os.path.abspath(out)), exist_ok=True)
    with open(out, 'wb') as f:
        f.write(picture_bytes(label))


if __name__ == '__main__':
    main()
