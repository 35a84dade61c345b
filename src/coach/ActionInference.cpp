#include "coach/ActionInference.h"

#include "base/Log.h"

#include <algorithm>
#include <map>
#include <optional>
#include <set>
#include <sstream>
#include <string_view>

namespace tabrovo {

TableStage StageOf(const TableObservation& table) {
    if (table.player.GetCount() == 0) {
        return TableStage::Empty;
    }
    // The hole card is turned when the dealer plays, and stays turned until the next deal, so a
    // dealer of two cards or more without a face-down card has finished with the player.
    if (table.buttons.deal || (table.dealer.GetCount() >= 2 && !HoleCardDown(table.dealer))) {
        return TableStage::Over;
    }
    if (table.buttons.hit || table.buttons.stand) {
        return TableStage::Decision;
    }
    return TableStage::Busy;
}

bool HoleCardDown(const CardSet& dealer) {
    return std::any_of(dealer.begin(), dealer.end(),
                       [](const Card& card) { return card.rank == Rank::kFaceDown; });
}

namespace {

// More presses than this between two readings are not looked for: at a reading every 0.9 s,
// even three is a fast player.
constexpr int kMaxPressesPerGap = 3;
// Explanations kept alive at once; beyond this the round's later claims are never certain.
constexpr std::size_t kMaxHypotheses = 24;
constexpr int kHandCardLimit = 5;
constexpr int kTenValue = 10;
// One rank of each value a drawn card may have.
constexpr int kRankClasses[] = {2, 3, 4, 5, 6, 7, 8, 9, 10, Rank::kAce};

// A card of the model: a rank read from the table, or a card drawn but not seen (rank kNone),
// named by its slot so that a later reading can fill it in.
struct ModelCard {
    int rank = Rank::kNone;
    int slot = -1;

    bool Known() const { return rank != Rank::kNone; }
    friend bool operator==(const ModelCard&, const ModelCard&) = default;
};

// What the table did after a hit made a hand `cards` long: whether the hand ended there (21, a
// bust or five cards) or the player was asked again.
struct HandRule {
    int cards = 0;
    bool ended = false;
    friend bool operator==(const HandRule&, const HandRule&) = default;
};

struct ModelHand {
    std::vector<ModelCard> cards;
    std::vector<HandRule> rules;
    bool done = false;
    friend bool operator==(const ModelHand&, const ModelHand&) = default;
};

// Whether the tokens cover a second bet, which the table needs to offer Double and Split. It
// is read from the buttons of a two-card hand and forgotten whenever tokens are spent.
enum class Cover { Yes, No, Unknown };

// The round as the table holds it, including what the readings do not show.
struct Model {
    std::vector<ModelHand> hands;
    int active = 0;
    Card upCard;
    bool over = false;
    bool insuranceOpen = false;
    // The dealer has not looked under a ten yet (the state the deal leaves).
    bool peekPending = false;
    bool dealerBlackjack = false;
    Cover cover = Cover::Unknown;
    int slots = 0;

