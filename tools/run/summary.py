#!/usr/bin/env python3
"""Summarises a practice-table truth log after Tabrovo played on it.

usage: summary.py LOG STRATEGY_TOOL
Prints games, tokens, best score, rounds, and every hit, stand, double and split press
checked against the strategy for the table the page showed just before it. Exits 1 when a
play was wrong or a press hit no control.
"""
import json
import subprocess
import sys

PLAYS = {"hit": "H", "stand": "S", "double": "D", "split": "P"}


def cards(names):
    return ",".join("?" if name == "??" else name[:-1] for name in names)


def main():
    log, tool = sys.argv[1:3]
    events = []
    with open(log, encoding="utf-8") as stream:
        for line in stream:
            line = line.strip()
            if line:
                try:
                    events.append(json.loads(line))
                except json.JSONDecodeError:
                    pass
    games = [e for e in events if e.get("ev") == "game"]
    rounds = [e for e in events if e.get("ev") == "round"]
    table = None
    questions, answers, outside = [], [], 0
    split_this_round = False
    for event in events:
        if event.get("ev") == "table":
            table = event
        elif event.get("ev") == "press":
            control = event.get("control")
            if control is None:
                outside += 1
            elif control == "deal":
                split_this_round = False
            elif control in PLAYS and table is not None:
                # Each hand is asked twice: as it is, and by its totals ("a" looks only aces
                # up as a pair), for when Split is not offered.
                hand = f"{cards(table['player'])}|{cards(table['dealer'])}|0"
                questions += [f"{hand}|-", f"{hand}|a"]
                answers.append((control, table, split_this_round))
                split_this_round = split_this_round or control == "split"
    wrong = []
    if questions:
        result = subprocess.run([tool, "batch"], input="\n".join(questions) + "\n",
                                capture_output=True, text=True, check=True)
        decided = [line.split()[0] for line in result.stdout.splitlines()]
        for (control, shown, after_split), play, by_totals in zip(answers, decided[0::2],
                                                                  decided[1::2]):
            # A play whose button is not offered is made by the totals: a pair (one split a
            # round, none without the tokens for it) as any hand, a double as a hit.
            if play == "P" and (after_split or "split" not in shown["buttons"]):
                play = "H" if by_totals == "P" else by_totals
            if play == "D" and "double" not in shown["buttons"]:
                play = "H"
            if play != PLAYS[control]:
                wrong.append(f"{control} on player {shown['player']} dealer {shown['dealer']}"
                             f" (strategy: {play})")
    scores = [g.get("score", 0) for g in games]
    print(f"games:  {len(games)}")
    print(f"tokens: {sum(max(0, s) for s in scores)}")
    print(f"best:   {max(scores) if scores else 0}")
    print(f"rounds: {len(rounds)}")
    print(f"plays:  {len(answers)} checked against the strategy, {len(wrong)} wrong")
    print(f"presses outside a control: {outside}")
    for line in wrong:
        print(f"  wrong: {line}")
    return 1 if wrong or outside else 0


if __name__ == "__main__":
    sys.exit(main())
