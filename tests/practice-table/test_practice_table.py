#!/usr/bin/env python3
"""The practice table in headless Chromium: a whole scripted game tells its story in the
truth log, and the committed art, references and fixtures are what the page makes today."""

import collections
import filecmp
import json
import os
import subprocess
import sys
import tempfile
import unittest

ROOT = os.path.dirname(os.path.dirname(os.path.dirname(os.path.abspath(__file__))))
sys.path.insert(0, os.path.join(ROOT, "practice-table", "tools"))
import headless  # noqa: E402
import pngio  # noqa: E402

CARD_NAMES = {rank + suit for rank in ["2", "3", "4", "5", "6", "7", "8", "9", "10", "J", "Q", "K", "A"]
              for suit in "HDSC"} | {"??"}


class ScriptedGame(unittest.TestCase):
    ROUNDS = 50

    @classmethod
    def setUpClass(cls):
        flags = list(headless.CHROMIUM_FLAGS)
        # Virtual time lets the game's pauses pass at once.
        headless.CHROMIUM_FLAGS[-1] = "--virtual-time-budget=900000"
        try:
            with tempfile.TemporaryDirectory() as scratch, headless.PracticeTable() as table:
                cls.events = table.render(f"seed=11&rounds={cls.ROUNDS}&speed=0.2&script=auto",
                                          os.path.join(scratch, "game.png"))
        finally:
            headless.CHROMIUM_FLAGS[:] = flags

    def of(self, kind):
        return [e for e in self.events if e["ev"] == kind]

    def test_screens_run_from_lets_play_to_the_end_panel_and_back(self):
        screens = [e["screen"] for e in self.of("screen")]
        self.assertEqual(screens[:2], ["letsplay", "sidebet"])
        self.assertEqual(screens[-2:], ["endpanel", "letsplay"])
        self.assertIn(screens[-3], ("score", "score-low"))
        seen = set(screens)
        for screen in ("betting", "playing", "autodeal", "insurance", "ok"):
            self.assertIn(screen, seen)

    def test_every_press_names_its_control_and_both_buttons_press(self):
        presses = self.of("press")
        self.assertTrue(presses)
        self.assertTrue(all(p["control"] for p in presses), [p for p in presses if not p["control"]])
        self.assertEqual({p["button"] for p in presses}, {0, 2})
        controls = {p["control"] for p in presses}
        for control in ("letsplay", "deal", "hit", "stand", "ok", "autodeal", "score-continue",
                        "endpanel-continue"):
            self.assertIn(control, controls)

    def test_rounds_and_score_add_up(self):
        rounds = self.of("round")
        self.assertGreaterEqual(len(rounds), self.ROUNDS)
        games = self.of("game")
        self.assertEqual(len(games), 1)
        self.assertEqual(games[0]["score"], rounds[-1]["tokens"] - 1000)
        self.assertEqual(games[0]["tokens"], max(0, games[0]["score"]))
        self.assertTrue(all(r["result"] in ("win", "lose", "push", "bust", "blackjack") for r in rounds))

    def test_every_game_starts_a_new_shoe_and_the_cut_card_another(self):
        shuffles = self.of("shuffle")
        # The scripted game, then the Let's Play screen of the next one.
        self.assertEqual([s["game"] for s in shuffles if s["reason"] == "game"], [1, 2])
        self.assertEqual(shuffles[0]["reason"], "game")
        oks = [e for e in self.of("screen") if e["screen"] == "ok"]
        self.assertEqual(len([s for s in shuffles if s["reason"] == "cut"]), len(oks))
        self.assertTrue(oks)

    def test_tables_show_real_cards_and_consistent_buttons(self):
        for table in self.of("table"):
            for card in table["player"] + table["dealer"]:
                self.assertIn(card, CARD_NAMES)
            buttons = set(table["buttons"])
            self.assertFalse("deal" in buttons and "hit" in buttons, table)
            # A hand of five cards stands, the dealer's too: the table has room for five a hand.
            self.assertLessEqual(len(table["player"]), 5)
            self.assertLessEqual(len(table["dealer"]), 5)
            if table["insurance"]:
                self.assertEqual(table["dealer"][0][0], "A")


class CommittedOutputs(unittest.TestCase):
    def test_art_is_what_the_script_makes(self):
        with tempfile.TemporaryDirectory() as scratch:
            subprocess.run([sys.executable, os.path.join(ROOT, "practice-table", "tools", "make-art.py"),
                            "--out", scratch], check=True, stdout=subprocess.DEVNULL)
            for name in ("sprites.png", "atlas.json"):
                self.assertTrue(filecmp.cmp(os.path.join(scratch, name),
                                            os.path.join(ROOT, "practice-table", "art", name), shallow=False), name)

    def test_references_are_cut_from_todays_page(self):
        with tempfile.TemporaryDirectory() as scratch:
            subprocess.run([os.path.join(ROOT, "tools", "extract-references"), "--out", scratch],
                           check=True, stdout=subprocess.DEVNULL)
            made = sorted(os.listdir(scratch))
            self.assertEqual(len(made), 81)
            for name in made:
                committed = os.path.join(ROOT, "resources", "bitmaps", name)
                self.assertEqual(pngio.read_png(os.path.join(scratch, name)), pngio.read_png(committed), name)

    def test_fixtures_are_todays_page(self):
        with tempfile.TemporaryDirectory() as scratch:
            subprocess.run([os.path.join(ROOT, "tools", "capture-fixtures"), "--out", scratch],
                           check=True, stdout=subprocess.DEVNULL)
            fixtures = os.path.join(ROOT, "tests", "fixtures", "practice-table")
            for name in sorted(os.listdir(scratch)):
                committed = os.path.join(fixtures, name)
                if name.endswith(".json"):
                    with open(os.path.join(scratch, name)) as made, open(committed) as kept:
                        self.assertEqual(json.load(made), json.load(kept), name)
                else:
                    self.assertEqual(pngio.read_png(os.path.join(scratch, name)), pngio.read_png(committed), name)


if __name__ == "__main__":
    unittest.main(verbosity=2)