    const ModelHand& Hand() const { return hands[static_cast<std::size_t>(active)]; }
    ModelHand& Hand() { return hands[static_cast<std::size_t>(active)]; }
    int HandNumber() const { return hands.size() == 1 ? 0 : active + 1; }
    friend bool operator==(const Model&, const Model&) = default;
};

// One decision along an explanation, with the table it was made at.
struct Step {
    Play action = Play::Stand;
    int handNumber = 0;
    std::vector<ModelCard> before;
    bool doubleOffered = false;
    bool splitOffered = false;
};

struct Explanation {
    std::vector<Step> steps;
    int presses = 0;
    // Presses since the round began along this explanation's hypothesis.
    int totalPresses = 0;
    Model model;
    // The rank each slot took in the reading; kNone when the reading does not show it.
    std::vector<int> bound;
};

struct Hypothesis {
    Model model;
    int presses = 0;
};

// The best total of the first `count` ranks.
int TotalOf(const std::vector<int>& ranks, std::size_t count) {
    int hard = 0;
    bool ace = false;
    for (std::size_t i = 0; i < count; ++i) {
        ace = ace || ranks[i] == Rank::kAce;
        hard += ranks[i] == Rank::kAce ? 1 : CardValue(ranks[i]);
    }
    return TotalFromHard(hard, ace).total;
}

bool RuleHolds(const std::vector<int>& ranks, const HandRule& rule) {
    const int total = TotalOf(ranks, static_cast<std::size_t>(rule.cards));
    const bool ends = total >= kBlackjack || rule.cards >= kHandCardLimit;
    return ends == rule.ended;
}

// Whether the hand's unseen cards can take ranks that make every rule of the hand hold.
bool Satisfiable(const ModelHand& hand, const std::vector<int>& bound) {
    std::vector<int> ranks;
    std::vector<std::size_t> free;
    for (const ModelCard& card : hand.cards) {
        int rank = card.rank;
        if (!card.Known() && card.slot >= 0 && static_cast<std::size_t>(card.slot) < bound.size()) {
            rank = bound[static_cast<std::size_t>(card.slot)];
        }
        if (rank == Rank::kNone) {
            free.push_back(ranks.size());
        }
        ranks.push_back(rank);
    }
    if (hand.rules.empty()) {
        return true;
    }
    constexpr std::size_t kClasses = std::size(kRankClasses);
    std::vector<std::size_t> choice(free.size(), 0);
    while (true) {
        for (std::size_t i = 0; i < free.size(); ++i) {
            ranks[free[i]] = kRankClasses[choice[i]];
        }
        if (std::all_of(hand.rules.begin(), hand.rules.end(),
                        [&](const HandRule& rule) { return RuleHolds(ranks, rule); })) {
            return true;
        }
        std::size_t digit = 0;
        while (digit < choice.size() && ++choice[digit] == kClasses) {
            choice[digit++] = 0;
        }
        if (digit == choice.size()) {
            return false;
        }
    }
}

bool IsPair(const ModelHand& hand) {
    return hand.cards.size() == 2 && hand.cards[0].Known() &&
           hand.cards[0].rank == hand.cards[1].rank;
}

bool PlayerBlackjack(const Model& model) {
    const ModelHand& hand = model.hands.front();
    if (model.hands.size() != 1 || hand.cards.size() != 2 || !hand.cards[0].Known() ||
        !hand.cards[1].Known()) {
        return false;
    }
    return TotalOf({hand.cards[0].rank, hand.cards[1].rank}, 2) == kBlackjack;
}

bool DealerShowsBlackjack(const CardSet& dealer) {
    return dealer.GetCount() == 2 && !HoleCardDown(dealer) &&
           CardValue(dealer.GetAt(0)) + CardValue(dealer.GetAt(1)) == kBlackjack;
}

bool DoubleAllowed(const Model& model) {
    return model.Hand().cards.size() == 2 && model.cover != Cover::No;
}

bool SplitAllowed(const Model& model) {
    return model.hands.size() == 1 && IsPair(model.Hand()) && model.cover != Cover::No;
}

// Ends the hand in play: play moves to the next hand that waits, or to the dealer.
void FinishHand(Model& model) {
    model.Hand().done = true;
    for (std::size_t i = 0; i < model.hands.size(); ++i) {
        if (!model.hands[i].done) {
            model.active = static_cast<int>(i);
            return;
        }
    }
    model.over = true;
}

ModelCard Draw(Model& model) {
    return ModelCard{Rank::kNone, model.slots++};
}

// Every sequence of presses, up to a few, that leads from one model to a reading.
class Search {
public:
    Search(const TableObservation& target, bool needsSplit, std::vector<Explanation>& found)
        : target_(target), stage_(StageOf(target)), needsSplit_(needsSplit), found_(found) {}

