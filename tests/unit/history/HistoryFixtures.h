/*
 * Test helpers that build history records with fixed, known contents. At gives a UTC time point,
 * Round fills every field the summaries and CSV export read, and Session and Game give the parent
 * records that rounds hang from.
 */
#pragma once

#include "history/HistoryRecords.h"
#include "history/HistoryStore.h"

#include <chrono>
#include <string>
#include <vector>

namespace tabrovo::test {

// A moment of the given day, UTC.
inline HistoryTime At(int year, unsigned month, unsigned day, int hour = 12, int minute = 0) {
    using namespace std::chrono;
    // The time is the start of the date plus the hour and minute. For example, At(2026, 1, 5, 10,
    // 1) is 10:01:00 UTC.
    return sys_days{std::chrono::year{year} / month / day} + hours(hour) + minutes(minute);
}

// A round with what the summaries read, and cards that show every way a card is written.
inline RoundRecord Round(HistoryTime time, Actor actor, std::vector<Play> actions,
                         double resultBets, std::vector<Mistake> mistakes = {}) {
    RoundRecord round;
    round.time = time;
    round.hands = {{{Rank::kAce, Suit::kSpades}, {6, Suit::kHearts}}};
    round.dealer = {{Rank::kTen, Suit::kClubs}, {Rank::kFaceDown, Suit::kUnknown}};
    round.runningCount = -2;
    // The advice is the first action taken, or none when no action was given. This lets a test
    // tell apart rounds where the user followed the advice.
    round.advice = actions.empty() ? std::nullopt : std::optional(actions.front());
    round.cell = "soft A,6 v 10";
    round.actor = actor;
    round.actions = std::move(actions);
    // The outcome follows the sign of the result: 1.5 is a Win, -1 is a Loss and 0 is a Push.
    round.outcome = resultBets > 0 ? Outcome::Win : resultBets < 0 ? Outcome::Loss : Outcome::Push;
    round.resultBets = resultBets;
    round.bet = 10;
    round.mistakes = std::move(mistakes);
    return round;
}

inline SessionRecord Session(HistoryTime start) {
    SessionRecord session;
    session.start = start;
    session.desktop = "x11 openbox";
    session.options = "[Options]\ncardCount=1\n";
    return session;
}

inline GameRecord Game(HistoryTime start) {
    GameRecord game;
    game.start = start;
    return game;
}

} // namespace tabrovo::test
