#include "tq/tally_xml.h"

#include <cstdint>
#include <limits>
#include <string>
#include <string_view>

#include <gtest/gtest.h>

#include "tq/company.h"

namespace tq {
namespace {

using namespace std::string_literals;

TEST(XmlWriter, IndentsTwoBlanksPerDepthAndEndsEveryLine) {
    XmlWriter xml;
    xml.declaration();
    xml.open_element("A", {{"X", "1"}, {"Y", "a<b"}});
    xml.open_element("B");
    xml.leaf_element("C", "x & y");
    xml.leaf_element("D", "");
    xml.close_element("B");
    xml.close_element("A");
    EXPECT_EQ(xml.text(),
              "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
              "<A X=\"1\" Y=\"a&lt;b\">\n"
              "  <B>\n"
              "    <C>x &amp; y</C>\n"
              "    <D></D>\n"
              "  </B>\n"
              "</A>\n");
    EXPECT_EQ(xml.depth(), 0u);
}

TEST(XmlEscape, ReplacesMarkupAndDropsWhatXmlForbids) {
    const struct {
        std::string text;
        std::string escaped;
    } cases[] = {
        {"A & B <Trading>", "A &amp; B &lt;Trading&gt;"},
        {"\"quoted\" 'single'", "&quot;quoted&quot; &apos;single&apos;"},
        // Text that looks like an entity is text like any other.
        {"&lt;&amp;", "&amp;lt;&amp;amp;"},
        {"tab\tlf\ncr\r", "tab\tlf\ncr\r"},
        {"a\0b"s, "ab"},
        {"a\x01\x08\x0B\x0C\x0E\x1F"
         "b",
         "ab"},
        {"\x7F", "\x7F"},
        {"pay-out \x1B[0mreason", "pay-out [0mreason"},
        // U+FFFE and U+FFFF go; U+FFFD, U+FEFF and the rupee sign stay.
        {"x\xEF\xBF\xBEy\xEF\xBF\xBFz", "xyz"},
        {"\xEF\xBF\xBD\xEF\xBB\xBF\xE2\x82\xB9", "\xEF\xBF\xBD\xEF\xBB\xBF\xE2\x82\xB9"},
        {"", ""},
    };
    for (const auto& c : cases) EXPECT_EQ(xml_escape(c.text), c.escaped) << c.text;
}

TEST(NegatedMoneyText, FlipsTheSignOfEveryAmount) {
    constexpr auto kMin = std::numeric_limits<std::int64_t>::min();
    constexpr auto kMax = std::numeric_limits<std::int64_t>::max();
    const struct {
        std::int64_t paise;
        const char* text;
    } cases[] = {
        {0, "0.00"},
        {5, "-0.05"},
        {-987, "9.87"},
        {11800, "-118.00"},
        {-10000, "100.00"},
        {kMax, "-92233720368547758.07"},
        {kMin, "92233720368547758.08"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(negated_money_text(c.paise), c.text) << c.paise;
        if (c.paise != kMin) {
            EXPECT_EQ(negated_money_text(c.paise), book_money_text(-c.paise)) << c.paise;
        }
    }
}

}  // namespace
}  // namespace tq
