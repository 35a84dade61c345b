/*
 * Checks the ticker text code: ParseTickerFile reads five-line records into TickerItem values and
 * reads the two date lines as ParseTickerDate does. ComposeText joins the items that are due at a
 * given time and tick. ScrollText cuts one frame of a long line and advances a scroll position
 * that the caller keeps between calls.
 */
#include "ticker/TickerText.h"

#include <gtest/gtest.h>

namespace tabrovo {
namespace {

// Seconds since the epoch for a local time, with daylight saving taken as off; mktime carries
// out-of-range fields over, so month 13 becomes the next year's January.
std::time_t Local(int year, int month, int day, int hour, int minute) {
    std::tm broken{};
    broken.tm_year = year - 1900;
    broken.tm_mon = month - 1;
    broken.tm_mday = day;
    broken.tm_hour = hour;
    broken.tm_min = minute;
    broken.tm_isdst = 0;
    return std::mktime(&broken);
}

// Start, end, duration, tag and text, one line each; 6:00 PM is 18:00.
const std::string kRecord = "12/24/2019 6:00 PM\n12/26/2019 11:59 PM\n3600\nALL\nHappy holidays\n";

TEST(TickerTextTest, ReadsFiveLineRecordsWhateverTheLineBreaks) {
    std::vector<TickerItem> items;
    ASSERT_TRUE(ParseTickerFile(kRecord, items));
    ASSERT_EQ(items.size(), 1u);
    EXPECT_EQ(items[0].start, Local(2019, 12, 24, 18, 0));
    EXPECT_EQ(items[0].end, Local(2019, 12, 26, 23, 59));
    EXPECT_EQ(items[0].duration, 3600);
    EXPECT_EQ(items[0].tag, "ALL");
    EXPECT_EQ(items[0].text, "Happy holidays");
    EXPECT_TRUE(items[0].valid);

    // Without the last line feed, with CR LF, with blank lines anywhere: the same record.
    for (const std::string& text :
         {kRecord.substr(0, kRecord.size() - 1),
          std::string("12/24/2019 6:00 PM\r\n12/26/2019 11:59 PM\r\n3600\r\nALL\r\nHappy holidays"),
          std::string("\n\n12/24/2019 6:00 PM\n\n\n12/26/2019 11:59 PM\r\n\r\n3600\nALL\n\nHappy "
                      "holidays\n\n")}) {
        // Each variant gives exactly one record, so blank lines are skipped rather than counted,
        // and the CR of a CR LF never reaches the text.
        std::vector<TickerItem> same;
        ASSERT_TRUE(ParseTickerFile(text, same));
        ASSERT_EQ(same.size(), 1u);
        EXPECT_EQ(same[0].start, items[0].start);
        EXPECT_EQ(same[0].text, "Happy holidays");
    }

    // A trailing group of fewer than five lines is ignored; the text ends at a NUL byte.
    ASSERT_TRUE(ParseTickerFile(kRecord + "1/1/2020 1:00\n1/2/2020 1:00\n5\n", items));
    EXPECT_EQ(items.size(), 1u);
    // The record after the NUL is not read. A count of 1 rather than 2, and an empty vector for
    // the empty file, also show that each call replaces the vector's contents.
    ASSERT_TRUE(ParseTickerFile(kRecord + std::string("\0", 1) + kRecord, items));
    EXPECT_EQ(items.size(), 1u);
    ASSERT_TRUE(ParseTickerFile("", items));
    EXPECT_TRUE(items.empty());
}

// A date line is month/day/year, then a blank or a dash with optional blanks, then hour:minute and
// an optional AM or PM; 12 PM is noon and 12 AM midnight.
TEST(TickerTextTest, DateLines) {
    struct Case {
        const char* line;
        std::time_t expected;
    };
    for (const Case c : {
             Case{"12/24/2019 6:00 PM", Local(2019, 12, 24, 18, 0)},
             Case{"12/24/2019 6:00 AM", Local(2019, 12, 24, 6, 0)},
             Case{"12/24/2019 6:00", Local(2019, 12, 24, 6, 0)},
             Case{"1/5/2020-9:30", Local(2020, 1, 5, 9, 30)},
             Case{"1/5/2020 - 9:30 PM", Local(2020, 1, 5, 21, 30)},
             // Noon and midnight as a clock reads them.
             Case{"3/1/2021 12:15 PM", Local(2021, 3, 1, 12, 15)},
             Case{"3/1/2021 12:15 AM", Local(2021, 3, 1, 0, 15)},
         }) {
        SCOPED_TRACE(c.line);
        std::time_t at = 0;
        bool valid = false;
        ASSERT_TRUE(ParseTickerDate(c.line, at, valid));
        EXPECT_TRUE(valid);
        EXPECT_EQ(at, c.expected);
    }
    std::time_t at = 0;
    bool valid = true;
    // With no time part the call returns false, which is the failure that stops ParseTickerFile in
    // the next test.
    EXPECT_FALSE(ParseTickerDate("12/24/2019", at, valid));
    // Unreadable numbers still return true but clear valid, and ComposeText leaves out an item
    // marked invalid.
    ASSERT_TRUE(ParseTickerDate("xx/yy/zz 6:00", at, valid));
    EXPECT_FALSE(valid) << "unreadable numbers make the item never due";
    // Numbers beyond any calendar, even with PM added to them, make it never due as well.
    for (const char* line :
         {"1/1/2020 99999999999:00 PM", "1/1/-99999999999 1:00", "99999999999/1/2020 1:00"}) {
        valid = true;
        ASSERT_TRUE(ParseTickerDate(line, at, valid));
        EXPECT_FALSE(valid) << line;
    }
    // A 13th month is the next year's first.
    ASSERT_TRUE(ParseTickerDate("13/1/2020 1:00", at, valid));
    EXPECT_TRUE(valid);
    EXPECT_EQ(at, Local(2021, 1, 1, 1, 0));
}

// The second record's end line has no time, so parsing stops there and returns false: the first
// record is kept, and the third, though well formed, is never read.
TEST(TickerTextTest, ABadDateLineKeepsTheRecordsBeforeIt) {
    const std::string text = kRecord + "1/1/2020 1:00\n1/1/2020\n5\nALL\nlost\n" + kRecord;
    std::vector<TickerItem> items;
    EXPECT_FALSE(ParseTickerFile(text, items));
    ASSERT_EQ(items.size(), 1u);
    EXPECT_EQ(items[0].text, "Happy holidays");
}

// The duration is read like atoi: leading blanks and a sign are taken, trailing text is dropped,
// and no digits give 0. An overflowing number is expected to clamp to 2147483647.
TEST(TickerTextTest, DurationReadsLikeAtoi) {
    for (const auto& [line, expected] : std::vector<std::pair<std::string, int>>{
             {"  42", 42}, {"-7", -7}, {"+8x", 8}, {"abc", 0}, {"99999999999999", 2147483647}}) {
        std::vector<TickerItem> items;
        ASSERT_TRUE(ParseTickerFile("1/1/2020 1:00\n1/2/2020 1:00\n" + line + "\nALL\nt\n", items));
        ASSERT_EQ(items.size(), 1u);
        EXPECT_EQ(items[0].duration, expected) << line;
    }
}

// An item is used only when all of these hold: its tag equals an accepted tag exactly, with no
// case folding or trimming; now lies between start and end, both ends included (item C); valid is
// set; and the tick is below its duration. The parts are joined by " ... " in item order.
TEST(TickerTextTest, ComposesTheDueItemsOfAcceptedTags) {
    const std::vector<std::string> tags = {"ALL", "KESSALY", "CARD", "LUMORA"};
    const std::time_t now = Local(2020, 6, 15, 12, 0);
    const auto item = [](std::time_t start, std::time_t end, int duration, std::string tag,
                         std::string text) {
        TickerItem i;
        i.start = start;
        i.end = end;
        i.duration = duration;
        i.tag = std::move(tag);
        i.text = std::move(text);
        return i;
    };
    const std::time_t day = 24 * 3600;
    std::vector<TickerItem> items = {
        item(now - day, now + day, 10, "ALL", "A"),
        item(now - day, now + day, 2, "KESSALY", "B"),
        item(now + 60, now + day, 10, "ALL", "not yet"),
        item(now - day, now - 60, 10, "ALL", "over"),
        item(now - day, now + day, 10, "all", "lower case tag"),
        item(now - day, now + day, 10, "ALL ", "tag with a blank"),
        item(now - day, now + day, 10, "OTHER", "unknown tag"),
        item(now, now, 10, "CARD", "C"),
    };
    items.push_back(items[0]);
    items.back().valid = false;
    std::string text;
    ComposeText(items, 0, tags, now, text);
    EXPECT_EQ(text, "A ... B ... C");
    // B's two ticks run out.
    text.clear();
    // At tick 2, B with duration 2 drops out while the items lasting 10 stay.
    ComposeText(items, 2, tags, now, text);
    EXPECT_EQ(text, "A ... C");
    // Appends to what is there.
    text = "X";
    ComposeText({items[0]}, 0, tags, now, text);
    EXPECT_EQ(text, "X ... A");
}

TEST(TickerTextTest, ScrollsALineThatDoesNotFit) {
    std::size_t scroll = 0;
    EXPECT_EQ(ScrollText("short", 5, scroll), "short");
    EXPECT_EQ(ScrollText("short", 9, scroll), "short");
    EXPECT_EQ(scroll, 0u);

    const std::string line = "abcdefgh";
    std::vector<std::string> frames;
    // Each call starts at the position and moves it on by one. Once fewer characters than the
    // width remain, " ... " and the whole line follow: frame 5 (three left, width 4) gets them,
    // frame 4 (exactly four left) does not.
    for (int i = 0; i < 9; ++i) {
        frames.push_back(ScrollText(line, 4, scroll));
    }
    EXPECT_EQ(frames[0], "abcdefgh");
    EXPECT_EQ(frames[4], "efgh");
    EXPECT_EQ(frames[5], "fgh ... abcdefgh");
    EXPECT_EQ(frames[7], "h ... abcdefgh");
    EXPECT_EQ(frames[8], "abcdefgh") << "back to the start after the last character";

    // A line that became shorter than the position starts again.
    scroll = 20;
    EXPECT_EQ(ScrollText(line, 4, scroll), "abcdefgh");
    EXPECT_EQ(scroll, 1u);
}

TEST(TickerTextTest, HostileFilesStayBounded) {
    // Binary bytes and ten thousand records: parsed, no crash.
    std::string binary;
    for (int i = 1; i < 256; ++i) {
        binary += static_cast<char>(i);
    }
    std::vector<TickerItem> items;
    ParseTickerFile(binary + binary, items);
    std::string many;
    for (int i = 0; i < 10000; ++i) {
        many += "1/1/2020 1:00\n1/1/2030 1:00\n100\nALL\nitem " + std::to_string(i) + "\n";
    }
    ASSERT_TRUE(ParseTickerFile(many, items));
    EXPECT_EQ(items.size(), 10000u);
    std::string text;
    // In 2025 every record lies between its 2020 start and 2030 end, and tick 0 is below the
    // duration of 100, so all items are composed in order.
    ComposeText(items, 0, {"ALL"}, Local(2025, 1, 1, 0, 0), text);
    EXPECT_EQ(text.substr(0, 15), "item 0 ... item");
}

} // namespace
} // namespace tabrovo
