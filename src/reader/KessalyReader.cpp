#include "reader/KessalyReader.h"

#include "screen/GameScreen.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <limits>

namespace tabrovo {
namespace {

// Reference bitmaps of the game.
constexpr int kRedRanks = 215;
constexpr int kBlackRanks = 202;
constexpr int kFaceDown = 5509;
constexpr int kHeart = 5501;
constexpr int kDiamond = 5500;
constexpr int kSpade = 5502;
constexpr int kClub = 5503;
constexpr int kHitFirst = 5537;
constexpr int kHitSecond = 5554;
constexpr int kStand = 5538;
constexpr int kAnchor = GameScreen::kAnchorId;
constexpr int kDoubleButton = 5555;
constexpr int kSplitButton = 5556;
constexpr int kDealFirst = 5539;
constexpr int kDealSecond = 5548;
constexpr int kChip25 = 5534;
constexpr int kChip50 = 5540;
constexpr int kChip100 = 5541;
constexpr int kChip250 = 5542;
constexpr int kAutoDealOn = 5552;
constexpr int kInsuranceOffer = 5551;
constexpr int kLetsPlay = 5122;
constexpr int kOkButton = 5549;
constexpr int kScoreLine = 5146;
constexpr int kSideBetScreen = 5145;
constexpr int kPlayingTable = 5222;
constexpr int kScoreDigits = 2000;
constexpr int kSmallDigits = 5208;
constexpr int kMinusSign = 5109;

// Where a hand's cards are looked for: the row, the columns scanned, and how far the scan jumps
// past a card found so that one card is not read twice.
struct CardStrip {
    int row;
    int from;
    int to;
    int skip;
};

constexpr ColorRef kDigitMask = 0x0000FF;
// The table's felt, which lies wherever nothing is drawn on the table.
constexpr ColorRef kFelt = MakeColorRef(15, 74, 38);
// On a resampled picture a reference is there within its own bound (ResampledReference's
// ThereWithin), absent beyond this distance (RMS over its pixels, 0 to 255) or the band above
// the first; between them its place cannot be told. Among alternatives that lie closer to each
// other (one rank and another), the bounds are shares of the distance between them.
constexpr double kAbsentBeyond = 36.0;
constexpr double kBand = 12.0;
constexpr double kThereShare = 0.4;
constexpr double kAbsentShare = 0.6;
constexpr int kPlayerRow = 122;
constexpr int kDealerRow = 6;
// A hand lies in a strip of 100 columns, its cards 24 apart. A hand set aside after a split lies
// right of the player's, its cards 14 columns apart from column 400: a rank or suit glyph is at
// most 10 columns wide, so each card's glyphs show whole though the next card covers the rest.
constexpr CardStrip kPlayerStrip{kPlayerRow, 200, 300, 20};
constexpr CardStrip kDealerStrip{kDealerRow, 200, 300, 20};
constexpr CardStrip kAsideStrip{kPlayerRow, 398, 470, 10};

std::vector<int> ReferenceIds() {
    std::vector<int> ids = {kFaceDown,     kHeart,         kDiamond,        kSpade,     kClub,
                            kHitFirst,     kHitSecond,     kStand,          kDealFirst, kDealSecond,
                            kDoubleButton, kSplitButton,   kChip25,         kChip50,    kChip100,
                            kChip250,      kAutoDealOn,    kInsuranceOffer, kLetsPlay,  kOkButton,
                            kScoreLine,    kSideBetScreen, kPlayingTable,   kMinusSign, kAnchor};
    for (int i = 0; i < 13; ++i) {
        ids.push_back(kRedRanks + i);
        ids.push_back(kBlackRanks + i);
    }
    for (int d = 0; d < 10; ++d) {
        ids.push_back(kScoreDigits + d);
        ids.push_back(kSmallDigits + d);
    }
    return ids;
}

// The references that may lie at the same place as `id` and mean something else: the other
// ranks and the face-down card, the other suits, the other digits. Two looks of one control
// are no alternatives of each other, nor are the chips, each of which has a place of its own.
std::vector<int> AlternativesOf(int id) {
    std::vector<int> group;
    const auto range = [&](int first, int count) {
        for (int i = 0; i < count; ++i) {
            group.push_back(first + i);
        }
    };
    const bool rank = (id >= kRedRanks && id < kRedRanks + 13) ||
                      (id >= kBlackRanks && id < kBlackRanks + 13) || id == kFaceDown;
    if (rank) {
        range(kRedRanks, 13);
        range(kBlackRanks, 13);
        group.push_back(kFaceDown);
    } else if (id == kHeart || id == kDiamond || id == kSpade || id == kClub) {
        group = {kHeart, kDiamond, kSpade, kClub};
    } else if ((id >= kScoreDigits && id < kScoreDigits + 10) ||
               (id >= kSmallDigits && id < kSmallDigits + 10) || id == kMinusSign) {
        range(kScoreDigits, 10);
        range(kSmallDigits, 10);
        group.push_back(kMinusSign);
    }
    std::erase(group, id);
    return group;
}

} // namespace

std::string HandText(const CardSet& hand) {
    static constexpr const char* kRanks[] = {"",  "",  "2",  "3", "4", "5", "6", "7",
                                             "8", "9", "10", "J", "Q", "K", "A"};
    static constexpr char kSuits[] = {'?', 'D', 'H', 'S', 'C'};
    std::string text;
    for (int i = 0; i < hand.GetCount(); ++i) {
        const Card& card = hand.GetAt(i);
        text += i > 0 ? " " : "";
        if (card.rank >= 2 && card.rank <= Rank::kAce && card.suit >= 0 && card.suit <= 4) {
            text += kRanks[card.rank];
            text += kSuits[card.suit];
        } else {
            text += "??";
        }
    }
    return text;
}

namespace {

// What a reference shows, in the user's words ("Hit button", "rank 6 (black)").
std::string ReferenceName(int id) {
    static constexpr const char* kRanks[] = {"2", "3",  "4", "5", "6", "7", "8",
                                             "9", "10", "J", "Q", "K", "A"};
    if (id >= kRedRanks && id < kRedRanks + 13) {
        return std::string("rank ") + kRanks[id - kRedRanks] + " (red)";
    }
    if (id >= kBlackRanks && id < kBlackRanks + 13) {
        return std::string("rank ") + kRanks[id - kBlackRanks] + " (black)";
    }
    if (id >= kScoreDigits && id < kScoreDigits + 10) {
        return "score digit " + std::to_string(id - kScoreDigits);
    }
    if (id >= kSmallDigits && id < kSmallDigits + 10) {
        return "small digit " + std::to_string(id - kSmallDigits);
    }
    static const std::map<int, const char*> kNames = {
        {kFaceDown, "face-down card"},
        {kHeart, "suit hearts"},
        {kDiamond, "suit diamonds"},
        {kSpade, "suit spades"},
        {kClub, "suit clubs"},
        {kHitFirst, "Hit button"},
        {kHitSecond, "Hit button (other look)"},
        {kStand, "Stand button"},
        {kAnchor, "anchor"},
        {kDoubleButton, "Double button"},
        {kSplitButton, "Split button"},
        {kDealFirst, "Deal button"},
        {kDealSecond, "Deal button (other look)"},
        {kChip25, "chip 25 selected"},
        {kChip50, "chip 50 selected"},
        {kChip100, "chip 100 selected"},
        {kChip250, "chip 250 selected"},
        {kAutoDealOn, "Auto Deal switched on"},
        {kInsuranceOffer, "insurance offer"},
        {kLetsPlay, "Let's Play button"},
        {kOkButton, "OK button"},
        {kScoreLine, "score panel"},
        {kSideBetScreen, "side-bet choice"},
        {kPlayingTable, "playing table"},
        {kMinusSign, "minus sign"},
    };
    const auto found = kNames.find(id);
    return found != kNames.end() ? found->second : "picture " + std::to_string(id);
}

} // namespace

KessalyReader::KessalyReader(const BitmapResources& resources) {
    // A reference that fails to load stays empty and so matches nothing.
    for (const int id : ReferenceIds()) {
        references_[id].LoadFromResource(id, resources);
    }
    // How far each reference lies from what else may show at its place: the felt, and the
    // alternatives that cover it whole, each compared 1:1.
    for (const auto& [id, reference] : references_) {
        const Bitmap own = reference.ToBitmap();
        if (own.IsEmpty()) {
            continue;
        }
        const ResampledReference measure(own, std::nullopt, 1.0);
        double nearest =
            measure.Distance(Bitmap(own.Width(), own.Height(), kFelt), 0, 0).value_or(255.0);
        for (const int other : AlternativesOf(id)) {
            const auto found = references_.find(other);
            if (found == references_.end()) {
                continue;
            }
            const Bitmap alternative = found->second.ToBitmap();
            if (alternative.Width() >= own.Width() && alternative.Height() >= own.Height()) {
                nearest = std::min(nearest, measure.Distance(alternative, 0, 0).value_or(255.0));
            }
        }
        separation_[id] = nearest;
    }
}

double KessalyReader::Separation(int id) const {
    const auto found = separation_.find(id);
    return found != separation_.end() ? found->second : 0.0;
}

std::shared_ptr<const KessalyReader::ResampledSet>
KessalyReader::ResampledAt(double scale, ResampleFilter model) const {
    const std::lock_guard guard(resampledMutex_);
    if (!resampled_ || resampled_->scale != scale || resampled_->model != model) {
        auto set = std::make_shared<ResampledSet>();
        set->scale = scale;
        set->model = model;
        for (const auto& [id, reference] : references_) {
            const std::optional<ColorRef> mask =
                (id >= kScoreDigits && id < kScoreDigits + 10) ||
                        (id >= kSmallDigits && id < kSmallDigits + 10) || id == kMinusSign
                    ? std::optional(kDigitMask)
                    : std::optional(ColorRef{0xFFFFFF});
            set->references[id] =
                std::make_unique<ResampledReference>(reference.ToBitmap(), mask, scale, model);
            if (model == ResampleFilter::Nearest) {
                set->filled[id] = std::make_unique<ResampledReference>(
                    reference.ToBitmap(), mask, scale, ResampleFilter::SharpBilinear);
            }
        }
        resampled_ = std::move(set);
    }
    return resampled_;
}

// One reading of one picture: the references compared with it, and the notes kept meanwhile.
class KessalyReader::Pass {
public:
    Pass(const KessalyReader& reader, const CExtBitmap& picture, bool noted)
        : reader_(reader), picture_(&picture), noted_(noted) {}
    // A pass by similarity over a resampled picture.
    Pass(const KessalyReader& reader, const Bitmap& picture, const Placement& placement,
         ResampleFilter model, bool noted)
        : reader_(reader), resampledPicture_(&picture), placement_(placement),
          resampled_(reader.ResampledAt(placement.scale, model)), noted_(noted) {
        out_.path = ReadingPath::Resampled;
    }

