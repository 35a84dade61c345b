#include "CoachLogs.h"
#include "CoachTables.h"
#include "TableTruth.h"
#include "coach/Grader.h"

#include <fstream>
#include <map>
#include <random>

#include <gtest/gtest.h>

namespace tabrovo::test {
namespace {

// The practice table's own game played by a seeded policy with planned mistakes
// (tests/coach-fixtures/make-logs.mjs): what the table showed after each change, and each press.
// One decision the log records, with the table it was made at.
struct TrueDecision {
    Play action = Play::Stand;
    bool planned = false;
    nlohmann::json table;
    int round = 0;
};

// The hand's play a press of the table's control made; none for the other controls.
std::optional<Play> PlayAction(const std::string& control) {
    const std::optional<Play> play = PlayFromName(control);
    if (!play || IsInsurance(*play)) {
        return std::nullopt;
    }
    return play;
}

// The decisions the presses made: an answer to the insurance offer (a play declines it), and
// each play the table then made.
std::vector<TrueDecision> Decisions(const std::vector<nlohmann::json>& events) {
    std::vector<TrueDecision> decisions;
    nlohmann::json table;
    int round = 0;
    for (const auto& event : events) {
        if (event["ev"] == "table") {
            table = event;
            continue;
        }
        if (event["ev"] != "press") {
            continue;
        }
        const std::string control = event["control"].get<std::string>();
        round += control == "deal" ? 1 : 0;
        const bool planned = event.value("planned", false);
        if (control == "insurance") {
            decisions.push_back({Play::InsuranceTaken, planned, table, round});
            continue;
        }
        const std::optional<Play> play = PlayAction(control);
        if (!play) {
            continue;
        }
        if (event.value("insurance", "") == "declined") {
            decisions.push_back({Play::InsuranceDeclined, false, table, round});
        }
        if (event.value("played", true)) {
            decisions.push_back({*play, planned, table, round});
        }
    }
    return decisions;
}

// Whether the play was a mistake by the strategy, as the end-to-end judges take it: the advice
// without a count among the buttons the table offered.
bool MistakeByStrategy(const TrueDecision& decision) {
    if (decision.action == Play::InsuranceTaken || decision.action == Play::InsuranceDeclined) {
        return decision.action == Play::InsuranceTaken;
    }
    const std::string advice = StrategyAdvice(decision.table);
    return advice != PlayWords(decision.action);
}

struct Replayed {
    std::vector<InferredAction> actions;
    // The log's round of the reading that made each action known.
    std::vector<int> rounds;
};

Replayed Replay(const std::vector<nlohmann::json>& events, double dropRate, unsigned seed) {
    std::mt19937 random(seed);
    std::bernoulli_distribution drop(dropRate);
    ActionInference inference;
    Replayed replayed;
    int round = 0;
    for (const auto& event : events) {
        if (event["ev"] == "press") {
            round += event["control"] == "deal" ? 1 : 0;
            continue;
        }
        if (event["ev"] != "table" || drop(random)) {
            continue;
        }
        for (InferredAction& action : inference.Observe(ObservationOf(event))) {
            replayed.actions.push_back(std::move(action));
            replayed.rounds.push_back(round);
        }
    }
    return replayed;
}

// Every decision the log records is inferred, in order, on the hand it was made on; where the
// readings cannot tell it, the decision is among the candidates. The grader flags every planned
// mistake it can tell and nothing else.
TEST(CoachReplay, InfersEveryPressAndFlagsThePlannedMistakes) {
    Grader grader;
    for (const char* name : kCoachLogs) {
        SCOPED_TRACE(name);
        const std::vector<nlohmann::json> events = ReadCoachLog(name);
        ASSERT_FALSE(events.empty());
        const std::vector<TrueDecision> truth = Decisions(events);
        const Replayed replayed = Replay(events, 0.0, 0);
        EXPECT_EQ(replayed.actions.size(), truth.size());
        std::map<Certainty, int> certainty;
        int planned = 0;
        int flagged = 0;
        for (std::size_t i = 0; i < std::min(truth.size(), replayed.actions.size()); ++i) {
            const InferredAction& action = replayed.actions[i];
            const TrueDecision& decision = truth[i];
            SCOPED_TRACE(std::to_string(i) + ": " + std::string(PlayWords(decision.action)) +
                         " on " + decision.table.dump());
            ++certainty[action.certainty];
            if (action.certainty == Certainty::Uncertain) {
                EXPECT_NE(
                    std::find(action.candidates.begin(), action.candidates.end(), decision.action),
                    action.candidates.end());
            } else {
                EXPECT_EQ(action.action, decision.action);
            }
            EXPECT_EQ(Names(action.player), Names(Hand(decision.table["player"])));
            EXPECT_EQ(action.upCard.rank, Hand(decision.table["dealer"]).GetAt(0).rank);

            // The policy's planned mistakes are the strategy's.
            ASSERT_EQ(decision.planned, MistakeByStrategy(decision));
            const Grade grade = grader.Evaluate(action, 0, {});
            planned += decision.planned ? 1 : 0;
            flagged += grade.verdict == Verdict::Mistake ? 1 : 0;
            if (grade.verdict == Verdict::Mistake) {
                EXPECT_TRUE(decision.planned) << WordsFor(grade).longText;
            } else if (decision.planned) {
                // Only a decision the readings cannot tell from the advised one goes unflagged.
                EXPECT_EQ(action.certainty, Certainty::Uncertain);
                EXPECT_NE(
                    std::find(action.candidates.begin(), action.candidates.end(), grade.advice),
                    action.candidates.end());
            }
        }
        std::cout << name << ": " << truth.size() << " decisions, " << certainty[Certainty::Certain]
                  << " certain, " << certainty[Certainty::Probable] << " probable, "
                  << certainty[Certainty::Uncertain] << " uncertain; " << planned
                  << " planned mistakes, " << flagged << " flagged\n";
        EXPECT_GT(planned, 10);
        EXPECT_GE(flagged * 10, planned * 8);
    }
}

// With readings dropped at random, what the inference calls certain is still what happened: a
// decision of that round, on that hand against that card. The rest it may get wrong only when
// it says so.
TEST(CoachReplay, DroppedReadingsMakeItUncertainNotWrong) {
    for (const char* name : kCoachLogs) {
        const std::vector<nlohmann::json> events = ReadCoachLog(name);
        const std::vector<TrueDecision> truth = Decisions(events);
        for (unsigned seed = 1; seed <= 4; ++seed) {
            SCOPED_TRACE(std::string(name) + " dropping with seed " + std::to_string(seed));
            const Replayed replayed = Replay(events, 0.3, seed);
            std::vector<bool> used(truth.size(), false);
            int certain = 0;
            for (std::size_t i = 0; i < replayed.actions.size(); ++i) {
                const InferredAction& action = replayed.actions[i];
                if (action.certainty != Certainty::Certain) {
                    continue;
                }
                ++certain;
                bool found = false;
                for (std::size_t k = 0; k < truth.size() && !found; ++k) {
                    const TrueDecision& decision = truth[k];
                    if (used[k] || decision.round != replayed.rounds[i] ||
                        decision.action != action.action ||
                        Hand(decision.table["dealer"]).GetAt(0).rank != action.upCard.rank ||
                        (action.HandSeen() &&
                         Names(action.player) != Names(Hand(decision.table["player"])))) {
                        continue;
                    }
                    used[k] = true;
                    found = true;
                }
                EXPECT_TRUE(found) << "certain " << Line(action) << " v " << action.upCard.rank
                                   << " in round " << replayed.rounds[i] << " is not a decision "
                                   << "of that round";
            }
            // Most decisions are still told for certain, so the check above has something to
            // hold.
            EXPECT_GE(certain * 3, static_cast<int>(truth.size()));
        }
    }
}

} // namespace
} // namespace tabrovo::test
