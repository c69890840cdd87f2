#!/usr/bin/env python3
"""Draws the program's icon, src/RestartOrvanth.ico: 32 by 32 pixels, 16 colours.

A clock face inside a circular arrow: the studio program, restarted at a time
of day. Run it again after changing the drawing; the build uses the .ico file.
"""
import math
import struct
import sys
from pathlib import Path

SIZE = 32
# The standard 16-colour palette (B, G, R, 0).
PALETTE = [
    (0, 0, 0), (0, 0, 128), (0, 128, 0), (0, 128, 128), (128, 0, 0), (128, 0, 128), (128, 128, 0),
    (192, 192, 192), (128, 128, 128), (0, 0, 255), (0, 255, 0), (0, 255, 255), (255, 0, 0),
    (255, 0, 255), (255, 255, 0), (255, 255, 255),
]
NAVY, BLUE, WHITE, BLACK, RED, SILVER = 4, 12, 15, 0, 9, 7
TRANSPARENT = None


def polar(degrees, radius):
    a = math.radians(degrees)
    return 15.5 + radius * math.cos(a), 15.5 - radius * math.sin(a)


def in_triangle(p, a, b, c):
    def side(p1, p2, p3):
        return (p1[0] - p3[0]) * (p2[1] - p3[1]) - (p2[0] - p3[0]) * (p1[1] - p3[1])
    d1, d2, d3 = side(p, a, b), side(p, b, c), side(p, c, a)
    return not ((d1 < 0 or d2 < 0 or d3 < 0) and (d1 > 0 or d2 > 0 or d3 > 0))


def pixel(x, y):
    cx = cy = 15.5
    dx, dy = x - cx, y - cy
    r = math.hypot(dx, dy)
    angle = math.degrees(math.atan2(-dy, dx)) % 360  # 0 = east, counter-clockwise
    # Arrowhead at one end of the ring, pointing clockwise into the gap.
    if in_triangle((x, y), polar(100, 9.8), polar(100, 17.7), polar(74, 13.75)):
        return BLUE
    # The ring of the circular arrow, open between 60 and 100 degrees.
    if 12.0 <= r <= 15.5 and not (62 <= angle <= 100.5):
        return NAVY if r > 14.5 or r < 12.8 else BLUE
    # The clock face.
    if r <= 10.5:
        if r > 9.5:
            return BLACK
        # Hands: hour towards 10 o'clock, minute towards 12.
        if abs(dx) <= 0.8 and -8 <= dy <= 0:
            return BLACK
        hx, hy = -math.cos(math.radians(30)), -math.sin(math.radians(30))
        t = dx * hx + dy * hy
        if 0 <= t <= 5.5 and abs(dx * hy - dy * hx) <= 0.9:
            return BLACK
        if r <= 1.6:
            return RED
        for h in range(12):
            a = math.radians(h * 30)
            tx, ty = math.sin(a) * 8.3, -math.cos(a) * 8.3
            if math.hypot(dx - tx, dy - ty) <= 0.7:
                return SILVER if h % 3 else BLACK
        return WHITE
    return TRANSPARENT


def build():
    rows_xor, rows_and = [], []
    for y in reversed(range(SIZE)):  # bottom-up
        colours = [pixel(x, y) for x in range(SIZE)]
        xor = bytearray()
        for x in range(0, SIZE, 2):
            a, b = colours[x] or 0, colours[x + 1] or 0
            xor.append((a << 4) | b)
        mask = 0
        for x, c in enumerate(colours):
            if c is TRANSPARENT:
                mask |= 1 << (31 - x)
        rows_xor.append(bytes(xor))
        rows_and.append(struct.pack(">I", mask))
    header = struct.pack("<IiiHHIIiiII", 40, SIZE, SIZE * 2, 1, 4, 0, 0, 0, 0, 16, 0)
    palette = b"".join(struct.pack("<BBBB", b, g, r, 0) for (b, g, r) in PALETTE)
    image = header + palette + b"".join(rows_xor) + b"".join(rows_and)
    directory = struct.pack("<HHH", 0, 1, 1) + struct.pack("<BBBBHHII", SIZE, SIZE, 16, 0, 1, 4, len(image), 22)
    return directory + image


if __name__ == "__main__":
    out = Path(sys.argv[1]) if len(sys.argv) > 1 else Path(__file__).resolve().parent.parent / "src" / "RestartOrvanth.ico"
    out.write_bytes(build())
    print(out)