    // `screen` looks for the end panel outside the picture; null where it is not looked for.
    TableReading Read(GameScreen* screen) {
        out_.autoDealOn = Match(kAutoDealOn, 105, 326, 45);
        out_.insuranceOffer = Match(kInsuranceOffer, 366, 127, 28);
        // The table lies under the offer all the same, and is read there too.
        if (out_.insuranceOffer) {
            ReadCardsAndButtons();
        }
        if (Match(kLetsPlay, 234, 317, 28)) {
            out_.screen = GameScreenKind::LetsPlay;
        } else if (Match(kOkButton, 266, 285, 28)) {
            out_.screen = GameScreenKind::Ok;
        } else if (Match(kScoreLine, 122, 183, 75)) {
            out_.screen = GameScreenKind::ScorePanel;
            out_.score = PanelScore();
        } else if (Match(kScoreLine, 122, 202, 75)) {
            out_.screen = GameScreenKind::LowerScorePanel;
            out_.score = PanelScore();
        } else if (screen != nullptr && screen->FindEndPanel(PanelClick::No) == 'X') {
            out_.screen = GameScreenKind::EndPanel;
            out_.score = screen->ReadEndPanelTokens();
            // The panel lies over the game: what could not be told under it does not matter.
            out_.certain = true;
        } else if (Match(kSideBetScreen, 191, 35, 75)) {
            out_.screen = GameScreenKind::SideBet;
        } else if (Match(kPlayingTable, 63, 68, 28)) {
            out_.screen = GameScreenKind::Table;
            ReadTable();
        } else {
            out_.anchorShown = Match(kAnchor, 16, 60, 25);
        }
        return std::move(out_);
    }

private:
    // The window may move between finding the game and taking this picture. A picture whose
    // anchor is not at the game's origin shows the table shifted: its cards and buttons are not
    // read, as they would be misread.
    void ReadTable() {
        out_.anchorShown = Match(kAnchor, 16, 60, 25);
        if (!out_.anchorShown) {
            return;
        }
        if (!out_.tableRead) {
            ReadCardsAndButtons();
        }
        if (Match(kChip25, 251, 280, 45)) {
            out_.chipLevel = 2;
        } else if (Match(kChip50, 273, 238, 45)) {
            out_.chipLevel = 3;
        } else if (Match(kChip100, 300, 280, 45)) {
            out_.chipLevel = 4;
        } else if (Match(kChip250, 344, 275, 45)) {
            out_.chipLevel = 5;
        } else {
            out_.chipLevel = 1;
        }
    }

