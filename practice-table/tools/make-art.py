#!/usr/bin/env python3
"""Makes the practice table's pixel art: practice-table/art/sprites.png and atlas.json.

Every sprite is opaque pixels on full transparency (alpha 0 or 255 only), drawn at integer
positions by the page, so that what the program compares reaches the screen unchanged.
Run it again after changing a design; the output is the same for the same source.
"""

import json
import os
import re
import sys

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, HERE)
import font  # noqa: E402
import glyphs  # noqa: E402
import pngio  # noqa: E402

ROOT = os.path.dirname(HERE)
PROJECT = os.path.dirname(ROOT)
CLEAR = (0, 0, 0, 0)

RED_INK = (205, 20, 35)
BLACK_INK = (25, 25, 30)
GOLD = (250, 205, 50)


class Sprite:
    def __init__(self, width, height, fill=CLEAR):
        self.width, self.height = width, height
        self.pixels = [[fill] * width for _ in range(height)]

    def set(self, x, y, colour):
        if 0 <= x < self.width and 0 <= y < self.height:
            self.pixels[y][x] = colour if len(colour) == 4 else (*colour, 255)

    def rect(self, left, top, width, height, colour):
        for y in range(top, top + height):
            for x in range(left, left + width):
                self.set(x, y, colour)

    def art(self, rows, palette, left=0, top=0):
        for y, row in enumerate(rows):
            for x, key in enumerate(row):
                if key in palette:
                    self.set(left + x, top + y, palette[key])

    def text(self, text, left, top, colour):
        for i, character in enumerate(text):
            self.art(font.GLYPHS[character].split("|"), {"#": colour}, left + 6 * i, top)


def from_art(rows, palette):
    sprite = Sprite(max(len(row) for row in rows), len(rows))
    sprite.art(rows, palette)
    return sprite


def split(block):
    return [line for line in block.strip("\n").split("\n")]


RANKS = glyphs.RANKS
RANK_NAMES = ["2", "3", "4", "5", "6", "7", "8", "9", "10", "J", "Q", "K", "A"]

# Suit symbols under the rank, and their colours.
SUITS = {
    "H": (".##..##.|########|########|########|.######.|..####..|...##...", RED_INK),
    "D": ("....##....|...####...|..######..|.########.|##########|.########.|..######..|...####...|....##....", RED_INK),
    "S": ("....##....|...####...|..######..|.########.|##########|##########|.##.##.##.|....##....|...####...", BLACK_INK),
    "C": ("...####...|...####...|...####...|.##.##.##.|##########|##########|.##.##.##.|....##....|...####...", BLACK_INK),
}

# Score digits, 7 x 11.
DIGITS = {
    "0": ".#####.|##...##|##...##|##...##|##...##|##...##|##...##|##...##|##...##|##...##|.#####.",
    "1": "...##..|..###..|.####..|...##..|...##..|...##..|...##..|...##..|...##..|...##..|.######",
    "2": ".#####.|##...##|.....##|.....##|....##.|...##..|..##...|.##....|##.....|##.....|#######",
    "3": ".#####.|##...##|.....##|.....##|..####.|.....##|.....##|.....##|.....##|##...##|.#####.",
    "4": "....##.|...###.|..####.|.##.##.|##..##.|##..##.|#######|....##.|....##.|....##.|....##.",
    "5": "#######|##.....|##.....|##.....|######.|.....##|.....##|.....##|.....##|##...##|.#####.",
    "6": "..####.|.##....|##.....|##.....|######.|##...##|##...##|##...##|##...##|##...##|.#####.",
    "7": "#######|.....##|.....##|....##.|....##.|...##..|...##..|..##...|..##...|..##...|..##...",
    "8": ".#####.|##...##|##...##|##...##|.#####.|##...##|##...##|##...##|##...##|##...##|.#####.",
    "9": ".#####.|##...##|##...##|##...##|##...##|.######|.....##|.....##|.....##|....##.|.####..",
}
MINUS = "......|......|......|######|######|......|......"

ANCHOR = """
KKGGGGGGGGGKK
KGGRRRRRRRGGK
GGRRWWWWWRRGG
GRRWWBBBWWRRG
GRWWBBGBBWWRG
GRWBBGGGBBWRG
GRWBGGKGGBWRG
GRWBBGGGBBWRG
GRWWBBGBBWWRG
GRRWWBBBWWRRG
GGRRWWWWWRRGG
KGGRRRRRRRGGK
KKGGGGGGGGGKK
"""
ANCHOR_PALETTE = {
    "R": (200, 30, 40), "G": (240, 190, 40), "B": (30, 60, 160),
    "W": (250, 250, 245), "K": (30, 20, 20),
}