    void Run(const Model& start, int pressesBefore) {
        pressesBefore_ = pressesBefore;
        std::vector<Step> steps;
        Expand(start, steps, 0);
    }

private:
    void Expand(const Model& model, std::vector<Step>& steps, int presses) {
        if (model.peekPending) {
            // Under a ten the dealer looks at once, and a blackjack on either side ends the
            // round before the player is asked anything.
            Model looked = model;
            looked.peekPending = false;
            if (CardValue(model.upCard) == kTenValue) {
                Model blackjack = looked;
                blackjack.over = true;
                blackjack.dealerBlackjack = true;
                Expand(blackjack, steps, presses);
            }
            if (!looked.insuranceOpen && PlayerBlackjack(looked)) {
                looked.over = true;
            }
            Expand(looked, steps, presses);
            return;
        }
        Record(model, steps, presses);
        if (model.over || presses >= kMaxPressesPerGap) {
            return;
        }
        if (model.insuranceOpen) {
            Model taken = model;
            taken.insuranceOpen = false;
            // The insurance stake leaves fewer tokens, which may take Double away.
            taken.cover = Cover::Unknown;
            steps.push_back(StepOf(model, Play::InsuranceTaken));
            AfterInsurance(taken, std::nullopt, steps, presses + 1);
            steps.pop_back();
            for (const Play play : Plays(model)) {
                Model declined = model;
                declined.insuranceOpen = false;
                steps.push_back(StepOf(model, Play::InsuranceDeclined));
                AfterInsurance(declined, play, steps, presses + 1);
                steps.pop_back();
            }
            return;
        }
        for (const Play play : Plays(model)) {
            Apply(model, play, steps, presses + 1);
        }
    }

    // The first decision against an ace ends the insurance offer; then the dealer looks, and a
    // blackjack on either side ends the round before that decision is played.
    void AfterInsurance(const Model& model, std::optional<Play> play, std::vector<Step>& steps,
                        int presses) {
        Model blackjack = model;
        blackjack.over = true;
        blackjack.dealerBlackjack = true;
        Expand(blackjack, steps, presses);
        if (PlayerBlackjack(model)) {
            Model ended = model;
            ended.over = true;
            Expand(ended, steps, presses);
            return;
        }
        if (play) {
            Apply(model, *play, steps, presses);
        } else {
            Expand(model, steps, presses);
        }
    }

    static std::vector<Play> Plays(const Model& model) {
        std::vector<Play> plays = {Play::Hit, Play::Stand};
        if (DoubleAllowed(model)) {
            plays.push_back(Play::DoubleDown);
        }
        if (SplitAllowed(model)) {
            plays.push_back(Play::Split);
        }
        return plays;
    }

    static Step StepOf(const Model& model, Play action) {
        return Step{action, model.HandNumber(), model.Hand().cards, DoubleAllowed(model),
                    SplitAllowed(model)};
    }

    void Apply(Model model, Play play, std::vector<Step>& steps, int presses) {
        steps.push_back(StepOf(model, play));
        switch (play) {
        case Play::Hit: {
            const ModelCard card = Draw(model);
            model.Hand().cards.push_back(card);
            const int count = static_cast<int>(model.Hand().cards.size());
            for (const bool ended : {false, true}) {
                Model next = model;
                next.Hand().rules.push_back(HandRule{count, ended});
                if (!Satisfiable(next.Hand(), {})) {
                    continue;
                }
                if (ended) {
                    FinishHand(next);
                }
                Expand(next, steps, presses);
            }
            break;
        }
        case Play::Stand:
            FinishHand(model);
            Expand(model, steps, presses);
            break;
        case Play::DoubleDown: {
            const ModelCard card = Draw(model);
            model.Hand().cards.push_back(card);
            model.cover = Cover::Unknown;
            FinishHand(model);
            Expand(model, steps, presses);
            break;
        }
        case Play::Split: {
            const ModelCard pair = model.Hand().cards.front();
            ModelHand first;
            first.cards = {pair, Draw(model)};
            ModelHand second;
            second.cards = {pair, Draw(model)};
            model.hands = {first, second};
            model.active = 0;
            model.cover = Cover::Unknown;
            // Split aces take one card each, and the dealer plays at once.
            if (pair.rank == Rank::kAce) {
                model.hands[0].done = true;
                model.hands[1].done = true;
                model.over = true;
            }
            Expand(model, steps, presses);
            break;
        }
        default:
            break;
        }
        steps.pop_back();
    }

    void Record(const Model& model, const std::vector<Step>& steps, int presses) {
        std::vector<int> bound(static_cast<std::size_t>(model.slots), Rank::kNone);
        if (!Matches(model, bound)) {
            return;
        }
        if (needsSplit_ && std::none_of(steps.begin(), steps.end(), [](const Step& step) {
                return step.action == Play::Split;
            })) {
            return;
        }
        Explanation explanation;
        explanation.steps = steps;
        explanation.presses = presses;
        explanation.totalPresses = pressesBefore_ + presses;
        explanation.model = model;
        explanation.bound = std::move(bound);
        found_.push_back(std::move(explanation));
    }