    void ReadCardsAndButtons() {
        out_.tableRead = true;
        scanning_ = true;
        ReadHand(kPlayerStrip, out_.player, out_.notes.player);
        ReadHand(kDealerStrip, out_.dealer, out_.notes.dealer);
        ReadHand(kAsideStrip, out_.aside, out_.notes.aside);
        scanning_ = false;
        OfferedButtons& buttons = out_.buttons;
        buttons.hit = Match(kHitFirst, 206, 340, 45) || Match(kHitSecond, 206, 341, 45);
        buttons.stand = Match(kStand, 300, 341, 45);
        buttons.deal = Match(kDealFirst, 357, 336, 45) || Match(kDealSecond, 309, 345, 45);
        buttons.doubleDown = Match(kDoubleButton, 104, 272, 45);
        buttons.split = Match(kSplitButton, 418, 272, 45);
    }

    // A score panel's tokens, on its upper line or, where that shows none, its lower one.
    int PanelScore() {
        scanning_ = true;
        int score = ReadNumber(400, 179);
        if (score == 0) {
            score = ReadNumber(400, 198);
        }
        scanning_ = false;
        return score;
    }

    bool Match(int id, int x, int y, double distance, ColorRef mask = 0xFFFFFF) {
        if (noted_ && !scanning_) {
            out_.notes.checks.push_back(CheckOf(id, x, y, distance, mask));
        }
        if (resampled_ != nullptr) {
            return Similar(id, x, y);
        }
        const auto found = reader_.references_.find(id);
        return found != reader_.references_.end() &&
               found->second.MatchAt(*picture_, x, y, mask, distance);
    }

