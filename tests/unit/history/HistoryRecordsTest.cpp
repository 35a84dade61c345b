/*
 * These tests check the text forms used for cards, plays, outcomes, actors, times and CSV fields.
 * Each form is written and then parsed back, so the two directions must agree. Input that cannot
 * be read is dropped rather than guessed at.
 */
#include "history/HistoryRecords.h"

#include "history/HistoryCsv.h"

#include <gtest/gtest.h>

namespace tabrovo {
namespace {

TEST(HistoryRecordsTest, CardsAndHandsReadBackAsWritten) {
    const struct {
        std::vector<std::vector<Card>> hands;
        std::string text;
    } cases[] = {
        {{}, ""},
        {{{{Rank::kAce, Suit::kSpades}, {Rank::kTen, Suit::kHearts}}}, "As 10h"},
        {{{{8, Suit::kDiamonds}, {2, Suit::kClubs}},
          {{8, Suit::kClubs}, {Rank::kKing, Suit::kUnknown}}},
         "8d 2c | 8c K"},
        {{{{Rank::kJack, Suit::kHearts},
           {Rank::kQueen, Suit::kSpades},
           {Rank::kFaceDown, Suit::kUnknown}}},
         "Jh Qs ?"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        // The round trip must hold both ways. Cards are separated by a space and hands by " | ", a
        // face-down card is written "?", and an unknown suit adds no letter ("K").
        EXPECT_EQ(HandsText(c.hands), c.text);
        EXPECT_EQ(ParseHands(c.text), c.hands);
    }
    // What cannot be read is left out rather than guessed.
    EXPECT_EQ(ParseCards("Zz 11s 5h 1"), (std::vector<Card>{{5, Suit::kHearts}}));
    // A card whose rank is None is not written at all, so only "9c" remains.
    EXPECT_EQ(CardsText({{Rank::kNone, Suit::kHearts}, {9, Suit::kClubs}}), "9c");
}

TEST(HistoryRecordsTest, NamesReadBack) {
    for (const Play action : {Play::Hit, Play::Stand, Play::DoubleDown, Play::Split,
                              Play::InsuranceTaken, Play::InsuranceDeclined}) {
        EXPECT_EQ(PlayFromName(PlayName(action)), action) << PlayName(action);
    }
    for (const Outcome outcome : {Outcome::Unknown, Outcome::Win, Outcome::Blackjack, Outcome::Push,
                                  Outcome::Loss, Outcome::Bust, Outcome::Mixed}) {
        EXPECT_EQ(OutcomeFromName(OutcomeName(outcome)), outcome) << OutcomeName(outcome);
    }
    EXPECT_EQ(ActorFromName("user"), Actor::User);
    // An unknown actor name gives nullopt rather than a default actor.
    EXPECT_EQ(ActorFromName("robot"), std::nullopt);
    EXPECT_EQ(ParseActions("split,hit,bogus,stand"),
              (std::vector<Play>{Play::Split, Play::Hit, Play::Stand}));
    // Actions are joined by bare commas, which is why a CSV field holding them needs quotes.
    EXPECT_EQ(ActionsText({Play::DoubleDown, Play::InsuranceDeclined}), "double,no-insurance");
}

TEST(HistoryRecordsTest, TimesKeepTheirMilliseconds) {
    const HistoryTime time = FromMilliseconds(1767621787250);
    EXPECT_EQ(ToMilliseconds(time), 1767621787250);
    EXPECT_EQ(IsoTime(time), "2026-01-05T14:03:07.250Z");
    // Times before the epoch round down to the earlier millisecond. So -1 ms is .999 of the
    // previous second, not the same second.
    EXPECT_EQ(IsoTime(FromMilliseconds(-1)), "1969-12-31T23:59:59.999Z");
}

TEST(HistoryRecordsTest, CsvFieldsQuoteAsRfc4180Says) {
    const struct {
        std::string field, written;
    } cases[] = {
        {"hard 16 v 10", "hard 16 v 10"},
        {"", ""},
        {"soft A,7 v 9", "\"soft A,7 v 9\""},
        {"say \"hi\"", "\"say \"\"hi\"\"\""},
        {"two\nlines", "\"two\nlines\""},
        {"carriage\rreturn", "\"carriage\rreturn\""},
        {"'single' and ; semicolons", "'single' and ; semicolons"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.field);
        // A field is quoted only when it holds a comma, a double quote, a line feed or a carriage
        // return. Any inner quotes are doubled. Single quotes and semicolons pass through bare.
        EXPECT_EQ(CsvField(c.field), c.written);
    }
    // A line ends in CRLF, and an empty last field leaves a trailing comma.
    EXPECT_EQ(CsvLine({"a", "b,c", ""}), "a,\"b,c\",\r\n");
}

} // namespace
} // namespace tabrovo
