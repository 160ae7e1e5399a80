#!/usr/bin/env python3
"""Draws the sort drop-down's pictures into windows/resources: the pointer
(menu_tr.png) and the three sort arrows (sort_none, sort_up, sort_down)."""
import os

from png_file import write_png

HERE = os.path.dirname(os.path.abspath(__file__))
OUT = os.path.join(HERE, "..", "windows", "resources")


def write_image(name, width, height, pixels):
    """pixels: dict (x, y) -> (r, g, b, a); everything else transparent."""
    rows = ([pixels.get((x, y), (0, 0, 0, 0)) for x in range(width)] for y in range(height))
    write_png(os.path.join(OUT, name), width, height, rows)


def triangle(width, rows, widths, colour, soft_edges=False):
    """Rows with centred runs of the given widths."""
    pixels = {}
    for y, w in zip(rows, widths):
        left = (width - w) // 2
        for x in range(left, left + w):
            r, g, b = colour
            edge = soft_edges and x in (left, left + w - 1)
            pixels[(x, y)] = (r, g, b, 128 if edge else 255)
    return pixels


# the pointer: rows 1..9, 2 px wide at the top to the full 18 px at the bottom
write_image("menu_tr.png", 18, 10, triangle(18, range(1, 10), range(2, 19, 2), (128, 128, 128)))
# up: rows 4..10, 2 px at the top to 14 px at the base, soft outer pixels
write_image("sort_up.png", 16, 16, triangle(16, range(4, 11), range(2, 15, 2), (0, 0, 0), soft_edges=True))
# down: rows 5..11, 14 px at the top to 2 px at the bottom
write_image("sort_down.png", 16, 16, triangle(16, range(5, 12), range(14, 1, -2), (32, 32, 32)))
write_image("sort_none.png", 16, 16, {})