    // The distances within which a reference counts as there and beyond which as absent: the
    // fixed bounds, widened for a reference that resampling moves far from itself, and narrowed
    // to shares of the distance from its nearest alternative. A reference whose bounds cross
    // cannot be told at this scale: every look at it is uncertain.
    static std::pair<double, double> Bounds(const ResampledReference& reference,
                                            double separation) {
        const double there = std::min(reference.ThereWithin(), kThereShare * separation);
        const double absent =
            std::min(std::max(kAbsentBeyond, there + kBand), kAbsentShare * separation);
        return {there, std::max(absent, there)};
    }

    // On a resampled picture: whether the reference lies at (x, y) of the game area. A place
    // that is neither clearly it nor clearly not makes the reading uncertain.
    bool Similar(int id, int x, int y) {
        const auto found = resampled_->references.find(id);
        const double separation = reader_.Separation(id);
        if (found == resampled_->references.end() || separation <= 0) {
            return false;
        }
        const auto [there, absent] = Bounds(*found->second, separation);
        const std::optional<double> distance = ResampledDistance(id, x, y, absent);
        if (!distance) {
            // Off the picture: the place was not seen.
            out_.certain = false;
            return false;
        }
        if (*distance <= there) {
            return true;
        }
        if (*distance < absent) {
            // Along a scan the columns beside a thing found come close to it too: they are
            // weighed once the scan knows what it found.
            if (scanning_) {
                doubts_.push_back(x);
            } else {
                out_.certain = false;
            }
        }
        return false;
    }

    // How far the reference drawn at (x, y) of the game area lies from the picture there, in
    // the nearer of its looks; nothing where it lies off the picture.
    std::optional<double>
    ResampledDistance(int id, int x, int y,
                      double limit = std::numeric_limits<double>::infinity()) const {
        const double atX = placement_.TargetX(x);
        const double atY = placement_.TargetY(y);
        std::optional<double> distance =
            resampled_->references.at(id)->Distance(*resampledPicture_, atX, atY, limit);
        if (const auto filled = resampled_->filled.find(id);
            filled != resampled_->filled.end() && distance && *distance > 0) {
            if (const auto other = filled->second->Distance(*resampledPicture_, atX, atY, limit)) {
                distance = std::min(*distance, *other);
            }
        }
        return distance;
    }

