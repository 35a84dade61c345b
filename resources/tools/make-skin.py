#!/usr/bin/env python3
"""Draws the main window's pictures into resources/bitmaps: the skin 577, the 24 button
pictures (four looks of six buttons), the board view's pictures (hint marker, the game's
buttons, chips, suits and rank strips) and the application icon 128.

Pictures drawn with their top-left pixel's colour as transparent use magenta there.
"""

import os
import sys

ROOT = os.path.dirname(os.path.dirname(os.path.dirname(os.path.abspath(__file__))))
sys.path.insert(0, os.path.join(ROOT, "practice-table", "tools"))
import font  # noqa: E402
import glyphs  # noqa: E402
import pngio  # noqa: E402

OUT = os.path.join(ROOT, "resources", "bitmaps")
KEY = (255, 0, 255)


class Picture:
    def __init__(self, width, height, fill):
        self.width, self.height = width, height
        self.rows = [[fill] * width for _ in range(height)]

    def set(self, x, y, colour):
        if 0 <= x < self.width and 0 <= y < self.height:
            self.rows[y][x] = colour

    def rect(self, left, top, width, height, colour):
        for y in range(top, top + height):
            for x in range(left, left + width):
                self.set(x, y, colour)

    def frame(self, left, top, width, height, light, dark):
        for x in range(left, left + width):
            self.set(x, top, light)
            self.set(x, top + height - 1, dark)
        for y in range(top, top + height):
            self.set(left, y, light)
            self.set(left + width - 1, y, dark)

    def text(self, value, left, top, colour, scale=1):
        for i, character in enumerate(value):
            rows = font.GLYPHS[character].split("|")
            for y, row in enumerate(rows):
                for x, key in enumerate(row):
                    if key == "#":
                        self.rect(left + (6 * i + x) * scale, top + y * scale, scale, scale, colour)

    def centred(self, value, centre_x, top, colour, scale=1):
        width = (len(value) * 6 - 1) * scale
        self.text(value, centre_x - width // 2, top, colour, scale)

    def art(self, rows, palette, left=0, top=0):
        for y, row in enumerate(rows):
            for x, key in enumerate(row):
                if key in palette:
                    self.set(left + x, top + y, palette[key])

    def corners(self, colour):
        for x, y in ((0, 0), (self.width - 1, 0), (0, self.height - 1),
                     (self.width - 1, self.height - 1)):
            self.set(x, y, colour)

    def save(self, ident):
        pngio.write_png(os.path.join(OUT, f"{ident}.png"), self.width, self.height, self.rows,
                        alpha=False)


def shade(colour, factor):
    return tuple(max(0, min(255, int(c * factor))) for c in colour)


def skin():
    navy, panel, edge, light = (24, 26, 44), (36, 40, 66), (12, 12, 22), (86, 92, 140)
    gold = (250, 200, 50)
    s = Picture(227, 328, navy)
    s.frame(0, 0, 227, 328, light, edge)
    # The display: a felt-green area framed in gold, titled.
    s.rect(5, 5, 217, 173, edge)
    s.rect(6, 6, 215, 171, (18, 96, 50))
    s.frame(6, 6, 215, 171, gold, (150, 110, 20))
    s.rect(80, 2, 67, 11, navy)
    s.centred("DISPLAY", 113, 4, gold)
    # Statistics: a label over two fields on the left, one on the right.
    s.text("STATS", 9, 180, gold)
    for left, top, width in ((7, 188, 94), (7, 208, 94), (116, 188, 94)):
        s.rect(left, top, width, 19, edge)
        s.rect(left + 1, top + 1, width - 2, 17, (232, 226, 200))
    # Four recessed places for the buttons, and the status strip along the bottom.
    s.rect(6, 230, 215, 74, panel)
    s.frame(6, 230, 215, 74, edge, light)
    for left, top in ((12, 236), (12, 270), (120, 236), (120, 270)):
        s.rect(left - 1, top - 1, 98, 30, edge)
    s.rect(2, 307, 223, 19, edge)
    s.rect(3, 308, 221, 17, (52, 56, 88))
    return s


def button(caption, base, look):
    factor = {"normal": 1.0, "hover": 1.25, "pressed": 0.75, "disabled": None}[look]
    colour = (150, 150, 150) if factor is None else shade(base, factor)
    text = (105, 105, 105) if factor is None else (250, 250, 248)
    b = Picture(96, 28, colour)
    b.frame(0, 0, 96, 28, shade(colour, 1.35), shade(colour, 0.55))
    b.rect(1, 1, 94, 12, shade(colour, 1.1))
    offset = 1 if look == "pressed" else 0
    b.centred(caption, 48 + offset, 10 + offset, shade(text, 0.4) if factor else text)
    b.centred(caption, 48 + offset, 9 + offset, text)
    return b


BUTTONS = [  # caption, colour, (normal, hover, pressed, disabled) ids
    ("AUTOPLAY", (30, 130, 70), (56, 54, 55, 57)),
    ("STOP", (180, 40, 40), (70, 71, 72, 73)),
    ("SHOW HINT", (40, 90, 170), (52, 50, 51, 53)),
    ("PLAY HINT", (120, 60, 160), (66, 67, 68, 69)),
    ("COLLAPSE", (90, 90, 110), (60, 58, 59, 61)),
    ("EXPAND", (90, 90, 110), (64, 62, 63, 65)),
]


def small_button(caption, colour, width, height):
    b = Picture(width, height, colour)
    b.frame(0, 0, width, height, shade(colour, 1.4), shade(colour, 0.5))
    b.centred(caption, width // 2, (height - 7) // 2, (250, 250, 248))
    b.corners(KEY)
    return b


def marker():
    m = Picture(23, 23, KEY)
    for y in range(3, 20):
        half = (19 - y) * 10 // 16
        for x in range(11 - half, 12 + half):
            edge = x in (11 - half, 11 + half) or y == 3
            m.set(x, y, (10, 40, 140) if edge else (40, 110, 235))
    return m


CHIP_COLOURS = [(40, 80, 200), (30, 150, 70), (200, 40, 40), (35, 35, 35), (130, 50, 170)]


def chip(value, colour):
    c = Picture(24, 26, KEY)
    for y in range(26):
        for x in range(24):
            dx, dy = x - 11.5, y - 11.5
            d = dx * dx + dy * dy
            if d <= 11.8 * 11.8:
                rim = d >= 8 * 8
                dash = rim and (abs(dx) < 1.5 or abs(dy) < 1.5)
                c.set(x, y, (245, 245, 245) if dash else colour if rim else (240, 240, 235))
            elif y >= 2 and (x - 11.5) ** 2 + (y - 13.5) ** 2 <= 11.8 * 11.8:
                c.set(x, y, (20, 20, 20))
    c.centred(value, 12, 9, colour)
    return c


SUITS = {  # 11 x 9, drawn from the practice table's card symbols
    "C": "....###....|....###....|.##.###.##.|###########|###########|.##..#..##.|.....#.....|....###....|...........",
    "D": ".....#.....|....###....|...#####...|..#######..|.#########.|..#######..|...#####...|....###....|.....#.....",
    "H": ".##.....##.|####...####|###########|###########|.#########.|..#######..|...#####...|....###....|.....#.....",
    "S": ".....#.....|....###....|..#######..|.#########.|###########|###########|.##..#..##.|.....#.....|....###....",
}
RED, BLACK = (205, 20, 35), (25, 25, 30)

# The practice table's rank glyphs, the ten narrowed to fit the view's cells.
RANKS = {**glyphs.RANKS, "10": glyphs.NARROW_TEN}
ORDER = ["2", "3", "4", "5", "6", "7", "8", "9", "10", "J", "Q", "K", "A"]


def rank_strip(ink):
    strip = Picture(13 * 11, 13, (255, 255, 255))
    for i, rank in enumerate(ORDER):
        rows = RANKS[rank].split("|")
        width = len(rows[0])
        strip.art(rows, {"#": ink}, 11 * i + (11 - width) // 2, 2)
    return strip


def app_icon():
    icon = Picture(32, 32, KEY)
    for y in range(2, 30):
        for x in range(4, 28):
            icon.set(x, y, (248, 246, 240))
    icon.frame(4, 2, 24, 28, (60, 60, 60), (60, 60, 60))
    icon.corners(KEY)
    icon.art(RANKS["A"].split("|"), {"#": RED}, 7, 5)
    icon.art(SUITS["S"].split("|"), {"#": BLACK}, 12, 17)
    return icon


def main():
    skin().save(577)
    for caption, colour, ids in BUTTONS:
        for look, ident in zip(("normal", "hover", "pressed", "disabled"), ids):
            button(caption, colour, look).save(ident)
    marker().save(574)
    small_button("DEAL", (200, 150, 30), 49, 25).save(5203)
    small_button("HIT", (30, 120, 210), 49, 25).save(5121)
    small_button("STAND", (180, 40, 40), 49, 25).save(130)
    small_button("DOUBLE", (40, 80, 160), 44, 21).save(5150)
    small_button("SPLIT", (40, 80, 160), 44, 21).save(3567)
    for ident, value, colour in zip(range(5543, 5548), ("10", "25", "50", "100", "250"),
                                    CHIP_COLOURS):
        chip(value, colour).save(ident)
    for ident, suit in zip((565, 566, 567, 568), ("C", "D", "H", "S")):
        s = Picture(11, 9, (255, 255, 255))
        s.art(SUITS[suit].split("|"), {"#": RED if suit in "DH" else BLACK})
        s.save(ident)
    rank_strip(BLACK).save(575)
    rank_strip(RED).save(576)
    app_icon().save(128)
    print("skin: 577, 24 button pictures, the board view's pictures and icon 128")


if __name__ == "__main__":
    main()
