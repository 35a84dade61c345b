#!/usr/bin/env python3
"""Writes the picture fuzz targets' seeds from the practice-table fixtures: for the table
reader one input per recorded scene, for the number reader the score and token strips of
the scenes that show them, and a few small pictures for the region operations; and for the
checks of the screen's PipeWire buffers, a few buffers as producers make them and as they
must not."""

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


def frame_seed(memory, offset, size, stride, width, height, video_format, negative=False,
               flags=0):
    """The frame import's input: each number on its small path (a kind byte below 224, then a
    16-bit value), the stride's sign, the flags (1 spoilt, 2 unmapped), the picture's size, a
    32-bit format of chance and the index of the format taken (0-3 the four offered, 4 I420,
    5 the chance one), then the buffer's bytes."""
    def small(value):
        return struct.pack("<BH", 0, value)
    data = struct.pack("<H", memory) + small(offset) + small(size) + small(stride)
    data += struct.pack("<BB", 0 if negative else 255, flags) + small(width) + small(height)
    data += struct.pack("<IB", 0x12345678, video_format)
    return data + bytes((i * 7) & 0xFF for i in range(memory))


def frame_seeds():
    write("frames", "packed", frame_seed(4096, 0, 512, 64, 16, 8, 0))
    write("frames", "padded-red-first", frame_seed(4096, 100, 640, 80, 16, 8, 3))
    write("frames", "stride-unsaid", frame_seed(2048, 0, 512, 0, 16, 8, 1))
    write("frames", "chunk-too-short", frame_seed(4096, 0, 500, 64, 16, 8, 0))
    write("frames", "chunk-past-end", frame_seed(4096, 4000, 512, 64, 16, 8, 2))
    write("frames", "negative-stride", frame_seed(4096, 0, 512, 64, 16, 8, 0, negative=True))
    write("frames", "spoilt", frame_seed(4096, 0, 512, 64, 16, 8, 0, flags=1))
    write("frames", "planar", frame_seed(4096, 0, 512, 64, 16, 8, 4))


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
    frame_seeds()
    print("seeds written")


if __name__ == "__main__":
    main()
