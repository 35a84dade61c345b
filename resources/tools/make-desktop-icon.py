#!/usr/bin/env python3
"""Makes the desktop's icons from the program's icon 128 (32 x 32 pixel art), one for each of
the usual sizes of the hicolor theme: the key colour (its top-left pixel) becomes transparent;
32, 64, 128 and 256 are whole multiples with sharp pixels, 48 takes every pixel once or twice,
and 16 averages each block of four."""

import os
import sys

ROOT = os.path.dirname(os.path.dirname(os.path.dirname(os.path.abspath(__file__))))
sys.path.insert(0, os.path.join(ROOT, "practice-table", "tools"))
import pngio  # noqa: E402

SIZES = (16, 32, 48, 64, 128, 256)


def transparent(rows):
    key = rows[0][0]
    return [[(0, 0, 0, 0) if pixel == key else (*pixel, 255) for pixel in row] for row in rows]


def nearest(rows, size):
    """The picture at `size`, each target pixel the source pixel under its centre."""
    height, width = len(rows), len(rows[0])
    return [[rows[(y * height) // size][(x * width) // size] for x in range(size)]
            for y in range(size)]


def halved(rows):
    """Each 2 x 2 block as one pixel: colours averaged by their opacity, opacity averaged."""
    out = []
    for y in range(0, len(rows), 2):
        line = []
        for x in range(0, len(rows[0]), 2):
            block = [rows[y][x], rows[y][x + 1], rows[y + 1][x], rows[y + 1][x + 1]]
            alpha = sum(p[3] for p in block)
            if alpha == 0:
                line.append((0, 0, 0, 0))
                continue
            colour = tuple(round(sum(p[c] * p[3] for p in block) / alpha) for c in range(3))
            line.append((*colour, round(alpha / 4)))
        out.append(line)
    return out


def main():
    _, _, rows = pngio.read_png(os.path.join(ROOT, "resources", "bitmaps", "128.png"))
    art = transparent(rows)
    for size in SIZES:
        picture = halved(art) if size * 2 == len(art) else nearest(art, size)
        folder = os.path.join(ROOT, "resources", "icons", f"{size}x{size}")
        os.makedirs(folder, exist_ok=True)
        path = os.path.join(folder, "tabrovo.png")
        pngio.write_png(path, size, size, picture, alpha=True)
        print(f"desktop icon: {path}")


if __name__ == "__main__":
    main()