    // Whether the model shows what the reading shows, filling in the unseen cards the reading
    // shows.
    bool Matches(const Model& model, std::vector<int>& bound) const {
        if (target_.dealer.GetCount() == 0 || target_.dealer.GetAt(0).rank != model.upCard.rank) {
            return false;
        }
        if (stage_ == TableStage::Decision) {
            if (model.over || model.insuranceOpen != target_.insuranceShown) {
                return false;
            }
        } else if (stage_ == TableStage::Over) {
            if (!model.over || model.dealerBlackjack != DealerShowsBlackjack(target_.dealer)) {
                return false;
            }
        } else {
            return false;
        }
        const ModelHand& hand = model.Hand();
        if (!Shows(hand, target_.player, bound)) {
            return false;
        }
        // After a split the table shows the other hand set aside, waiting or played, with every
        // card it took; without a split nothing lies there.
        if (model.hands.size() == 1
                ? target_.aside.GetCount() != 0
                : !Shows(model.hands[static_cast<std::size_t>(1 - model.active)], target_.aside,
                         bound)) {
            return false;
        }
        for (const ModelHand& each : model.hands) {
            if (!Satisfiable(each, bound)) {
                return false;
            }
        }
        if (stage_ == TableStage::Decision) {
            const bool twoCards = hand.cards.size() == 2;
            const OfferedButtons& shown = target_.buttons;
            if (shown.doubleDown != (twoCards && model.cover != Cover::No) &&
                (shown.doubleDown || model.cover == Cover::Yes)) {
                return false;
            }
            const bool pair = model.hands.size() == 1 && twoCards &&
                              target_.player.GetAt(0).rank == target_.player.GetAt(1).rank;
            if (shown.split != (pair && model.cover != Cover::No) &&
                (shown.split || model.cover == Cover::Yes)) {
                return false;
            }
        }
        return true;
    }

    // Whether the cards read are the hand's, filling in its unseen cards.
    static bool Shows(const ModelHand& hand, const CardSet& read, std::vector<int>& bound) {
        if (static_cast<int>(hand.cards.size()) != read.GetCount()) {
            return false;
        }
        for (std::size_t i = 0; i < hand.cards.size(); ++i) {
            const int seen = read.GetAt(static_cast<int>(i)).rank;
            const ModelCard& card = hand.cards[i];
            if (card.Known()) {
                if (card.rank != seen) {
                    return false;
                }
                continue;
            }
            int& slot = bound[static_cast<std::size_t>(card.slot)];
            if (slot != Rank::kNone && slot != seen) {
                return false;
            }
            slot = seen;
        }
        return true;
    }

