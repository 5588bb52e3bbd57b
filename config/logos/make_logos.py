#!/usr/bin/env python3
"""Draws the makers' logos of the model picker's brand list: a coloured
badge with the maker's initials, 48 x 30 pixels, one 24-bit BMP per maker
that has a logo, plus the resource script that names them.

    make_logos.py OUTPUT_FOLDER
"""
import os
import struct
import sys

WIDTH, HEIGHT = 48, 30

# Resource name (as the brand table spells it), initials, badge colour.
LOGOS = [
    ("_Zentri", "Z3", (0, 90, 160)),
    ("_AreCont", "AV", (150, 20, 30)),
    ("_IQEye", "IQ", (20, 110, 60)),
    ("_Lumenera", "LU", (90, 40, 140)),
    ("_Hunt", "HU", (180, 90, 0)),
    ("_Pelkar", "PK", (0, 120, 130)),
    ("_iProSecu", "IP", (60, 60, 60)),
    ("_Yudor", "YD", (0, 70, 120)),
    ("_Vivo", "VT", (200, 60, 20)),
    ("_StarDot", "SD", (30, 30, 110)),
    ("_Appro", "AP", (110, 80, 20)),
    ("_Amtk", "AM", (20, 90, 90)),
    ("_Acti", "AC", (160, 0, 80)),
    ("_Axis", "AX", (200, 160, 0)),
    ("_DYNACOLOR", "DC", (0, 100, 200)),
    ("_Canon", "CA", (190, 0, 0)),
    ("_Basler", "BA", (0, 80, 160)),
    ("_Santex", "GV", (40, 120, 40)),
    ("_hiqview", "HQ", (100, 0, 120)),
    ("_Provideo", "PV", (0, 60, 90)),
    ("_Wision", "WS", (120, 120, 0)),
    ("_HikVision", "HV", (170, 20, 20)),
    ("_Arlotto", "AR", (70, 100, 150)),
    ("_BVSECURITY", "BV", (20, 20, 20)),
    ("_YOKO", "YK", (0, 130, 90)),
]

# 5 x 7 capitals and digits, one string of five bits per row.
FONT = {
    "A": ["01110", "10001", "10001", "11111", "10001", "10001", "10001"],
    "B": ["11110", "10001", "10001", "11110", "10001", "10001", "11110"],
    "C": ["01111", "10000", "10000", "10000", "10000", "10000", "01111"],
    "D": ["11110", "10001", "10001", "10001", "10001", "10001", "11110"],
    "G": ["01111", "10000", "10000", "10011", "10001", "10001", "01111"],
    "H": ["10001", "10001", "10001", "11111", "10001", "10001", "10001"],
    "I": ["11111", "00100", "00100", "00100", "00100", "00100", "11111"],
    "K": ["10001", "10010", "10100", "11000", "10100", "10010", "10001"],
    "L": ["10000", "10000", "10000", "10000", "10000", "10000", "11111"],
    "M": ["10001", "11011", "10101", "10101", "10001", "10001", "10001"],
    "P": ["11110", "10001", "10001", "11110", "10000", "10000", "10000"],
    "Q": ["01110", "10001", "10001", "10001", "10101", "10010", "01101"],
    "R": ["11110", "10001", "10001", "11110", "10100", "10010", "10001"],
    "S": ["01111", "10000", "10000", "01110", "00001", "00001", "11110"],
    "T": ["11111", "00100", "00100", "00100", "00100", "00100", "00100"],
    "U": ["10001", "10001", "10001", "10001", "10001", "10001", "01110"],
    "V": ["10001", "10001", "10001", "10001", "10001", "01010", "00100"],
    "W": ["10001", "10001", "10001", "10101", "10101", "10101", "01010"],
    "X": ["10001", "10001", "01010", "00100", "01010", "10001", "10001"],
    "Y": ["10001", "10001", "01010", "00100", "00100", "00100", "00100"],
    "Z": ["11111", "00001", "00010", "00100", "01000", "10000", "11111"],
    "3": ["11110", "00001", "00001", "01110", "00001", "00001", "11110"],
}


def draw(initials, colour):
    white = (255, 255, 255)
    px = [[white] * WIDTH for _ in range(HEIGHT)]
    # The badge: the colour with its corners cut.
    for y in range(1, HEIGHT - 1):
        for x in range(1, WIDTH - 1):
            corner = min(x - 1, WIDTH - 2 - x) + min(y - 1, HEIGHT - 2 - y)
            if corner >= 2:
                px[y][x] = colour
    scale = 2
    glyph_w, gap = 5 * scale, 3
    total = len(initials) * glyph_w + (len(initials) - 1) * gap
    x0 = (WIDTH - total) // 2
    y0 = (HEIGHT - 7 * scale) // 2
    for i, ch in enumerate(initials):
        for row, bits in enumerate(FONT[ch]):
            for col, bit in enumerate(bits):
                if bit == "1":
                    for dy in range(scale):
                        for dx in range(scale):
                            px[y0 + row * scale + dy][x0 + i * (glyph_w + gap) + col * scale + dx] = white
    return px


def write_bmp(path, px):
    stride = (WIDTH * 3 + 3) & ~3
    rows = b""
    for y in range(HEIGHT - 1, -1, -1):  # bottom-up
        row = b"".join(bytes((b, g, r)) for (r, g, b) in px[y])
        rows += row + b"\0" * (stride - WIDTH * 3)
    header = struct.pack("<2sIHHI", b"BM", 54 + len(rows), 0, 0, 54)
    info = struct.pack("<IiiHHIIiiII", 40, WIDTH, HEIGHT, 1, 24, 0, len(rows), 2835, 2835, 0, 0)
    with open(path, "wb") as f:
        f.write(header + info + rows)


def main():
    out = sys.argv[1]
    os.makedirs(out, exist_ok=True)
    lines = ["// Drawn by make_logos.py: the makers' logos, stored upper case.\n"]
    for name, initials, colour in LOGOS:
        file = "logo" + name.lower() + ".bmp"
        write_bmp(os.path.join(out, file), draw(initials, colour))
        lines.append('%s BITMAP "%s"\n' % (name.upper(), file))
    with open(os.path.join(out, "logos.rc"), "w") as f:
        f.writelines(lines)


if __name__ == "__main__":
    main()
