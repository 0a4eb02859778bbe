/*
 * Pins down the GSTIN test, the country and state tables and their JSON forms by fixed expected
 * results. The GSTIN tests go from hand-picked good and bad numbers to every one-character change
 * of a good one. The table tests compare the row order and some whole rows with literals, then
 * walk the rows for rules that must hold in each, so a new country has to be entered here as well
 * as in the table. No test leaves anything behind for another.
 */
#include "shop/country.h"

#include <algorithm>
#include <string>
#include <vector>

#include <fmt/format.h>

#include <gtest/gtest.h>

#include "base/record.h"

namespace zpos {
namespace {

TEST(Gstin, AcceptsValidNumbersTrimmedAndInAnyCase) {
    const char* cases[] = {
        "27AAPFU0939F1ZV",
        "29AABCU9603R1ZJ",
        "07AAACI1681G1ZR",
        "33AAACR4849R1ZS",
        "06BZAHM6385P6Z0",  // a digit as the check character
        "27aapfu0939f1zv",
        "27AaPfU0939f1Zv",
        "  27AAPFU0939F1ZV  ",
        "\t27aapfu0939f1zv\n",
        "\u00A027AAPFU0939F1ZV\u3000",  // non-ASCII white space is trimmed too
    };
    // EXPECT goes on after a failure and prints the text, so one run names each number that was
    // wrongly refused.
    for (const char* c : cases) EXPECT_TRUE(gstin_valid(c)) << c;
}

TEST(Gstin, RefusesWhatIsNotAValidGstin) {
    // The non-ASCII rows show that length is counted in bytes: a two-byte letter in place of two
    // characters still makes 15, so it is the character test that must refuse them. The row of
    // blanks is trimmed to nothing and refused like the empty one.
    const char* cases[] = {
        "27AAPFU0939F1ZW",        // wrong check character
        "27AAPFU0939F1Z",         // 14 characters
        "27AAPFU0939F1ZVV",       // 16 characters
        "227AAPFU0939F1ZV",       // 16 characters
        "27-APFU0939F1ZV",        // hyphen
        "27AAPFU 939F1ZV",        // blank inside
        "27\xC3\x84PFU0939F1ZV",  // non-ASCII letter, 15 bytes
        "27AAPFU0939F1\xC3\x84",  // the same at the end
        "",
        "               ",
    };
    for (const char* c : cases) EXPECT_FALSE(gstin_valid(c)) << c;
}

TEST(Gstin, AnyOneChangedCharacterIsCaught) {
    const std::string alphabet = "0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZ";
    const std::string good = "27AAPFU0939F1ZV";
    // Without this the loops below would prove nothing, as a refused starting number would make
    // each change look caught.
    ASSERT_TRUE(gstin_valid(good));
    // 15 positions with 35 other characters each give 525 changed numbers. All keep the right
    // length and alphabet, so only the check character can refuse them. The last position changes
    // the check character itself.
    for (std::size_t pos = 0; pos < good.size(); ++pos) {
        for (char c : alphabet) {
            if (c == good[pos]) continue;
            std::string changed = good;
            changed[pos] = c;
            EXPECT_FALSE(gstin_valid(changed)) << changed;
        }
    }
}

TEST(Gstin, StateCodeIsTheFirstTwoCharacters) {
    EXPECT_EQ(gstin_state_code("27AAPFU0939F1ZV"), "27");
    // The leading zero must survive, so the code stays text.
    EXPECT_EQ(gstin_state_code("07AAACI1681G1ZR"), "07");
}

TEST(CountryProfiles, LookupIgnoresCaseButNotLengthOrBlanks) {
    const struct {
        const char* code;
        const char* found;
    } cases[] = {
        {"IN", "IN"}, {"in", "IN"},  {"In", "IN"},  {"iN", "IN"},        {"gb", "GB"}, {"Za", "ZA"},
        {"ke", "KE"}, {" IN", "XX"}, {"IN ", "XX"}, {"IND", "XX"},       {"I", "XX"},  {"FR", "XX"},
        {"", "XX"},   {"xx", "XX"},  {"XX", "XX"},  {"\xC4\xB0N", "XX"},  // dotted capital I is not ASCII
    };
    // The quotes in the message make leading and trailing blanks visible.
    for (const auto& c : cases) EXPECT_EQ(find_country(c.code).country, c.found) << '"' << c.code << '"';
    // The answer is the table's own row, not a copy.
    EXPECT_EQ(&find_country("in"), &country_profiles().front());
    // Comparing addresses also ties the fallback to the last row, so a country appended after "XX"
    // fails here.
    EXPECT_EQ(&find_country("FR"), &country_profiles().back());
}

TEST(CountryProfiles, TableRowsInOrder) {
    std::vector<std::string> codes;
    for (const auto& p : country_profiles()) codes.push_back(p.country);
    EXPECT_EQ(codes, (std::vector<std::string>{"IN", "AE", "SA", "OM", "GB", "US", "CA", "AU", "NZ", "SG", "MY", "NP",
                                               "LK", "BD", "KE", "ZA", "XX"}));

    // The values follow the struct's field order, so a field added in the middle shifts the ones
    // after it. Rates are basis points: 25 is 0.25 % and 1800 is 18 %.
    const CountryProfile india{
        "IN", "India",  "GST",  true, true, "INR", "₹", 4, {0, 25, 300, 500, 1200, 1800, 2800, 4000},
        1800, "indian", "GSTIN"};
    const CountryProfile britain{"GB", "United Kingdom", "VAT", false,     true,        "GBP", "£",
                                 4,    {0, 500, 2000},   2000,  "western", "VAT number"};
    const CountryProfile usa{"US", "United States", "Sales tax",       false, false, "USD", "$", 1, {0, 600, 725, 825},
                             0,    "western",       "Sales tax permit"};
    const CountryProfile nepal{"NP",  "Nepal", "VAT",     false, false,    "NPR",
                               "Rs ", 7,       {0, 1300}, 1300,  "indian", "PAN/VAT"};
    const CountryProfile other{"XX", "Other country", "Tax",       false, true, "USD", "", 1, {0},
                               0,    "western",       "Tax number"};
    EXPECT_EQ(find_country("IN"), india);
    EXPECT_EQ(find_country("GB"), britain);
    EXPECT_EQ(find_country("US"), usa);
    EXPECT_EQ(find_country("NP"), nepal);
    // An unknown code must give the whole fallback row, not just its code.
    EXPECT_EQ(find_country("zz"), other);
    EXPECT_EQ(find_country("AE").symbol, "AED ");
    EXPECT_EQ(find_country("AU").fy_start_month, 7u);
    EXPECT_EQ(find_country("ZA").fy_start_month, 3u);
    EXPECT_EQ(find_country("BD").grouping, "indian");
    EXPECT_EQ(find_country("CA").tax_id_label, "GST/HST number");
}

TEST(CountryProfiles, EveryRowIsWellFormed) {
    for (const auto& p : country_profiles()) {
        SCOPED_TRACE(p.country);
        EXPECT_EQ(p.country.size(), 2u);
        EXPECT_EQ(p.currency.size(), 3u);
        // Compares two booleans, so it fails both for an India without the GST rules and for
        // another country with them.
        EXPECT_EQ(p.india_gst, p.country == "IN");
        EXPECT_TRUE(p.grouping == "indian" || p.grouping == "western");
        EXPECT_GE(p.fy_start_month, 1u);
        EXPECT_LE(p.fy_start_month, 12u);
        // Stops the test on an empty list, because front() on an empty vector is undefined.
        ASSERT_FALSE(p.rates.empty());
        EXPECT_EQ(p.rates.front(), 0);
        EXPECT_TRUE(std::is_sorted(p.rates.begin(), p.rates.end()));
        // The default has to be one of the offered rates, as 2000 is in Britain's 0, 500, 2000.
        EXPECT_NE(std::find(p.rates.begin(), p.rates.end(), p.default_rate), p.rates.end());
    }
}

TEST(GstStates, ListShape) {
    const auto states = gst_states();
    ASSERT_EQ(states.size(), 37u);
    std::vector<std::string> expected;
    // 38 codes less the two gaps make 36, and "97" brings the list to 37.
    for (int code = 1; code <= 38; ++code) {
        if (code != 25 && code != 28) expected.push_back(fmt::format("{:02}", code));
    }
    expected.push_back("97");
    std::vector<std::string> codes;
    for (const auto& s : states) codes.push_back(s.code);
    EXPECT_EQ(codes, expected);
    EXPECT_EQ(states.front(), (GstState{"01", "Jammu and Kashmir"}));
    // Index and code drift apart at the gaps: "01" to "24" fill indexes 0 to 23, so "26" sits at
    // 24, and after the gap at "28" the code "38" sits at 35.
    EXPECT_EQ(states[24], (GstState{"26", "Dadra and Nagar Haveli and Daman and Diu"}));
    EXPECT_EQ(states[25], (GstState{"27", "Maharashtra"}));
    EXPECT_EQ(states[35], (GstState{"38", "Ladakh"}));
    EXPECT_EQ(states.back(), (GstState{"97", "Other Territory"}));
}

TEST(CountryRecords, WrittenForThePage) {
    EXPECT_EQ(rec::to_reply(GstState{"27", "Maharashtra"}).dump(), R"(["27","Maharashtra"])");
    // Compared as text, so the order of the fields counts as well as their names and values.
    EXPECT_EQ(rec::dump_compact(rec::to_ordered(find_country("OM"))),
              R"({"country":"OM","country_name":"Oman","tax_name":"VAT","india_gst":false,)"
              R"("prices_include_tax":true,"currency":"OMR","symbol":"OMR ","fy_start_month":1,)"
              R"("rates":[0,500],"default_rate":500,"grouping":"western","tax_id_label":"VATIN"})");
    EXPECT_EQ(rec::to_reply(find_country("XX")).begin().key(), "country");
    // One key for each described field; a field added to the profile's description changes this
    // count.
    EXPECT_EQ(rec::to_reply(find_country("XX")).size(), 12u);
}

}  // namespace
}  // namespace zpos