CHIP_COLOURS = {
    "10": (40, 80, 200), "25": (30, 150, 70), "50": (200, 40, 40),
    "100": (35, 35, 35), "250": (130, 50, 170),
}
TINY_DIGITS = {
    "0": "###|#.#|#.#|#.#|###", "1": ".#.|##.|.#.|.#.|###", "2": "###|..#|###|#..|###",
    "5": "###|#..|###|..#|###",
}


def rank_sprite(name, ink):
    return from_art(RANKS[name].split("|"), {"#": ink})


def card_back():
    back = Sprite(46, 64)
    for y in range(64):
        for x in range(46):
            edge = x in (0, 45) or y in (0, 63)
            if edge:
                colour = (50, 50, 50)
            elif x <= 2 or y <= 2 or x >= 43 or y >= 61:
                colour = (248, 246, 240)
            elif x <= 5 or y <= 5 or x >= 40 or y >= 58:
                colour = (120, 20, 30)
            elif (x + y) % 4 == 0 or (x - y) % 4 == 0:
                colour = (215, 90, 90)
            else:
                colour = (170, 30, 45)
            back.set(x, y, colour)
    for x, y in ((0, 0), (45, 0), (0, 63), (45, 63)):
        back.set(x, y, CLEAR)
    return back


def chip(value, selected):
    sprite = Sprite(27, 27)
    colour = CHIP_COLOURS[value]
    for y in range(27):
        for x in range(27):
            dx, dy = x - 13, y - 13
            distance = dx * dx + dy * dy
            if distance > 13.5 * 13.5:
                continue
            if distance >= 36:
                if selected:
                    tone = (255, 240, 150) if distance >= 12.6 * 12.6 else GOLD
                else:
                    # White dashes at the four points of the rim, the chip's colour between.
                    dash = (abs(dx) <= 1 or abs(dy) <= 1) and distance >= 100
                    tone = (245, 245, 245) if dash else colour
                sprite.set(x, y, tone)
            else:
                sprite.set(x, y, (240, 240, 235))
    # The value in tiny digits, centred in the white middle.
    width = 4 * len(value) - 1
    left = 13 - width // 2
    for i, digit in enumerate(value):
        sprite.art(TINY_DIGITS[digit].split("|"), {"#": colour}, left + 4 * i, 11)
    return sprite


def shoe():
    sprite = Sprite(48, 36)
    for y in range(36):
        for x in range(48):
            if y < 6:
                continue
            if 10 <= x <= 45 and 9 <= y <= 23:
                if x == 10 or y == 9:
                    colour = (248, 246, 240)
                elif (x + y) % 4 == 0 or (x - y) % 4 == 0:
                    colour = (215, 90, 90)
                else:
                    colour = (170, 30, 45)
            elif y == 6 or x == 0 or x == 47 or y == 35:
                colour = (40, 40, 44)
            else:
                colour = (82, 82, 92) if y < 26 else (62, 62, 70)
            sprite.set(x, y, colour)
    return sprite


def emblem(width, height, fill, border, draw):
    sprite = Sprite(width, height)
    sprite.rect(1, 1, width - 2, height - 2, fill)
    for x in range(1, width - 1):
        sprite.set(x, 0, border)
        sprite.set(x, height - 1, border)
    for y in range(1, height - 1):
        sprite.set(0, y, border)
        sprite.set(width - 1, y, border)
    draw(sprite)
    return sprite


def pair_square(sprite):
    for left, top in ((3, 4), (10, 9)):
        sprite.rect(left, top, 10, 14, (248, 246, 240))
        sprite.art(RANKS["A"].split("|"), {"#": RED_INK}, left + 2, top + 3)
    sprite.text("PAIR", 0, 25, GOLD)


def royal_match(sprite):
    crown = split("""
#...#...#
##.###.##
#########
#########
.#######.
""")
    sprite.art(crown, {"#": GOLD}, 9, 5)
    sprite.rect(9, 11, 9, 2, (240, 60, 80))
    sprite.art(RANKS["K"].split("|"), {"#": (248, 246, 240)}, 4, 16)
    sprite.art(RANKS["Q"].split("|"), {"#": (248, 246, 240)}, 15, 16)


def super_sevens(sprite):
    for i in range(3):
        sprite.art(RANKS["7"].split("|"), {"#": GOLD}, 2 + 8 * i, 4)
    sprite.text("777", 5, 15, (255, 255, 255))