    ReferenceCheck CheckOf(int id, int x, int y, double distance, ColorRef mask = 0xFFFFFF) const {
        if (resampled_ != nullptr) {
            return ResampledCheckOf(id, x, y);
        }
        ReferenceCheck check{ReferenceName(id), id, {x, y}, {}, distance};
        const auto found = reader_.references_.find(id);
        if (found == reader_.references_.end()) {
            return check;
        }
        check.size = found->second.GetSize();
        const CExtBitmap::Distance measured =
            found->second.DistanceAt(*picture_, x, y, mask, distance);
        check.distance = measured.largest;
        check.differing = measured.differing;
        check.compared = measured.compared;
        check.matched = measured.compared > 0 && measured.differing == 0;
        return check;
    }

    // The same on a resampled picture: the distance measured, and as the tolerance the
    // distance within which the reference counts as there.
    ReferenceCheck ResampledCheckOf(int id, int x, int y) const {
        // The place as drawn in the captured picture, as the drawn size is.
        const Point drawn{static_cast<int>(std::floor(placement_.TargetX(x))),
                          static_cast<int>(std::floor(placement_.TargetY(y)))};
        ReferenceCheck check{ReferenceName(id), id, drawn, {}, 0};
        const auto found = resampled_->references.find(id);
        if (found == resampled_->references.end()) {
            return check;
        }
        const double within = Bounds(*found->second, reader_.Separation(id)).first;
        check.tolerance = within;
        check.size = found->second->DrawnSize();
        const std::optional<double> distance = ResampledDistance(id, x, y);
        // One distance over all its pixels: no pixel is counted, so none is said to differ.
        check.distance = distance.value_or(255.0);
        check.matched = distance && *distance <= within;
        return check;
    }

    void ReadHand(const CardStrip& strip, CardSet& hand, std::vector<CardFinding>& noted) {
        std::vector<int> columns;
        // A hand shows one card face down at most: where the picture is resampled, the back's
        // pattern blurs into a likeness of itself at every column across it.
        bool faceDown = false;
        for (int x = strip.from; x < strip.to;) {
            Card card;
            if (IdentifyCard(x, strip.row, !faceDown, card)) {
                faceDown = faceDown || card.rank == Rank::kFaceDown;
                hand.Add(card);
                columns.push_back(x);
                x += strip.skip;
            } else {
                ++x;
            }
        }
        SettleDoubts(columns, strip.skip);
        if (noted_) {
            NoteHand(strip.row, hand, columns, noted);
        }
    }

    // After a scan: a column that came close to a reference without matching it is part of a
    // thing found when it lies within `reach` of one; elsewhere it may be a thing missed.
    void SettleDoubts(const std::vector<int>& found, int reach) {
        for (const int x : doubts_) {
            const bool near = std::any_of(found.begin(), found.end(),
                                          [&](int at) { return std::abs(x - at) < reach; });
            if (!near) {
                out_.certain = false;
            }
        }
        doubts_.clear();
    }

    void NoteHand(int row, const CardSet& hand, const std::vector<int>& columns,
                  std::vector<CardFinding>& cards) const {
        cards.clear();
        const auto fewerDiffering = [](const ReferenceCheck& a, const ReferenceCheck& b) {
            return a.differing * std::max(b.compared, 1) < b.differing * std::max(a.compared, 1);
        };
        for (std::size_t i = 0; i < columns.size() && i < static_cast<std::size_t>(hand.GetCount());
             ++i) {
            const int x = columns[i];
            const Card& card = hand.GetAt(static_cast<int>(i));
            CardFinding noted;
            CardSet one;
            one.Add(card);
            noted.text = HandText(one);
            if (card.rank == Rank::kFaceDown) {
                noted.rank = CheckOf(kFaceDown, x, row, 45);
            } else {
                const int index = card.rank - 2;
                const ReferenceCheck red = CheckOf(kRedRanks + index, x, row, 115);
                const ReferenceCheck black = CheckOf(kBlackRanks + index, x, row, 115);
                noted.rank = red.matched ? red : black;
                // The suit as IdentifySuit looks for it: the first that matches, in its order.
                for (const int suit : {kHeart, kDiamond, kSpade, kClub}) {
                    const ReferenceCheck check = CheckOf(suit, x, row + 22, 160);
                    if (check.matched) {
                        noted.suit = check;
                        break;
                    }
                    if (!noted.suit || fewerDiffering(check, *noted.suit)) {
                        noted.suit = check;
                    }
                }
            }
            cards.push_back(noted);
        }
    }

