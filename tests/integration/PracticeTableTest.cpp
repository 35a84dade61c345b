// The program's reference bitmaps against the practice table's scenes: every reference
// matches at its point where its element shows and nowhere else, and what the table shows
// reads back as the page logged it.

#include "ProgramBitmaps.h"
#include "image/Regions.h"
#include "platform/png/EmbeddedBitmapResources.h"
#include "platform/png/PngCodec.h"
#include "screen/CExtBitmap.h"
#include "screen/Templates.h"
#include "textrecog/TextRecog.h"

#include <algorithm>
#include <fstream>
#include <map>
#include <nlohmann/json.hpp>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include <gtest/gtest.h>

namespace tabrovo {
namespace {

using Json = nlohmann::json;

// The mask that Match passes to MatchAt by default; only ReadNumber's score digits and minus sign
// use kRedMask instead.
constexpr ColorRef kWhiteMask = 0xFFFFFF;
constexpr ColorRef kRedMask = 0x0000FF;
// The rank at index i has its black reference at 202 + i and its red reference at 215 + i; for
// example, "10" sits at index 8, so its references are 210 and 223.
const std::vector<std::string> kRanks = {"2", "3",  "4", "5", "6", "7", "8",
                                         "9", "10", "J", "Q", "K", "A"};
// Screens on which the table's buttons, chips and cards are read; on every other screen, each
// button mark must be absent.
const std::set<std::string> kTableScreens = {"betting", "autodeal", "playing", "insurance", "ok"};

// Built once on first call, then shared by Reference, the template lookups and the resource test.
const EmbeddedBitmapResources& Resources() {
    static const EmbeddedBitmapResources resources(ProgramBitmaps());
    return resources;
}

// Caches each reference by id so it is loaded at most once per test run. The entry is emplaced
// before loading, so later calls return it without reloading, whatever the load left in it.
const CExtBitmap& Reference(int id) {
    static std::map<int, CExtBitmap> loaded;
    auto found = loaded.find(id);
    if (found == loaded.end()) {
        found = loaded.emplace(id, CExtBitmap{}).first;
        found->second.LoadFromResource(id, Resources());
    }
    return found->second;
}

// page is the whole recorded screenshot, truth is the logged JSON, origin is the anchor's point on
// the page, and capture is the board's crop that every Match reads.
struct Scene {
    std::string name;
    Bitmap page;
    Json truth;
    Point origin;
    CExtBitmap capture;