    const TableObservation& target_;
    TableStage stage_;
    bool needsSplit_;
    std::vector<Explanation>& found_;
    int pressesBefore_ = 0;
};

// The model after an explanation, with the cards the reading showed filled in and what the
// buttons tell of the tokens learnt.
Model Settled(const Explanation& explanation, const TableObservation& target) {
    Model model = explanation.model;
    for (ModelHand& hand : model.hands) {
        for (ModelCard& card : hand.cards) {
            if (!card.Known() &&
                explanation.bound[static_cast<std::size_t>(card.slot)] != Rank::kNone) {
                card.rank = explanation.bound[static_cast<std::size_t>(card.slot)];
            }
        }
    }
    if (StageOf(target) == TableStage::Decision && model.Hand().cards.size() == 2) {
        model.cover = target.buttons.doubleDown ? Cover::Yes : Cover::No;
    }
    return model;
}

// A hand of an explanation with its cards as the reading filled them in; empty when a card was
// never seen.
CardSet Resolve(const std::vector<ModelCard>& cards, const std::vector<int>& bound) {
    CardSet hand;
    for (const ModelCard& card : cards) {
        int rank = card.rank;
        if (!card.Known()) {
            rank = bound[static_cast<std::size_t>(card.slot)];
        }
        if (rank == Rank::kNone) {
            return {};
        }
        hand.Add(Card{rank, Suit::kUnknown});
    }
    return hand;
}

bool SameRanks(const CardSet& left, const CardSet& right) {
    if (left.GetCount() != right.GetCount()) {
        return false;
    }
    for (int i = 0; i < left.GetCount(); ++i) {
        if (left.GetAt(i).rank != right.GetAt(i).rank) {
            return false;
        }
    }
    return true;
}

std::string Joined(const std::set<Play>& actions, std::string_view separator) {
    std::string text;
    for (const Play action : actions) {
        if (!text.empty()) {
            text += separator;
        }
        text += PlayWords(action);
    }
    return text;
}

std::string Describe(const TableObservation& table) {
    std::ostringstream text;
    text << "player";
    for (const Card& card : table.player) {
        text << ' ' << card.rank;
    }
    text << ", dealer";
    for (const Card& card : table.dealer) {
        text << ' ' << card.rank;
    }
    return text.str();
}

} // namespace

class ActionInference::Engine {
public:
    std::vector<InferredAction> Observe(const TableObservation& table) {
        const int number = readings_++;
        std::vector<InferredAction> made;
        if (last_ && *last_ == table) {
            return made;
        }
        last_ = table;
        const TableStage stage = StageOf(table);
        if (stage == TableStage::Empty) {
            EndRound(made);
            return Keep(made);
        }
        if (inRound_ && stage != TableStage::Over && !lost_ && !hypotheses_.empty() &&
            (AllOver() || LooksLikeDeal(table))) {
            EndRound(made);
        }
        if (lost_) {
            // Nothing of this round can be told any more; the next one starts after its end, or
            // with a deal that shows itself as one.
            if (stage == TableStage::Over) {
                EndRound(made);
                return Keep(made);
            }
            if (!LooksLikeDeal(table) &&
                !(LooksFresh(table) && table.dealer.GetAt(0).rank != lostUpCard_.rank)) {
                return Keep(made);
            }
            EndRound(made);
        }
        if (!inRound_) {
            if (stage == TableStage::Over) {
                // The table after a round, or a round whose play was never seen.
                return made;
            }
            inRound_ = true;
            ++round_;
        }
        if (hypotheses_.empty()) {
            if (!StartRound(table, number)) {
                return made;
            }
            if (stage == TableStage::Busy) {
                return made;
            }
        }
        if (stage == TableStage::Busy) {
            // Only a split takes a card away from the hand in play.
            singleCardSeen_ = singleCardSeen_ || table.player.GetCount() == 1;
            return made;
        }
        Explain(table, number, made, true);
        return Keep(made);
    }

    const std::vector<InferredAction>& Actions() const { return all_; }

private:
    std::vector<InferredAction> Keep(std::vector<InferredAction>& made) {
        all_.insert(all_.end(), made.begin(), made.end());
        return made;
    }

    bool AllOver() const {
        return !hypotheses_.empty() &&
               std::all_of(hypotheses_.begin(), hypotheses_.end(),
                           [](const Hypothesis& each) { return each.model.over; });
    }

    // A deal in progress, or a dealer's card that differs from the round's.
    bool LooksLikeDeal(const TableObservation& table) const {
        if (table.dealer.GetCount() < 2) {
            return true;
        }
        return !hypotheses_.empty() &&
               table.dealer.GetAt(0).rank != hypotheses_.front().model.upCard.rank;
    }

    // Two cards against the dealer's up card and hole card: what a deal leaves.
    static bool LooksFresh(const TableObservation& table) {
        return table.player.GetCount() == 2 && table.dealer.GetCount() == 2 &&
               table.dealer.GetAt(1).rank == Rank::kFaceDown;
    }

    // The dealt state, from the round's first reading of two cards and the dealer's up card.
    bool StartRound(const TableObservation& table, int number) {
        if (table.player.GetCount() < 2 || table.dealer.GetCount() < 1 ||
            table.dealer.GetAt(0).rank == Rank::kFaceDown) {
            return false;
        }
        Model model;
        ModelHand hand;
        for (int i = 0; i < 2; ++i) {
            hand.cards.push_back(ModelCard{table.player.GetAt(i).rank, -1});
        }
        model.hands = {hand};
        model.upCard = table.dealer.GetAt(0);
        model.insuranceOpen = model.upCard.rank == Rank::kAce;
        model.peekPending = true;
        hypotheses_ = {Hypothesis{model, 0}};
        truncated_ = false;
        singleCardSeen_ = false;
        anchorReading_ = number;
        return true;
    }