    bool IdentifyCard(int x, int y, bool faceDownPossible, Card& card) {
        card.rank = Rank::kNone;
        for (int i = 0; i < 13; ++i) {
            if (Match(kRedRanks + i, x, y, 115) || Match(kBlackRanks + i, x, y, 115)) {
                IdentifySuit({x, y + 22}, card);
                card.rank = i + 2;
                if (card.suit == Suit::kUnknown) {
                    // Pixel for pixel, the suit that matches none is taken for clubs; a
                    // likeness that fits no suit is not guessed.
                    if (resampled_ != nullptr) {
                        out_.certain = false;
                    }
                    card.suit = Suit::kClubs;
                }
                return true;
            }
            // The face-down card comes right after the two, before any other rank.
            if (i == 0 && faceDownPossible && Match(kFaceDown, x, y, 45)) {
                card.rank = Rank::kFaceDown;
                return true;
            }
        }
        return false;
    }

    void IdentifySuit(Point at, Card& card) {
        const std::pair<int, int> suits[] = {{kHeart, Suit::kHearts},
                                             {kDiamond, Suit::kDiamonds},
                                             {kSpade, Suit::kSpades},
                                             {kClub, Suit::kClubs}};
        for (const auto& [id, suit] : suits) {
            if (Match(id, at.x, at.y, 160)) {
                card.suit = suit;
                return;
            }
        }
    }

    int ReadNumber(int x0, int y) {
        std::string text;
        bool started = false;
        std::vector<int> found;
        for (int x = x0; x < x0 + 50; ++x) {
            for (int d = 0; d < 10; ++d) {
                if (Match(kScoreDigits + d, x, y, 75, kDigitMask) ||
                    Match(kSmallDigits + d, x, y, 75, kDigitMask)) {
                    text += static_cast<char>('0' + d);
                    found.push_back(x);
                    x += 4;
                    started = true;
                    break;
                }
                if (!started && Match(kMinusSign, x, y, 75, kDigitMask)) {
                    text.insert(text.begin(), '-');
                    found.push_back(x);
                    x += 5;
                    started = true;
                    break;
                }
            }
        }
        SettleDoubts(found, 5);
        // Ten digits at most fit in 50 columns; a longer number than an int holds cannot occur.
        long long value = 0;
        for (const char c : text) {
            if (c != '-') {
                value = std::min(value * 10 + (c - '0'), 2147483647LL);
            }
        }
        return static_cast<int>(!text.empty() && text.front() == '-' ? -value : value);
    }

    const KessalyReader& reader_;
    // The exact pass's picture, or the resampled pass's with its placement and references.
    const CExtBitmap* picture_ = nullptr;
    const Bitmap* resampledPicture_ = nullptr;
    Placement placement_;
    std::shared_ptr<const ResampledSet> resampled_;
    const bool noted_;
    // Set while a scan compares references along a strip, whose thousands of comparisons the
    // notes sum up by the cards instead of listing.
    bool scanning_ = false;
    // The scan's columns that came close to a reference without matching it.
    std::vector<int> doubts_;
    TableReading out_;
};

TableReading KessalyReader::Read(const CExtBitmap& picture, GameScreen& screen, bool noted) const {
    return Pass(*this, picture, noted).Read(&screen);
}

TableReading KessalyReader::ReadResampled(const Bitmap& picture, const Placement& placement,
                                          ResampleFilter model, GameScreen* screen,
                                          bool noted) const {
    if (!(placement.scale >= kSmallestScale)) {
        // Smaller, a game pixel covers less than a screen pixel: strokes one pixel wide merge
        // with what lies beside them, and the filters draw in what lies around each thing.
        TableReading reading;
        reading.path = ReadingPath::Resampled;
        reading.certain = false;
        return reading;
    }
    return Pass(*this, picture, placement, model, noted).Read(screen);
}

} // namespace tabrovo
