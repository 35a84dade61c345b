#include "reader/KessalyReader.h"

#include "screen/GameScreen.h"

#include <algorithm>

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
}

// One reading of one picture: the references compared with it, and the notes kept meanwhile.
class KessalyReader::Pass {
public:
    Pass(const KessalyReader& reader, const CExtBitmap& picture, bool noted)
        : reader_(reader), picture_(picture), noted_(noted) {}

    TableReading Read(GameScreen& screen) {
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
        } else if (screen.FindEndPanel(PanelClick::No) == 'X') {
            out_.screen = GameScreenKind::EndPanel;
            out_.score = screen.ReadEndPanelTokens();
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
        const auto found = reader_.references_.find(id);
        return found != reader_.references_.end() &&
               found->second.MatchAt(picture_, x, y, mask, distance);
    }

    ReferenceCheck CheckOf(int id, int x, int y, double distance, ColorRef mask = 0xFFFFFF) const {
        ReferenceCheck check{ReferenceName(id), id, {x, y}, {}, distance};
        const auto found = reader_.references_.find(id);
        if (found == reader_.references_.end()) {
            return check;
        }
        check.size = found->second.GetSize();
        const CExtBitmap::Distance measured =
            found->second.DistanceAt(picture_, x, y, mask, distance);
        check.distance = measured.largest;
        check.differing = measured.differing;
        check.compared = measured.compared;
        check.matched = measured.compared > 0 && measured.differing == 0;
        return check;
    }

    void ReadHand(const CardStrip& strip, CardSet& hand, std::vector<CardFinding>& noted) {
        std::vector<int> columns;
        for (int x = strip.from; x < strip.to;) {
            Card card;
            if (IdentifyCard(x, strip.row, card)) {
                hand.Add(card);
                columns.push_back(x);
                x += strip.skip;
            } else {
                ++x;
            }
        }
        if (noted_) {
            NoteHand(strip.row, hand, columns, noted);
        }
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

    bool IdentifyCard(int x, int y, Card& card) {
        card.rank = Rank::kNone;
        for (int i = 0; i < 13; ++i) {
            if (Match(kRedRanks + i, x, y, 115) || Match(kBlackRanks + i, x, y, 115)) {
                IdentifySuit({x, y + 22}, card);
                card.rank = i + 2;
                if (card.suit == Suit::kUnknown) {
                    card.suit = Suit::kClubs;
                }
                return true;
            }
            // The face-down card comes right after the two, before any other rank.
            if (i == 0 && Match(kFaceDown, x, y, 45)) {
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
        for (int x = x0; x < x0 + 50; ++x) {
            for (int d = 0; d < 10; ++d) {
                if (Match(kScoreDigits + d, x, y, 75, kDigitMask) ||
                    Match(kSmallDigits + d, x, y, 75, kDigitMask)) {
                    text += static_cast<char>('0' + d);
                    x += 4;
                    started = true;
                    break;
                }
                if (!started && Match(kMinusSign, x, y, 75, kDigitMask)) {
                    text.insert(text.begin(), '-');
                    x += 5;
                    started = true;
                    break;
                }
            }
        }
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
    const CExtBitmap& picture_;
    const bool noted_;
    // Set while a scan compares references along a strip, whose thousands of comparisons the
    // notes sum up by the cards instead of listing.
    bool scanning_ = false;
    TableReading out_;
};

TableReading KessalyReader::Read(const CExtBitmap& picture, GameScreen& screen, bool noted) const {
    return Pass(*this, picture, noted).Read(screen);
}

} // namespace tabrovo