    // Closes the round; a round whose end was never seen leaves an unknown action behind.
    void EndRound(std::vector<InferredAction>& made) {
        if (inRound_ && !lost_ && !hypotheses_.empty() && !AllOver()) {
            InferredAction unknown;
            unknown.note = "the end of the round was not seen";
            const Model& model = hypotheses_.front().model;
            unknown.upCard = model.upCard;
            unknown.round = round_;
            unknown.tableReading = anchorReading_;
            unknown.handNumber = model.HandNumber();
            LogInfo("coach: the end of round ", round_, " was not seen");
            made.push_back(unknown);
        }
        inRound_ = false;
        lost_ = false;
        hypotheses_.clear();
    }

    void Explain(const TableObservation& table, int number, std::vector<InferredAction>& made,
                 bool mayRestart) {
        std::vector<Explanation> found;
        for (const Hypothesis& hypothesis : hypotheses_) {
            Search(table, singleCardSeen_, found).Run(hypothesis.model, hypothesis.presses);
        }
        singleCardSeen_ = false;
        if (found.empty() && AllOver()) {
            // A whole round went by between two readings after its end.
            LogInfo("coach: a round went by unseen before reading ", number);
            EndRound(made);
            return;
        }
        if (found.empty()) {
            if (mayRestart && StageOf(table) == TableStage::Decision && LooksFresh(table)) {
                // The round's end and the next deal fell between two readings.
                EndRound(made);
                inRound_ = true;
                ++round_;
                StartRound(table, number);
                Explain(table, number, made, false);
                return;
            }
            if (StageOf(table) == TableStage::Over) {
                // The round ended unseen, and this is the table after it or after a later round.
                EndRound(made);
                return;
            }
            LogWarning("coach: no play explains the table of reading ", number, " (",
                       Describe(table), ") in round ", round_,
                       "; the rest of the round is not inferred");
            InferredAction unknown;
            unknown.note = "the readings cannot be explained";
            unknown.upCard = hypotheses_.front().model.upCard;
            unknown.round = round_;
            unknown.tableReading = anchorReading_;
            made.push_back(unknown);
            lost_ = true;
            lostUpCard_ = unknown.upCard;
            hypotheses_.clear();
            return;
        }
        Emit(found, made);
        Advance(found, table);
        anchorReading_ = number;
    }

    void Advance(const std::vector<Explanation>& found, const TableObservation& table) {
        std::vector<Hypothesis> next;
        for (const Explanation& explanation : found) {
            Hypothesis hypothesis{Settled(explanation, table), explanation.totalPresses};
            const auto same = std::find_if(next.begin(), next.end(), [&](const Hypothesis& h) {
                return h.model == hypothesis.model;
            });
            if (same == next.end()) {
                next.push_back(std::move(hypothesis));
            } else {
                same->presses = std::min(same->presses, hypothesis.presses);
            }
        }
        std::stable_sort(next.begin(), next.end(), [](const Hypothesis& a, const Hypothesis& b) {
            return a.presses < b.presses;
        });
        if (next.size() > kMaxHypotheses) {
            LogInfo("coach: ", next.size(), " explanations of round ", round_, " kept to ",
                    kMaxHypotheses, "; its later actions are not called certain");
            next.resize(kMaxHypotheses);
            truncated_ = true;
        }
        hypotheses_ = std::move(next);
    }

    InferredAction ActionAt(const Step& step, const Explanation& explanation) const {
        InferredAction action;
        action.action = step.action;
        action.candidates = {step.action};
        action.player = Resolve(step.before, explanation.bound);
        action.upCard = explanation.model.upCard;
        action.doubleOffered = step.doubleOffered;
        action.splitOffered = step.splitOffered;
        action.handNumber = step.handNumber;
        action.round = round_;
        action.tableReading = anchorReading_;
        return action;
    }

