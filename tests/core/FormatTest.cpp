/*
 * Pins the text Format builds from numbered placeholders and what FormatInto does when the buffer
 * is too small.
 */
#include <gtest/gtest.h>

#include "base/Format.h"

TEST(Format, PlaceholdersAndSpecs) {
    struct Case {
        std::string expected;
        std::string actual;
    };
    const Case cases[] = {
        {"PlayBlock_3_1_5", Format("PlayBlock_{0}_{1}_{2}", 3, 1, 5)},
        {"1,234,567", Format("{0:n0}", 1234567)},
        {"-1,000", Format("{0:n0}", -1000)},
        {"999", Format("{0:n0}", 999)},
        {"01:05:09", Format("{0:D2}:{1:D2}:{2:D2}", 1, 5, 9)},
        {"123", Format("{0:D2}", 123)},
        {"[DataManager] USERID a to b", Format("[DataManager] USERID {0} to {1}", "a", "b")},
        {"{0} literal", Format("{{0}} literal")},
        {"missing {3}", Format("missing {3}", 1)},
        {"1.5", Format("{0}", 1.5f)},
        {"2.50", Format("{0:F2}", 2.5)},
        {"1,234.50", Format("{0:n2}", 1234.5)},
    };
    for (const Case& c : cases) EXPECT_EQ(c.expected, c.actual);
}

TEST(Format, IntoFixedBufferTruncatesAndTerminates) {
    char buf[8];
    const size_t n = FormatInto(buf, "PlayBlock_{0}", {12});
    // The whole text, PlayBlock_12, has 12 characters. Eight bytes hold 7 of them and the
    // terminator, and the result counts the characters kept, not those wanted.
    EXPECT_EQ(7u, n);
    EXPECT_STREQ("PlayBlo", buf);
}
