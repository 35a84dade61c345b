/*
 * Turns one table reading, the running count, the play settings and the round state into an
 * Advice. When a deal is offered or the game deals by itself, the advice is the chip to bet and
 * Deal. When a hand of two or more cards is in play, it is that hand's play. Each step is a Move
 * together with the game's control name. UsesRandomBet repeats Advise's bet conditions so a caller
 * knows whether round.randomBet is read. ControlName maps a Move back to its name by comparing it
 * with the fixed move constants.
 */
#include "board/Advice.h"

#include <iterator>

namespace tabrovo {

bool UsesRandomBet(const TableReading& table, const PlaySettings& settings) {
    const bool dealing = table.ActionAvailable() && (table.buttons.deal || table.autoDealOn);
    // Counting outranks Bet Value only when the Deal button itself is shown, exactly as in Advise
    // below.
    const bool byCount = table.buttons.deal && settings.strategy.cardCount;
    return dealing && !byCount && settings.betValueChoice == 6;
}

Advice Advise(const TableReading& table, int runningCount, const PlaySettings& settings,
              const RoundState& round, Explain explain) {
    Advice advice;
    if (!table.ActionAvailable()) {
        return advice;
    }
    const OfferedButtons& buttons = table.buttons;
    if (buttons.deal || table.autoDealOn) {
        if (buttons.deal && settings.strategy.cardCount) {
            advice.chosenBetLevel = CountBetLevel(runningCount);
            advice.betReason =
                "card counting bets by the running count " + std::to_string(runningCount);
        } else if (settings.betValueChoice >= 1 && settings.betValueChoice <= 5) {
            // Choices 1 to 5 become levels 0 to 4, e.g. 3 gives level 2, the chip50 control.
            advice.chosenBetLevel = settings.betValueChoice - 1;
            advice.betReason = "the option Bet Value";
        } else if (settings.betValueChoice == 6) {
            // randomBet is 1-based like the option, so a drawn 5 gives level 4.
            advice.chosenBetLevel = round.randomBet - 1;
            advice.betReason = "the option Bet Value: random";
        } else {
            // Any other choice leaves chosenBetLevel at -1, so no chip is pressed and the selected
            // chip stands.
            advice.betReason = "the option Bet Value: the chip selected";
        }
        if (advice.chosenBetLevel >= 0 && advice.chosenBetLevel <= 4 &&
            table.chipLevel != advice.chosenBetLevel + 1) {
            advice.moves.push_back(kBetMoves[advice.chosenBetLevel]);
        }
        if (buttons.deal) {
            advice.moves.push_back(kDealMove);
        }
    }
    // With auto-deal on and no Deal button, one advice can carry both a chip move and the hand's
    // play.
    if (!buttons.deal && table.player.GetCount() >= 2) {
        // A play whose button the game does not offer would click nothing, cycle after cycle;
        // it is made by the totals instead.
        const bool splitMade = round.splitMade;
        const Play play = DecideOffered(table.player, table.dealer, runningCount, settings.strategy,
                                        buttons.split && !splitMade, buttons.doubleDown,
                                        explain == Explain::Yes ? &advice.decision : nullptr);
        advice.play = play;
        if (explain == Explain::Yes && play == Play::Hit && !buttons.hit) {
            advice.decision.notes.push_back("the table shows no Hit button: nothing to press");
        }
        switch (play) {
        case Play::Hit:
            if (buttons.hit) {
                // A Hit with no Hit button adds no move; the explanation above says so.
                advice.moves.push_back(kHitMove);
            }
            break;
        case Play::Stand:
            advice.moves.push_back(kStandMove);
            break;
        case Play::DoubleDown:
            advice.moves.push_back(kDoubleMove);
            break;
        case Play::Split:
            advice.moves.push_back(kSplitMove);
            break;
        case Play::InsuranceTaken:
        case Play::InsuranceDeclined:
        // These plays have no button of their own here, so they add no move.
        case Play::FromHardTable:
            break;
        }
    }
    for (const Move& move : advice.moves) {
        // Deal and Stand share one position, so the Deal button's presence picks the name.
        advice.controls.emplace_back(ControlName(move, buttons.deal));
    }
    return advice;
}

std::string_view ControlName(const Move& move, bool dealShown) {
    static constexpr std::string_view kChips[] = {"chip10", "chip25", "chip50", "chip100",
                                                  "chip250"};
    for (std::size_t level = 0; level < std::size(kBetMoves); ++level) {
        if (move == kBetMoves[level]) {
            return kChips[level];
        }
    }
    if (move == kDealMove) {
        // kStandMove equals kDealMove, so a Stand move is also matched here and named by
        // dealShown.
        return dealShown ? "deal" : "stand";
    }
    if (move == kHitMove) {
        return "hit";
    }
    if (move == kDoubleMove) {
        return "double";
    }
    if (move == kSplitMove) {
        return "split";
    }
    return "unknown control";
}

} // namespace tabrovo
