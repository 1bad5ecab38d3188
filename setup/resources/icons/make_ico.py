#!/usr/bin/env python3
"""Turns a text picture of an icon into a .ico file.

The picture is 32 lines of 32 characters after any '#' comment lines; each
character is one pixel in the standard 16-colour palette (legend below), or
'.' for a transparent pixel. The .ico holds one 32 by 32 image of 4 bits per
pixel with its transparency mask: 40 bytes of header, 64 of palette, 512 of
colour and 128 of mask, 744 in all.

Usage: make_ico.py PICTURE.txt OUTPUT.ico
"""
import struct
import sys

# Character, palette index: the standard 16-colour palette in its usual order.
LEGEND = {
    'K': 0,   # black
    'r': 1,   # dark red
    'g': 2,   # dark green
    'o': 3,   # olive
    'n': 4,   # navy
    'p': 5,   # purple
    't': 6,   # teal
    's': 7,   # silver
    'd': 8,   # grey
    'R': 9,   # red
    'G': 10,  # lime
    'Y': 11,  # yellow
    'B': 12,  # blue
    'M': 13,  # fuchsia
    'C': 14,  # aqua
    'W': 15,  # white
}
TRANSPARENT = '.'

PALETTE = [  # red, green, blue
    (0x00, 0x00, 0x00), (0x80, 0x00, 0x00), (0x00, 0x80, 0x00), (0x80, 0x80, 0x00),
    (0x00, 0x00, 0x80), (0x80, 0x00, 0x80), (0x00, 0x80, 0x80), (0xC0, 0xC0, 0xC0),
    (0x80, 0x80, 0x80), (0xFF, 0x00, 0x00), (0x00, 0xFF, 0x00), (0xFF, 0xFF, 0x00),
    (0x00, 0x00, 0xFF), (0xFF, 0x00, 0xFF), (0x00, 0xFF, 0xFF), (0xFF, 0xFF, 0xFF),
]
SIZE = 32


def read_picture(path):
    with open(path, encoding='ascii') as f:
        rows = [line.rstrip('\r\n') for line in f if not line.startswith('#')]
    rows = [row for row in rows if row]
    if len(rows) != SIZE or any(len(row) != SIZE for row in rows):
        sys.exit(f'{path}: the picture must be {SIZE} lines of {SIZE} characters')
    for y, row in enumerate(rows):
        for x, c in enumerate(row):
            if c != TRANSPARENT and c not in LEGEND:
                sys.exit(f'{path}:{y + 1}:{x + 1}: {c!r} is not in the legend')
    return rows


def image_bytes(rows):
    # Bitmap rows run bottom-up; colour rows are 16 bytes (two pixels a byte,
    # high nibble first), mask rows 4 bytes (1 = transparent).
    header = struct.pack('<IiiHHIIiiII', 40, SIZE, 2 * SIZE, 1, 4, 0, SIZE * SIZE // 2 + SIZE * SIZE // 8,
                         0, 0, 16, 0)
    palette = b''.join(bytes((b, g, r, 0)) for r, g, b in PALETTE)
    colour = bytearray()
    mask = bytearray()
    for row in reversed(rows):
        indices = [LEGEND.get(c, 0) for c in row]
        colour += bytes((indices[x] << 4) | indices[x + 1] for x in range(0, SIZE, 2))
        bits = 0
        for c in row:
            bits = (bits << 1) | (c == TRANSPARENT)
        mask += bits.to_bytes(SIZE // 8, 'big')
    data = header + palette + bytes(colour) + bytes(mask)
    assert len(data) == 744
    return data


def main():
    if len(sys.argv) != 3:
        sys.exit(__doc__)
    image = image_bytes(read_picture(sys.argv[1]))
    directory = struct.pack('<HHH', 0, 1, 1)
    entry = struct.pack('<BBBBHHII', SIZE, SIZE, 16, 0, 1, 4, len(image), 6 + 16)
    with open(sys.argv[2], 'wb') as f:
        f.write(directory + entry + image)


if __name__ == '__main__':
    main()