    // x and y are in the capture's image space, not the page's.
    bool Match(int id, int x, int y, double distance, ColorRef mask = kWhiteMask) const {
        return Reference(id).MatchAt(capture, x, y, mask, distance);
    }
    // Linear search of the truth's "buttons" array for the exact string.
    bool Shows(const std::string& button) const {
        const auto& buttons = truth["buttons"];
        return std::find(buttons.begin(), buttons.end(), button) != buttons.end();
    }
    std::string Screen() const { return truth["screen"].get<std::string>(); }
};

// Fixtures are read from TABROVO_FIXTURE_DIR/practice-table/<name>.png and .json.
Scene LoadScene(const std::string& name) {
    const std::string base = std::string(TABROVO_FIXTURE_DIR) + "/practice-table/" + name;
    Scene scene;
    scene.name = name;
    // A PNG that fails to load leaves an empty Bitmap, which SetUp rejects.
    scene.page = LoadPngFile(base + ".png").value_or(Bitmap{});
    std::ifstream json(base + ".json");
    // nlohmann's parse throws on a missing or malformed JSON file, so the test fails before any
    // check runs.
    scene.truth = Json::parse(json);
    scene.origin = {scene.truth["origin"][0].get<int>(), scene.truth["origin"][1].get<int>()};
    // The board's capture: 510 x 380 from image point (0, 0) = origin - (22, 66).
    scene.capture.Attach(
        CropBitmap(scene.page, {scene.origin.x - 22, scene.origin.y - 66, scene.origin.x - 22 + 509,
                                scene.origin.y - 66 + 379}));
    return scene;
}

// A card at an image point, read as the board reads it: ranks two to ace, red then black,
// the face-down card right after the two; the suit 22 rows below, clubs when none matches.
std::optional<std::string> IdentifyCard(const Scene& scene, int x, int y) {
    // Each rank is tried in turn, red reference before black, at distance 115. For example, a red
    // queen (i = 10) matches 225 and returns "Q" plus its suit.
    for (int i = 0; i < 13; ++i) {
        if (scene.Match(215 + i, x, y, 115) || scene.Match(202 + i, x, y, 115)) {
            std::string suit = "C";
            // The suit references are tried hearts, diamonds, then spades, at distance 160;
            // reference 5503 is never tried here.
            if (scene.Match(5501, x, y + 22, 160)) {
                suit = "H";
            } else if (scene.Match(5500, x, y + 22, 160)) {
                suit = "D";
            } else if (scene.Match(5502, x, y + 22, 160)) {
                suit = "S";
            }
            return kRanks[static_cast<std::size_t>(i)] + suit;
        }
        if (i == 0 && scene.Match(5509, x, y, 45)) {
            return "??";
        }
    }
    return std::nullopt;
}

// Scans columns 200 to 299 of one row. After a card is found, x jumps 20 columns, past that card's
// own matches but short of the next card 24 columns on. For cards at 200 and 224: 200 matches, x
// becomes 220, columns 221 to 223 miss, and 224 matches.
std::vector<std::string> ScanHand(const Scene& scene, int row) {
    std::vector<std::string> cards;
    for (int x = 200; x < 300;) {
        if (const auto card = IdentifyCard(scene, x, row)) {
            cards.push_back(*card);
            x += 20;
        } else {
            ++x;
        }
    }
    return cards;
}

// The score as the board reads it: score digits, small digits and a leading minus sign,
// left to right over 50 columns.
int ReadNumber(const Scene& scene, int x0, int y) {
    std::string text;
    bool started = false;
    // After a digit, x advances 5 columns in all (4 here plus the loop's step); after the minus
    // sign it advances 6. Only the first matching digit at a column counts.
    for (int x = x0; x < x0 + 50; ++x) {
        for (int d = 0; d < 10; ++d) {
            if (scene.Match(2000 + d, x, y, 75, kRedMask) ||
                scene.Match(5208 + d, x, y, 75, kRedMask)) {
                text += static_cast<char>('0' + d);
                x += 4;
                started = true;
                break;
            }
            // The minus sign is only accepted before any digit, so a sign-like shape between
            // digits is ignored.
            if (!started && scene.Match(5109, x, y, 75, kRedMask)) {
                text.insert(text.begin(), '-');
                x += 5;
                started = true;
                break;
            }
        }
    }
    // No characters, or a lone minus, read as 0. For example, "-15" reads as -15.
    return text.empty() || text == "-" ? 0 : std::stoi(text);
}

class PracticeTableScene : public ::testing::TestWithParam<std::string> {
protected:
    // ASSERT in SetUp ends the test, so no test body runs on a scene without a page or capture.
    void SetUp() override {
        scene_ = LoadScene(GetParam());
        ASSERT_FALSE(scene_.page.IsEmpty());
        ASSERT_TRUE(scene_.capture.HasImage());
    }
    Scene scene_;
};

TEST_P(PracticeTableScene, AnchorOrEndPanelBarLiesAtTheOrigin) {
    const ScreenState screen{scene_.page, 0};
    Point found{-1, -1};
    // Every scene other than the end panel must show template 155 exactly at its logged origin,
    // and the end panel must not show it at all.
    const bool anchor = FindTemplate(scene_.page, LoadTemplateBitmap(155, Resources()), found, 25);
    if (scene_.Screen() != "endpanel") {
        ASSERT_TRUE(anchor);
        EXPECT_EQ(found, scene_.origin);
        return;
    }
    EXPECT_FALSE(anchor);
    // The site's panel: one of the two bars, centred on the origin, with the dark button
    // and the orange mark around it.
    const bool wide = scene_.truth["query"].get<std::string>().find("panel=b") != std::string::npos;
    EXPECT_EQ(FindTemplate(scene_.page, LoadTemplateBitmap(153, Resources()), found, 35), !wide);
    if (wide) {
        ASSERT_TRUE(FindTemplate(scene_.page, LoadTemplateBitmap(154, Resources()), found, 35));
    }
    EXPECT_EQ(found, scene_.origin);
    EXPECT_GE(CountColourInRegion(screen, 0x212121,
                                  {found.x + 35, found.y - 8, found.x + 140, found.y + 10}, 5),
              50);
    EXPECT_GE(CountColourInRegion(screen, 0x0096FF,
                                  {found.x + 20, found.y + 12, found.x + 30, found.y + 28}, 35),
              10);
}

TEST_P(PracticeTableScene, ScreenMarksShowOnlyOnTheirScreens) {
    const std::string screen = scene_.Screen();
    // Each mark is checked both ways: present on its own screen and absent on every other.
    // Reference 5146 at rows 183 and 202 tells score from score-low, the same 19-row gap that
    // ScoresReadAsLogged reads at 179 and 198.
    EXPECT_EQ(scene_.Match(5122, 234, 317, 28), screen == "letsplay");
    EXPECT_EQ(scene_.Match(5549, 266, 285, 28), screen == "ok");
    EXPECT_EQ(scene_.Match(5146, 122, 183, 75), screen == "score");
    EXPECT_EQ(scene_.Match(5146, 122, 202, 75), screen == "score-low");
    EXPECT_EQ(scene_.Match(5145, 191, 35, 75), screen == "sidebet");
    EXPECT_EQ(scene_.Match(5222, 63, 68, 28), kTableScreens.count(screen) == 1);
}

TEST_P(PracticeTableScene, TableReadsAsLogged) {
    const bool table = kTableScreens.count(scene_.Screen()) == 1;
    // Hit and deal each have two alternative references at nearby points, and either one counts.
    const bool hit = scene_.Match(5537, 206, 340, 45) || scene_.Match(5554, 206, 341, 45);
    const bool stand = scene_.Match(5538, 300, 341, 45);
    const bool deal = scene_.Match(5539, 357, 336, 45) || scene_.Match(5548, 309, 345, 45);
    EXPECT_EQ(hit, table && scene_.Shows("hit"));
    EXPECT_EQ(stand, table && scene_.Shows("stand"));
    EXPECT_EQ(deal, table && scene_.Shows("deal"));
    EXPECT_EQ(scene_.Match(5555, 104, 272, 45), table && scene_.Shows("double"));
    EXPECT_EQ(scene_.Match(5556, 418, 272, 45), table && scene_.Shows("split"));
    EXPECT_EQ(scene_.Match(5552, 105, 326, 45), table && scene_.truth["autodeal"].get<bool>());
    EXPECT_EQ(scene_.Match(5551, 366, 127, 28), table && scene_.truth["insurance"].get<bool>());
    // Off-table screens end here, once every button mark has been checked as absent.
    if (!table) {
        return;
    }
    // Defaults to level 1 when no chip mark matches; the first matching chip mark wins.
    int shownBetLevel = 1;
    if (scene_.Match(5534, 251, 280, 45)) {
        shownBetLevel = 2;
    } else if (scene_.Match(5540, 273, 238, 45)) {
        shownBetLevel = 3;
    } else if (scene_.Match(5541, 300, 280, 45)) {
        shownBetLevel = 4;
    } else if (scene_.Match(5542, 344, 275, 45)) {
        shownBetLevel = 5;
    }
    // at throws on a chip value not listed, which fails the test. For example, a logged chip of 50
    // expects level 3, that is, 5540 matched at (273, 238).
    const std::map<int, int> levels = {{10, 1}, {25, 2}, {50, 3}, {100, 4}, {250, 5}};
    EXPECT_EQ(shownBetLevel, levels.at(scene_.truth["chip"].get<int>()));
    EXPECT_EQ(ScanHand(scene_, 122), scene_.truth["player"].get<std::vector<std::string>>());
    EXPECT_EQ(ScanHand(scene_, 6), scene_.truth["dealer"].get<std::vector<std::string>>());
}

TEST_P(PracticeTableScene, EachCardMatchesOnlyItsOwnRankAndSuit) {
    // Logged cards lie 24 columns apart from column 200, so index 2 is checked at x = 248.
    for (const auto& [hand, row] : {std::pair{"player", 122}, std::pair{"dealer", 6}}) {
        const auto cards = scene_.truth[hand].get<std::vector<std::string>>();
        for (std::size_t index = 0; index < cards.size(); ++index) {
            const std::string& card = cards[index];
            const int x = 200 + 24 * static_cast<int>(index);
            SCOPED_TRACE(std::string(hand) + " " + card);
            EXPECT_EQ(scene_.Match(5509, x, row, 45), card == "??");
            const std::string rank = card == "??" ? "" : card.substr(0, card.size() - 1);
            const char suit = card.back();
            const bool red = suit == 'H' || suit == 'D';
            for (int i = 0; i < 13; ++i) {
                const bool same = kRanks[static_cast<std::size_t>(i)] == rank;
                EXPECT_EQ(scene_.Match(215 + i, x, row, 115), same && red) << "red " << i + 2;
                EXPECT_EQ(scene_.Match(202 + i, x, row, 115), same && !red) << "black " << i + 2;
            }
            // All four suit references are checked, including clubs (5503), which IdentifyCard
            // only infers.
            if (card != "??") {
                EXPECT_EQ(scene_.Match(5501, x, row + 22, 160), suit == 'H');
                EXPECT_EQ(scene_.Match(5500, x, row + 22, 160), suit == 'D');
                EXPECT_EQ(scene_.Match(5502, x, row + 22, 160), suit == 'S');
                EXPECT_EQ(scene_.Match(5503, x, row + 22, 160), suit == 'C');
            }
        }
    }
}

TEST_P(PracticeTableScene, ScoresReadAsLogged) {
    const std::string screen = scene_.Screen();
    if (screen == "score" || screen == "score-low") {
        int score = ReadNumber(scene_, 400, 179);
        // The lower row at 198 is tried only when the upper row reads 0, so a true score of 0
        // reads as 0 from both.
        if (score == 0) {
            score = ReadNumber(scene_, 400, 198);
        }
        EXPECT_EQ(score, scene_.truth["score"].get<int>());
    }
    if (screen == "endpanel") {
        const ScreenState screenState{scene_.page, 0};
        TextRecog recog(screenState);
        recog.SetSource(1, 2001);
        const Point o = scene_.origin;
        const std::string text = recog.ReadText({o.x - 176, o.y - 146, o.x - 107, o.y - 126},
                                                0xFFFFFF, 0x000000, 25, 1, TextRecog::Trim::On);
        EXPECT_EQ(ParseNumber(text), scene_.truth["tokens"].get<int>()) << text;
    }
}

// Each name must match a .png and .json pair under practice-table/.
std::vector<std::string> SceneNames() {
    return {"letsplay",
            "sidebet",
            "betting",
            "betting-25",
            "betting-50",
            "betting-100-hover",
            "betting-250",
            "playing",
            "playing-hover",
            "playing-pair",
            "playing-pair-poor",
            "playing-nine-poor",
            "playing-five",
            "hands-red",
            "hands-mixed",
            "hands-black",
            "insurance",
            "autodeal",
            "ok",
            "score",
            "score-low",
            "score-zero",
            "endpanel",
            "endpanel-b"};
}

// gtest parameter names allow only letters, digits and underscores, so "betting-25" becomes
// "betting_25".
INSTANTIATE_TEST_SUITE_P(Scenes, PracticeTableScene, ::testing::ValuesIn(SceneNames()),
                         [](const auto& paramInfo) {
                             std::string name = paramInfo.param;
                             std::replace(name.begin(), name.end(), '-', '_');
                             return name;
                         });

// Every id used above, plus further references, must load. The loops add all 26 rank references
// and the 20 score-digit references.
TEST(PracticeTableReferences, EveryReferenceAndPictureIsThere) {
    std::vector<int> ids = {153,  154,  155,  5537, 5554, 5538, 5555, 5556, 5539, 5548, 5534, 5540,
                            5541, 5542, 5552, 5551, 5122, 5549, 5146, 5145, 5222, 5109, 5509, 5500,
                            5501, 5502, 5503, 5553, 5550, 5207, 5176, 5094, 5123, 5093, 5103};
    for (int i = 0; i < 13; ++i) {
        ids.push_back(202 + i);
        ids.push_back(215 + i);
    }
    for (int d = 0; d < 10; ++d) {
        ids.push_back(2000 + d);
        ids.push_back(5208 + d);
    }
    for (const int id : ids) {
        EXPECT_TRUE(Resources().LoadBitmap(id)) << id;
    }
    // The pictures have their sizes.
    EXPECT_EQ(Resources().LoadBitmap(5553)->GetSize(), (Size{51, 32}));
    EXPECT_EQ(Resources().LoadBitmap(5103)->GetSize(), (Size{66, 23}));
    EXPECT_EQ(Resources().LoadBitmap(5509)->GetSize(), (Size{8, 13}));
}

} // namespace
} // namespace tabrovo
