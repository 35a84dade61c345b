#include "base/Text.h"

#include <gtest/gtest.h>

namespace tabrovo {
namespace {

TEST(TextTest, LowersAsciiLettersOnly) {
    EXPECT_EQ(ToLowerAscii("Google-Chrome 2.0 WAITING"), "google-chrome 2.0 waiting");
    // Bytes of other scripts pass untouched, whatever the locale says of them.
    EXPECT_EQ(ToLowerAscii("\xC3\x89t\xC3\xA9 \xC3\x84"), "\xC3\x89t\xC3\xA9 \xC3\x84");
    EXPECT_EQ(ToLowerAscii(""), "");
}

} // namespace
} // namespace tabrovo
