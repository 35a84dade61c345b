#include "strategy/CardCount.h"

namespace tabrovo {
namespace {

int SumOfTags(const CardSet& hand) {
    int sum = 0;
    for (const Card& card : hand) {
        sum += HiLoTag(card);
    }
    return sum;
}

} // namespace

void CardCount::ResetCount() {
    committedCount = 0;
    pendingCount = 0;
}

void CardCount::ComputePendingCount(const CardSet& player, const CardSet& dealer) {
    pendingCount = SumOfTags(dealer) + SumOfTags(player);
}

void CardCount::CommitCount(const CardSet& player, const CardSet& dealer) {
    pendingCount = 0;
    committedCount += SumOfTags(dealer);
    committedCount += SumOfTags(player);
}

void CardCount::RecordReading(const CardSet& player, const CardSet& dealer, DealButton deal) {
    if (deal == DealButton::Hidden) {
        ComputePendingCount(player, dealer);
        roundOpen = true;
    } else if (roundOpen && dealer.GetCount() >= 2) {
        CommitCount(player, dealer);
        roundOpen = false;
    }
}

} // namespace tabrovo
