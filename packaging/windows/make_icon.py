#!/usr/bin/env python3
"""Draws the program's icon, a white pi on a plain blue square, and writes it as
a Windows .ico with 16, 32, 48 and 256 px images:

    python3 packaging/windows/make_icon.py packaging/windows/pi-birthday.ico

Only the standard library: the shapes are capsules (a segment with a round end
at each side) and a rounded square, each edge smoothed over one pixel by the
distance of the pixel's centre to it. The output depends on nothing but this
file, so running it again gives the same bytes.
"""

import math
import struct
import sys
import zlib

SIZES = (16, 32, 48, 256)

BACKGROUND = (0x1F, 0x4E, 0x8C)  # a plain mid blue
INK = (0xFF, 0xFF, 0xFF)
CORNER = 0.16  # radius of the square's corners, as a share of the side


def quadratic(p0, p1, p2, steps):
    """Points along the quadratic Bezier curve p0, p1, p2."""
    points = []
    for i in range(steps + 1):
        t = i / steps
        u = 1 - t
        points.append((u * u * p0[0] + 2 * u * t * p1[0] + t * t * p2[0],
                       u * u * p0[1] + 2 * u * t * p1[1] + t * t * p2[1]))
    return points


def polyline(points, half_width):
    return [(a, b, half_width) for a, b in zip(points, points[1:])]


# The pi, in a unit square with y downwards: a bar across the top, a left leg
# that bends a little to the left at its foot, and a right leg that turns out
# to the right. The strokes are thick enough for two pixels at 16 px.
STROKES = (polyline([(0.20, 0.33), (0.27, 0.28), (0.82, 0.28)], 0.066) +
           polyline(quadratic((0.40, 0.28), (0.40, 0.66), (0.29, 0.80), 12), 0.066) +
           polyline(quadratic((0.64, 0.28), (0.61, 0.80), (0.82, 0.76), 12), 0.066))


def capsule_distance(x, y, segment):
    """How far (x, y) lies outside the capsule; negative inside."""
    (ax, ay), (bx, by), half_width = segment
    dx, dy = bx - ax, by - ay
    t = max(0.0, min(1.0, ((x - ax) * dx + (y - ay) * dy) / (dx * dx + dy * dy)))
    return math.hypot(x - (ax + t * dx), y - (ay + t * dy)) - half_width


def square_distance(x, y):
    """How far (x, y) lies outside the square with rounded corners."""
    qx = abs(x - 0.5) - (0.5 - CORNER)
    qy = abs(y - 0.5) - (0.5 - CORNER)
    return math.hypot(max(qx, 0.0), max(qy, 0.0)) + min(max(qx, qy), 0.0) - CORNER


def coverage(distance, size):
    """The share of a pixel a shape covers, from the distance of the pixel's
    centre to its edge: a ramp one pixel wide, the edge at its middle."""
    return max(0.0, min(1.0, 0.5 - distance * size))


def render(size):
    """Rows of (r, g, b, a) pixels, top row first."""
    rows = []
    for py in range(size):
        row = []
        y = (py + 0.5) / size
        for px in range(size):
            x = (px + 0.5) / size
            alpha = coverage(square_distance(x, y), size)
            ink = coverage(min(capsule_distance(x, y, s) for s in STROKES), size)
            colour = tuple(round(b + (i - b) * ink) for b, i in zip(BACKGROUND, INK))
            row.append(colour + (round(255 * alpha),))
        rows.append(row)
    return rows


def png(rows):
    """A 32-bit RGBA PNG: Windows takes the 256 px image of an icon in this form."""

    def chunk(kind, data):
        return (struct.pack(">I", len(data)) + kind + data +
                struct.pack(">I", zlib.crc32(kind + data) & 0xFFFFFFFF))

    size = len(rows)
    raw = b"".join(b"\0" + bytes(c for pixel in row for c in pixel) for row in rows)
    return (b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", struct.pack(">IIBBBBB", size, size, 8, 6, 0, 0, 0)) +
            chunk(b"IDAT", zlib.compress(raw, 9)) + chunk(b"IEND", b""))


def dib(rows):
    """A 32-bit BGRA bitmap as an icon holds it: the header counts the height
    twice (colour rows, then the 1-bit mask), rows run bottom-up, and the mask,
    ignored where alpha is present, is all zero."""
    size = len(rows)
    header = struct.pack("<IiiHHIIiiII", 40, size, 2 * size, 1, 32, 0, 0, 0, 0, 0, 0)
    colour = b"".join(bytes((b, g, r, a)) for row in reversed(rows) for r, g, b, a in row)
    mask_row = ((size + 31) // 32) * 4
    return header + colour + b"\0" * (mask_row * size)


def ico(images):
    """The .ico container: a directory of (size, data) entries, then the data."""
    out = struct.pack("<HHH", 0, 1, len(images))
    offset = 6 + 16 * len(images)
    for size, data in images:
        # A width or height of 256 is written as 0.
        out += struct.pack("<BBBBHHII", size % 256, size % 256, 0, 0, 1, 32, len(data), offset)
        offset += len(data)
    return out + b"".join(data for _, data in images)


def main():
    if len(sys.argv) != 2:
        sys.exit("usage: make_icon.py OUTPUT.ico")
    images = []
    for size in SIZES:
        rows = render(size)
        images.append((size, png(rows) if size >= 256 else dib(rows)))
    with open(sys.argv[1], "wb") as f:
        f.write(ico(images))


if __name__ == "__main__":
    main()
