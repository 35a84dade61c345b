#!/usr/bin/env python3
"""Writes the picture fuzz targets' seeds from the practice-table fixtures: for the table
reader one input per recorded scene, for the number reader the score and token strips of
the scenes that show them, and a few small pictures for the region operations."""

import json
import os
import struct
import sys

HERE = os.path.dirname(os.path.abspath(__file__))
ROOT = os.path.dirname(os.path.dirname(HERE))
sys.path.insert(0, os.path.join(ROOT, "practice-table", "tools"))
import pngio  # noqa: E402

FIXTURES = os.path.join(ROOT, "tests", "fixtures", "practice-table")


def write(kind, name, data):
    folder = os.path.join(HERE, "seeds", kind)
    os.makedirs(folder, exist_ok=True)
    with open(os.path.join(folder, name), "wb") as out:
        out.write(data)


def strip_seed(rows, left, top, width, height):
    """The number reader's input: size, tolerance 25, step 1, trim, token glyphs, ink bits."""
    data = bytearray(struct.pack("<HHBHBB", width - 1, height - 1, 25, 3, 1, 1))
    bits, count = 0, 0
    for y in range(top, top + height):
        for x in range(left, left + width):
            r, g, b = rows[y][x][:3]
            if r >= 230 and g >= 230 and b >= 230:
                bits |= 1 << count
            count += 1
            if count == 8:
                data.append(bits)
                bits, count = 0, 0
    if count:
        data.append(bits)
    return bytes(data)


def main():
    scenes = sorted(name[:-5] for name in os.listdir(FIXTURES) if name.endswith(".json"))
    for index, scene in enumerate(scenes):
        write("recognise", scene, bytes([index, 0]))
    write("recognise", "input-only", bytes([len(scenes), 0]) + bytes(range(256)))
    for scene in scenes:
        with open(os.path.join(FIXTURES, scene + ".json"), encoding="utf-8") as source:
            truth = json.load(source)
        if truth.get("screen") != "endpanel":
            continue
        _, _, rows = pngio.read_png(os.path.join(FIXTURES, scene + ".png"))
        ox, oy = truth["origin"]
        write("glyphs", scene + "-tokens", strip_seed(rows, ox - 176, oy - 146, 70, 21))
    write("regions", "small", struct.pack("<HHHHB", 8, 8, 3, 3, 0) + bytes(range(80)))
    write("regions", "tolerant", struct.pack("<HHHHB", 20, 12, 4, 2, 40) + bytes(200))
    print("seeds written")


if __name__ == "__main__":
    main()
