#include "strategy/Play.h"

#include <gtest/gtest.h>

namespace tabrovo {
namespace {

// Each play by its table letter, its stored name, its words and its label, and read back from
// the letter and the name where those exist.
TEST(PlayTest, EachPlayIsNamedOnceAndReadBack) {
    const struct {
        Play play;
        char letter;
        const char* name;
        const char* words;
        const char* label;
    } cases[] = {
        {Play::Hit, 'H', "hit", "hit", "Hit"},
        {Play::Stand, 'S', "stand", "stand", "Stand"},
        {Play::DoubleDown, 'D', "double", "double", "Double"},
        {Play::Split, 'P', "split", "split", "Split"},
        {Play::InsuranceTaken, '?', "insurance", "insurance taken", "Insure"},
        {Play::InsuranceDeclined, '?', "no-insurance", "insurance declined", "No insurance"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(PlayLetter(c.play), c.letter);
        EXPECT_EQ(PlayName(c.play), c.name);
        EXPECT_EQ(PlayWords(c.play), c.words);
        EXPECT_EQ(PlayLabel(c.play), c.label);
        EXPECT_EQ(PlayFromName(c.name), c.play);
        EXPECT_EQ(IsInsurance(c.play), c.letter == '?');
        if (c.letter != '?') {
            EXPECT_EQ(PlayFromLetter(c.letter), c.play);
        }
    }
    // The count tables' "play by the hard table" has a letter but is never stored.
    EXPECT_EQ(PlayFromLetter('X'), Play::FromHardTable);
    EXPECT_EQ(PlayFromName(PlayName(Play::FromHardTable)), std::nullopt);
    EXPECT_EQ(PlayFromLetter('I'), std::nullopt);
    EXPECT_EQ(PlayFromName("deal"), std::nullopt);
}

} // namespace
} // namespace tabrovo