def glyph_table_records():
    """The digit records of the program's glyph table, read from its source."""
    source = open(os.path.join(PROJECT, "src", "textrecog", "GlyphTable.cpp")).read()
    body = source[source.index("kValues[] = {") + len("kValues[] = {"):]
    body = body[:body.index("};")]
    body = re.sub(r"//[^\n]*", "", body)
    values = [int(v) for v in re.findall(r"-?\d+", body)]
    assert values[0] == 2001 and values[-1] == 2000 and len(values) == 2379
    records, rows, row = [], [], []
    for value in values[3:-1]:
        if value > 0:
            row.append(value)
        elif value == 0:
            rows.append(row)
            row = []
        else:
            records.append((rows, "0" if value == -9999 else chr(ord("0") - value)))
            rows = []
    return records


def token_glyphs():
    """One 13-row glyph per digit, the first such record of each in table order."""
    glyphs = {}
    for rows, character in glyph_table_records():
        if len(rows) == 13 and character not in glyphs:
            sprite = Sprite(sum(rows[0]), 13)
            for y, runs in enumerate(rows):
                x, ink = 0, False
                for run in runs:
                    if ink:
                        sprite.rect(x, y, run, 1, (255, 255, 255))
                    x += run
                    ink = not ink
            glyphs[character] = sprite
    assert sorted(glyphs) == list("0123456789"), sorted(glyphs)
    return glyphs


def build():
    sprites = {}
    for index, character in enumerate(font.CHARACTERS):
        sprites[f"font:{character}"] = from_art(font.GLYPHS[character].split("|"), {"#": (255, 255, 255)})
    for name in RANK_NAMES:
        sprites[f"rank:red:{name}"] = rank_sprite(name, RED_INK)
        sprites[f"rank:black:{name}"] = rank_sprite(name, BLACK_INK)
    for suit, (rows, ink) in SUITS.items():
        sprites[f"suit:{suit}"] = from_art(rows.split("|"), {"#": ink})
        big = Sprite(2 * len(rows.split("|")[0]), 2 * len(rows.split("|")))
        for y, row in enumerate(rows.split("|")):
            for x, key in enumerate(row):
                if key == "#":
                    big.rect(2 * x, 2 * y, 2, 2, ink)
        sprites[f"pip:{suit}"] = big
    sprites["back"] = card_back()
    for value in CHIP_COLOURS:
        sprites[f"chip:{value}"] = chip(value, False)
        sprites[f"chip:{value}:selected"] = chip(value, True)
    sprites["anchor"] = from_art(split(ANCHOR), ANCHOR_PALETTE)
    sprites["shoe"] = shoe()
    sprites["emblem:pair"] = emblem(24, 33, (20, 120, 130), GOLD, pair_square)
    sprites["emblem:royal"] = emblem(27, 30, (100, 35, 140), GOLD, royal_match)
    sprites["emblem:sevens"] = emblem(28, 25, (170, 20, 30), GOLD, super_sevens)
    for digit, rows in DIGITS.items():
        sprites[f"digit:{digit}"] = from_art(rows.split("|"), {"#": (255, 255, 255)})
    sprites["digit:-"] = from_art(MINUS.split("|"), {"#": (255, 255, 255)})
    for digit, sprite in token_glyphs().items():
        sprites[f"token:{digit}"] = sprite
    return sprites


def pack(sprites, sheet_width=256):
    atlas, x, y, shelf = {}, 0, 0, 0
    for name, sprite in sprites.items():
        if x + sprite.width > sheet_width:
            x, y, shelf = 0, y + shelf + 1, 0
        atlas[name] = {"x": x, "y": y, "w": sprite.width, "h": sprite.height}
        x += sprite.width + 1
        shelf = max(shelf, sprite.height)
    height = y + shelf
    sheet = Sprite(sheet_width, height)
    for name, sprite in sprites.items():
        place = atlas[name]
        for row in range(sprite.height):
            for column in range(sprite.width):
                sheet.pixels[place["y"] + row][place["x"] + column] = sprite.pixels[row][column]
    return sheet, atlas


def main():
    import argparse
    parser = argparse.ArgumentParser(description="Make the practice table's pixel art.")
    parser.add_argument("--out", default=os.path.join(ROOT, "art"))
    args = parser.parse_args()
    sheet, atlas = pack(build())
    art = args.out
    os.makedirs(art, exist_ok=True)
    pngio.write_png(os.path.join(art, "sprites.png"), sheet.width, sheet.height, sheet.pixels)
    with open(os.path.join(art, "atlas.json"), "w") as out:
        json.dump(atlas, out, indent=1, sort_keys=True)
        out.write("\n")
    print(f"art: {len(atlas)} sprites on a {sheet.width} x {sheet.height} sheet")


if __name__ == "__main__":
    main()
