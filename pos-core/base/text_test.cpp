/*
 * Tries the shared text helpers at their edges: Unicode blanks, malformed bytes, letters outside
 * ASCII and the ends of the 64-bit range.
 */
#include "base/text.h"

#include <cstdint>
#include <limits>

#include <gtest/gtest.h>

namespace zpos {
namespace {

TEST(Text, TrimRemovesUnicodeWhiteSpace) {
    const struct {
        const char* in;
        const char* out;
    } cases[] = {
        {"  abc  ", "abc"},
        {"\u00A0abc\u00A0", "abc"},
        {"\u3000名前\u3000", "名前"},
        {"\t\r\n x y \u2003", "x y"},
        {"\u200Babc", "\u200Babc"},  // zero-width space is not white space
        {"\u00A0\u3000 ", ""},
        {"", ""},
        {"\xC2", "\xC2"},                                    // a broken sequence is kept, not eaten
        {"\xC0\xA0x\xE0\x80\xA0", "\xC0\xA0x\xE0\x80\xA0"},  // overlong blanks are no white space
        {"\xF8\x80\x80\x80\xA0x", "\xF8\x80\x80\x80\xA0x"},
    };
    for (const auto& c : cases) EXPECT_EQ(trim(c.in), c.out) << c.in;
}

TEST(Text, AsciiCaseFoldingLeavesOtherBytes) {
    EXPECT_EQ(ascii_upper("27aapfu0939f1zv"), "27AAPFU0939F1ZV");
    EXPECT_EQ(ascii_lower("ÄBc"), "Äbc");
    EXPECT_TRUE(ascii_iequals("In", "iN"));
    EXPECT_FALSE(ascii_iequals("IN", "IND"));
    // In UTF-8 these two letters differ only by 0x20 in their second byte, the same gap as between
    // ASCII cases, so folding bytes without checking for A to Z would wrongly match them.
    EXPECT_FALSE(ascii_iequals("é", "É"));
}

TEST(Text, QuantityTextIsShortestDecimal) {
    const struct {
        std::int64_t in;
        const char* out;
    } cases[] = {
        {1250, "1.25"},
        {-7, "-0.007"},
        {2000, "2"},
        {0, "0"},
        {1, "0.001"},
        {-1500, "-1.5"},
        {std::numeric_limits<std::int64_t>::min(), "-9223372036854775.808"},
        {std::numeric_limits<std::int64_t>::max(), "9223372036854775.807"},
    };
    // -7 has a whole part of 0 and must still show its sign; the minimum has no positive 64-bit
    // counterpart to format.
    for (const auto& c : cases) EXPECT_EQ(qty_text(c.in), c.out) << c.in;
}

TEST(Text, ValidUtf8) {
    EXPECT_TRUE(valid_utf8("abc ₹ 名"));
    EXPECT_FALSE(valid_utf8("\xC0\x80"));      // overlong
    EXPECT_FALSE(valid_utf8("\xED\xA0\x80"));  // surrogate
    // These are the first two of the three bytes of the ₹ accepted above.
    EXPECT_FALSE(valid_utf8("\xE2\x82"));      // cut short
}

}  // namespace
}  // namespace zpos
