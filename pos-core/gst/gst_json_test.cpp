/*
 * Checks the value forms of the GST documents through tables of inputs and expected texts, without
 * a shop or a database. Numbers are compared as the JSON writer prints them, since that text is
 * what ends up in the document. The last two tests cover the writer itself, once with a tree it
 * accepts and once with one it refuses.
 */
#include "gst/gst_json.h"

#include <cstdint>
#include <limits>

#include <gtest/gtest.h>

#include "base/record.h"

namespace zpos {
namespace {

using rec::Json;

// A double as the documents write it.
std::string written(double value) { return Json(value).dump(); }

// Comparing text also catches what comparing doubles would miss: a whole value must keep its ".0",
// and 10000001 paise must print as 100000.01 with no stray digits.
TEST(GstNumbers, MoneyRatesAndQuantitiesAsThePortalsWriteThem) {
    const struct {
        double value;
        const char* text;
    } cases[] = {
        {paise_to_json_rounded(0), "0.0"},
        {paise_to_json_rounded(100), "1.0"},
        {paise_to_json_rounded(5), "0.05"},
        {paise_to_json_rounded(67890), "678.9"},
        {paise_to_json_rounded(-250), "-2.5"},
        {paise_to_json_rounded(10000001), "100000.01"},
        {paise_to_json_rounded(-1), "-0.01"},
        {paise_to_json(1800), "18.0"},
        {paise_to_json(250), "2.5"},
        {paise_to_json(25), "0.25"},
        {paise_to_json(0), "0.0"},
        {qty_to_json(1500), "1.5"},
        {qty_to_json(2000), "2.0"},
        {qty_to_json(250), "0.25"},
        {qty_to_json(-1), "-0.001"},
    };
    // The streamed text names the failing case, as the cases share one assertion.
    for (const auto& c : cases) EXPECT_EQ(written(c.value), c.text) << c.text;
}

TEST(GstDates, DayFirstAndADamagedDateAsItIs) {
    const struct {
        const char* date;
        const char* gst;
        const char* einvoice;
    } cases[] = {
        {"2024-07-05", "05-07-2024", "05/07/2024"},
        {"2025-12-31", "31-12-2025", "31/12/2025"},
        {"", "", ""},
        {"2024-7-5", "2024-7-5", "2024-7-5"},
        {"2024-07-05 10:00", "2024-07-05 10:00", "2024-07-05 10:00"},
        // Ten bytes that are not ten characters are never cut mid-character.
        {"2024-07-\xC3\xA9", "2024-07-\xC3\xA9", "2024-07-\xC3\xA9"},
    };
    // Each date goes through both functions, so a damaged one must come back unchanged whichever
    // separator is used.
    for (const auto& c : cases) {
        EXPECT_EQ(gst_date(c.date), c.gst) << c.date;
        EXPECT_EQ(einvoice_date(c.date), c.einvoice) << c.date;
    }
}

// The match is on the whole text: "grams" is OTH although "gram" is listed, and "k" does not match
// "kg".
TEST(GstUnits, UnitTextsTrimmedAndFoldedToTheirCode) {
    const struct {
        const char* unit;
        const char* code;
    } cases[] = {
        {" Kgs ", "KGS"},
        {"KGS", "KGS"},
        {"k", "OTH"},
        {"grams", "OTH"},
        {"kilo", "OTH"},
        {"each", "OTH"},
        {"", "OTH"},
        {"pcs", "NOS"},
        {"Nos", "NOS"},
        {"PIECES", "NOS"},
        {"g", "GMS"},
        {"l", "LTR"},
        {"m", "MTR"},
        {"ml", "MLT"},
        {"Litre", "LTR"},
        {"meter", "MTR"},
        {"box", "BOX"},
        {"pkt", "PAC"},
        {"dozen", "DOZ"},
        {"sets", "SET"},
        {"bottle", "BTL"},
        {"bag", "BAG"},
        {"tablets", "TBS"},
        {"can", "CAN"},
        {"carton", "CTN"},
        {"pair", "PRS"},
        {"roll", "ROL"},
        {"bundle", "BDL"},
        {"\tbtl\n", "BTL"},
        // Unicode white space is trimmed; only ASCII letters change case.
        {"\xC2\xA0kg\xE3\x80\x80", "KGS"},
        {"\xC3\x9F", "OTH"},
    };
    for (const auto& c : cases) EXPECT_EQ(unit_to_uqc(c.unit), c.code) << c.unit;
}

// The third text is nine bytes holding three characters of three bytes each, so a count of 2 must
// keep six bytes. The second is a vowel sign, which counts as a character of its own.
TEST(GstText, CutsCountCharactersNotBytes) {
    EXPECT_EQ(first_chars("Basmati", 3), "Bas");
    EXPECT_EQ(first_chars("Basmati", 30), "Basmati");
    EXPECT_EQ(first_chars("\xE0\xA4\x9A\xE0\xA4\xBE\xE0\xA4\xAF", 2), "\xE0\xA4\x9A\xE0\xA4\xBE");
    EXPECT_EQ(first_chars("ab", 0), "");
}

// The keys are set out of order on purpose; the expected text has them sorted at both levels. It
// also fixes that empty lists and objects stay on one line, that an integer gets no ".0", and that
// non-ASCII letters are written as they are rather than escaped.
TEST(GstPretty, SortedKeysTwoSpacesAndNoFinalLineBreak) {
    Json det = Json::object();
    det["txval"] = 100.0;
    det["rt"] = 18.0;
    det["csamt"] = 0.0;
    det["iamt"] = 18.0;
    Json doc = Json::object();
    doc["itm_det"] = det;
    doc["num"] = 118;
    doc["empty_list"] = Json::array();
    doc["empty_object"] = Json::object();
    doc["name"] = "Chai pattī";
    auto text = json_pretty(doc);
    // Stops the test here on failure, because the result is dereferenced next.
    ASSERT_TRUE(text) << text.error().text();
    EXPECT_EQ(*text,
              "{\n"
              "  \"empty_list\": [],\n"
              "  \"empty_object\": {},\n"
              "  \"itm_det\": {\n"
              "    \"csamt\": 0.0,\n"
              "    \"iamt\": 18.0,\n"
              "    \"rt\": 18.0,\n"
              "    \"txval\": 100.0\n"
              "  },\n"
              "  \"name\": \"Chai pattī\",\n"
              "  \"num\": 118\n"
              "}");
}

// "Soap " fills bytes 0 to 4, so the bad byte is reported at index 5. The writer throws, and
// json_pretty must turn that into an error carrying the writer's own message.
TEST(GstPretty, ATextTheWriterRefusesFailsTheDocument) {
    Json doc = Json::object();
    doc["PrdDesc"] = std::string("Soap \xFF bar");
    auto text = json_pretty(doc);
    ASSERT_FALSE(text);
    EXPECT_EQ(text.error().text(),
              "the document could not be written: [json.exception.type_error.316] invalid UTF-8 byte at index 5: 0xFF");
}

}  // namespace
}  // namespace zpos
