#!/usr/bin/env python3
"""Makes the desktop menu's icon from the program's icon 128: the key colour (its top-left
pixel) becomes transparent, and the picture is doubled to 64 x 64 with sharp pixels."""

import os
import sys

ROOT = os.path.dirname(os.path.dirname(os.path.dirname(os.path.abspath(__file__))))
sys.path.insert(0, os.path.join(ROOT, "practice-table", "tools"))
import pngio  # noqa: E402


def main():
    width, height, rows = pngio.read_png(os.path.join(ROOT, "resources", "bitmaps", "128.png"))
    key = rows[0][0]
    scale = 2
    out = []
    for row in rows:
        line = []
        for pixel in row:
            line.extend([(0, 0, 0, 0) if pixel == key else (*pixel, 255)] * scale)
        out.extend([line] * scale)
    path = os.path.join(ROOT, "resources", "icons", "tabrovo.png")
    pngio.write_png(path, width * scale, height * scale, out, alpha=True)
    print(f"desktop icon: {path}")


if __name__ == "__main__":
    main()
