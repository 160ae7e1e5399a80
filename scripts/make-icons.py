#!/usr/bin/env python3
"""Draws the program's icon in the hicolor theme's sizes into data/icons: a tick
on a report sheet over a green rounded square. Each pixel is covered by the shape
under its centre, with a one-pixel soft edge from the shapes' signed distances."""
import math
import os

from png_file import write_png

HERE = os.path.dirname(os.path.abspath(__file__))
OUT = os.path.join(HERE, "..", "data", "icons", "hicolor")
NAME = "org.trimelon.trimelon.png"
SIZES = (16, 22, 24, 32, 48, 64, 128, 256)


# Signed distances in the unit square (negative inside).
def rounded_box(x, y, left, top, right, bottom, radius):
    cx, cy = (left + right) / 2, (top + bottom) / 2
    hx, hy = (right - left) / 2 - radius, (bottom - top) / 2 - radius
    qx, qy = abs(x - cx) - hx, abs(y - cy) - hy
    outside = math.hypot(max(qx, 0), max(qy, 0))
    return outside + min(max(qx, qy), 0) - radius


def ellipse(x, y, cx, cy, rx, ry):
    # a close approximation: the distance scaled by the smaller radius
    k = math.hypot((x - cx) / rx, (y - cy) / ry)
    return (k - 1) * min(rx, ry)


def capsule(x, y, ax, ay, bx, by, radius):
    px, py, dx, dy = x - ax, y - ay, bx - ax, by - ay
    t = max(0.0, min(1.0, (px * dx + py * dy) / (dx * dx + dy * dy)))
    return math.hypot(px - dx * t, py - dy * t) - radius


# The tick's legs: four a side, each from the body out and bent towards its end.
LEGS = []
for side in (-1, 1):
    for (sy, kx, ky, ex, ey) in ((0.47, 0.30, 0.36, 0.36, 0.22), (0.53, 0.33, 0.48, 0.40, 0.44),
                                 (0.59, 0.33, 0.62, 0.40, 0.70), (0.65, 0.29, 0.74, 0.34, 0.86)):
        knee = (0.5 + side * kx, ky)
        LEGS.append(((0.5 + side * 0.10, sy), knee))
        LEGS.append((knee, (0.5 + side * ex, ey)))

GREEN_TOP, GREEN_BOTTOM = (76, 160, 80), (40, 112, 50)
SHEET, GRID = (250, 250, 246), (178, 196, 180)
LEG, BODY, SHIELD = (48, 26, 18), (150, 52, 30), (58, 30, 20)


def pixel(x, y, size):
    """Colour of the point (x, y) of the unit square; soft edges one pixel wide."""
    edge = 1.0 / size

    def cover(distance):
        return max(0.0, min(1.0, 0.5 - distance / edge))

    colour, alpha = (0, 0, 0), 0.0

    def paint(c, a):
        nonlocal colour, alpha
        if a <= 0:
            return
        out = a + alpha * (1 - a)
        colour = tuple((c[i] * a + colour[i] * alpha * (1 - a)) / out for i in range(3))
        alpha = out

    t = y
    paint(tuple(GREEN_TOP[i] + (GREEN_BOTTOM[i] - GREEN_TOP[i]) * t for i in range(3)),
          cover(rounded_box(x, y, 0.04, 0.04, 0.96, 0.96, 0.2)))
    paint(SHEET, cover(rounded_box(x, y, 0.2, 0.12, 0.8, 0.88, 0.05)))
    if size >= 32:  # the sheet's table rows, where there is room for them
        for row in (0.24, 0.36, 0.48, 0.60, 0.72):
            paint(GRID, cover(rounded_box(x, y, 0.26, row, 0.74, row + 0.015, 0.0)))
    leg_width = max(0.022, 0.6 / size)
    for a, b in LEGS:
        paint(LEG, cover(capsule(x, y, a[0], a[1], b[0], b[1], leg_width)))
    paint(BODY, cover(ellipse(x, y, 0.5, 0.6, 0.16, 0.2)))
    paint(SHIELD, cover(ellipse(x, y, 0.5, 0.46, 0.11, 0.1)))
    paint(SHIELD, cover(ellipse(x, y, 0.5, 0.33, 0.05, 0.05)))
    return tuple(round(v) for v in colour) + (round(alpha * 255),)


for size in SIZES:
    rows = [[pixel((px + 0.5) / size, (py + 0.5) / size, size) for px in range(size)] for py in range(size)]
    write_png(os.path.join(OUT, "%dx%d" % (size, size), "apps", NAME), size, size, rows)