    // What the explanations with the fewest presses agree on is inferred; where explanations
    // with more presses disagree it is only probable, and where the fewest disagree, uncertain.
    void Emit(const std::vector<Explanation>& found, std::vector<InferredAction>& made) const {
        int fewest = found.front().totalPresses;
        for (const Explanation& each : found) {
            fewest = std::min(fewest, each.totalPresses);
        }
        std::vector<const Explanation*> best;
        for (const Explanation& each : found) {
            if (each.totalPresses == fewest) {
                best.push_back(&each);
            }
        }
        using Sequence = std::vector<std::pair<const Step*, const Explanation*>>;
        const auto split = [](const Explanation& each, Sequence& insurance, Sequence& plays) {
            for (const Step& step : each.steps) {
                (IsInsurance(step.action) ? insurance : plays).emplace_back(&step, &each);
            }
        };
        std::vector<Sequence> bestInsurance(best.size());
        std::vector<Sequence> bestPlays(best.size());
        for (std::size_t i = 0; i < best.size(); ++i) {
            split(*best[i], bestInsurance[i], bestPlays[i]);
        }
        std::vector<Sequence> allInsurance(found.size());
        std::vector<Sequence> allPlays(found.size());
        for (std::size_t i = 0; i < found.size(); ++i) {
            split(found[i], allInsurance[i], allPlays[i]);
        }
        EmitSequence(bestInsurance, allInsurance, made);
        EmitSequence(bestPlays, allPlays, made);
    }

    template <typename Sequence>
    void EmitSequence(const std::vector<Sequence>& best, const std::vector<Sequence>& all,
                      std::vector<InferredAction>& made) const {
        std::size_t longest = 0;
        for (const Sequence& each : best) {
            longest = std::max(longest, each.size());
        }
        bool bestAgree = true;
        bool allAgree = !truncated_;
        std::vector<Play> agreed;
        for (std::size_t i = 0; i < longest; ++i) {
            std::set<Play> actions;
            bool missing = false;
            for (const Sequence& each : best) {
                if (i < each.size()) {
                    actions.insert(each[i].first->action);
                } else {
                    missing = true;
                }
            }
            // The hand the decision was made on, when every explanation shows the same one.
            const Sequence& shown = *std::find_if(
                best.begin(), best.end(), [i](const Sequence& each) { return i < each.size(); });
            InferredAction action = ActionAt(*shown[i].first, *shown[i].second);
            for (const Sequence& each : best) {
                if (i >= each.size() ||
                    !SameRanks(Resolve(each[i].first->before, each[i].second->bound),
                               action.player)) {
                    action.player = {};
                }
            }
            bestAgree = bestAgree && actions.size() == 1 && !missing;
            if (bestAgree) {
                agreed.push_back(*actions.begin());
                const auto matchesAgreed = [&](const Sequence& each) {
                    if (each.size() <= i) {
                        return false;
                    }
                    for (std::size_t k = 0; k <= i; ++k) {
                        if (each[k].first->action != agreed[k]) {
                            return false;
                        }
                    }
                    return true;
                };
                allAgree = allAgree && std::all_of(all.begin(), all.end(), matchesAgreed);
                action.certainty = allAgree ? Certainty::Certain : Certainty::Probable;
                if (!allAgree) {
                    std::set<Play> others;
                    for (const Sequence& each : all) {
                        if (!matchesAgreed(each) && i < each.size()) {
                            others.insert(each[i].first->action);
                        }
                    }
                    others.erase(agreed.back());
                    action.note = "the fewest presses that explain the readings";
                    if (!others.empty()) {
                        action.note +=
                            "; with a reading missed it may have been " + Joined(others, " or ");
                    }
                }
            } else {
                action.certainty = Certainty::Uncertain;
                action.candidates.assign(actions.begin(), actions.end());
                action.action = action.candidates.front();
                action.note = "the readings cannot tell " + Joined(actions, " from ");
            }
            made.push_back(std::move(action));
        }
    }

    int readings_ = 0;
    int round_ = 0;
    int anchorReading_ = 0;
    bool inRound_ = false;
    bool lost_ = false;
    bool truncated_ = false;
    bool singleCardSeen_ = false;
    Card lostUpCard_;
    std::optional<TableObservation> last_;
    std::vector<Hypothesis> hypotheses_;
    std::vector<InferredAction> all_;
};

ActionInference::ActionInference() : engine_(std::make_unique<Engine>()) {}
ActionInference::~ActionInference() = default;

std::vector<InferredAction> ActionInference::Observe(const TableObservation& table) {
    return engine_->Observe(table);
}

const std::vector<InferredAction>& ActionInference::Actions() const {
    return engine_->Actions();
}

} // namespace tabrovo
