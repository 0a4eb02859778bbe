/*
 * Pins the text form of a draft from both sides: drafts are written and compared byte for byte,
 * and texts are read and compared with an expected draft or an exact refusal. The DraftText tests
 * go through draft_to_json and parse_draft_json, the pair used for stored text. The DraftArgument
 * test takes the other way in, rec::parse_incoming followed by rec::read_argument, whose rules on
 * repeated keys differ. The tests share only the constant and two helpers below and need no shop,
 * so they can run in any order.
 */
#include "billing/draft.h"

#include <cstdint>
#include <limits>
#include <string>

#include <gtest/gtest.h>

#include "base/json_in.h"
#include "base/record.h"

namespace zpos {
namespace {

// The keys stand in the order of the fields tuple in Describe<Draft>, with no spaces between them.
// A field that is added, renamed or moved there changes this text, and with it the format of
// drafts already stored.
constexpr const char* kDefaultText =
    R"({"outlet_id":0,"counter":"","date":"","customer_id":null,"customer_name":"","customer_phone":"",)"
    R"("customer_gstin":"","place_of_supply":"","lines":[],"bill_discount":0,"bill_discount_bp":0,"payments":[],)"
    R"("note":"","rx_ref":""})";

// A line of the item and quantity, every other field at its default.
DraftLine line_of(std::int64_t item_id, std::int64_t qty) {
    DraftLine line;
    line.item_id = item_id;
    line.qty = qty;
    return line;
}

// `levels` arrays nested, innermost holding 1.
std::string nested_arrays(int levels) { return std::string(levels, '[') + "1" + std::string(levels, ']'); }

TEST(DraftText, AnAllDefaultDraftIsWrittenWithEveryKeyAndReadsBack) {
    EXPECT_EQ(draft_to_json(Draft{}), kDefaultText);
    auto back = parse_draft_json(kDefaultText);
    ASSERT_TRUE(back) << back.error().text();
    EXPECT_EQ(*back, Draft{});
}

// Every field set, texts carrying each kind of byte the writer treats apart:
// quote and backslash, the five short escapes, other control bytes, the
// slash, DEL and letters beyond ASCII.
TEST(DraftText, EveryFieldIsWrittenInFieldOrderAndReadsBackEqual) {
    // The two ends of the 64-bit range show that integers are written in full and read back
    // exactly. A detour through a double would already round 9223372036854775807 to
    // 9223372036854775808.
    constexpr auto kMax = std::numeric_limits<std::int64_t>::max();
    constexpr auto kMin = std::numeric_limits<std::int64_t>::min();
    Draft d;
    d.outlet_id = 2;
    d.counter = " 2 ";
    d.date = "2025-04-01";
    d.customer_id = 7;
    d.customer_name = "Ravi \"RK\" Kumar\\";
    d.customer_phone = "\b\t\n\f\r";
    // The length is the count of bytes: 0x01, 0x1f, DEL and the slash. The slash also ends the hex
    // escape before it, which a hex digit in its place would extend.
    d.customer_gstin = std::string("\x01\x1f\x7f/", 4);
    d.place_of_supply = "27";
    // Between them the two lines show variant_id, batch_id and price each once absent and once
    // set. The second price is 0, which must stay apart from null: 0 is a typed price, null asks
    // for the looked-up one.
    d.lines = {
        DraftLine{.item_id = 5,
                  .variant_id = std::nullopt,
                  .batch_id = 9,
                  .unit = "Box",
                  .qty = 2500,
                  .price = std::nullopt,
                  .discount_bp = 1000,
                  .discount = -50,
                  .serial = "SN-1"},
        DraftLine{.item_id = kMax,
                  .variant_id = 3,
                  .batch_id = std::nullopt,
                  .unit = "किलो",
                  .qty = kMin,
                  .price = 0,
                  .discount_bp = 0,
                  .discount = 0,
                  .serial = ""},
    };
    d.bill_discount = -1;
    d.bill_discount_bp = 250;
    d.payments = {PaymentIn{.mode = "cash", .amount = 20000, .reference = ""},
                  PaymentIn{.mode = "voucher", .amount = 500, .reference = "R1/2526/00001"}};
    d.note = "दाल ₹ 50 — ok";
    // The length of 3 is needed because the text holds a zero byte; without it the string would
    // end after the "a".
    d.rx_ref = std::string("a\0b", 3);

    const std::string text = draft_to_json(d);
    EXPECT_EQ(text,
              R"({"outlet_id":2,"counter":" 2 ","date":"2025-04-01","customer_id":7,)"
              R"("customer_name":"Ravi \"RK\" Kumar\\","customer_phone":"\b\t\n\f\r",)"
              "\"customer_gstin\":\"\\u0001\\u001f\x7f/\",\"place_of_supply\":\"27\","
              R"("lines":[{"item_id":5,"variant_id":null,"batch_id":9,"unit":"Box","qty":2500,"price":null,)"
              R"("discount_bp":1000,"discount":-50,"serial":"SN-1"},{"item_id":9223372036854775807,"variant_id":3,)"
              R"("batch_id":null,"unit":"किलो","qty":-9223372036854775808,"price":0,"discount_bp":0,"discount":0,)"
              R"("serial":""}],"bill_discount":-1,"bill_discount_bp":250,"payments":[{"mode":"cash","amount":20000,)"
              R"("reference":""},{"mode":"voucher","amount":500,"reference":"R1/2526/00001"}],)"
              R"("note":"दाल ₹ 50 — ok","rx_ref":"a\u0000b"})");
    auto back = parse_draft_json(text);
    ASSERT_TRUE(back) << back.error().text();
    EXPECT_EQ(*back, d);
}

// In array form values are matched to fields by position, so lines is the ninth element of a draft
// and qty the fifth of a line. An array may stop early, and the fields after its end keep their
// defaults.
TEST(DraftText, TheReaderTakesBothFormsAndSkipsWhatIsNoField) {
    Draft five_line;
    five_line.lines = {line_of(5, 2500)};
    Draft walk_in_discount;
    walk_in_discount.bill_discount = -300;
    // The 200 nested arrays under "sel" cross the builder's depth limit: the draft and the first
    // two arrays fill the three kept levels, the third is stored as an empty array, and the 197
    // inside it are only counted.
    const struct {
        std::string text;
        Draft expected;
    } cases[] = {
        {"{}", Draft{}},
        {"[]", Draft{}},
        {" \t\r\n{ } \n", Draft{}},
        {"\n[ ]\t", Draft{}},
        // A key in another letter case names no field.
        {R"({"Outlet_id":5})", Draft{}},
        {R"({"customer_id":null})", Draft{}},
        {R"({"lines":[{"item_id":5,"qty":2500}]})", five_line},
        {R"({"lines":[[5,null,null,"",2500]]})", five_line},
        {R"([0,"","",null,"","","","",[[5,null,null,"",2500]]])", five_line},
        // Signs are the pricing's business, not the reader's.
        {R"({"bill_discount":-300})", walk_in_discount},
        // An unknown key's value is skipped however deep it nests, in the
        // draft and in a line alike.
        {R"({"sel":)" + nested_arrays(200) + "}", Draft{}},
        {R"({"lines":[{"item_id":5,"qty":2500,"ui":{"a":)" + nested_arrays(200) + "}}]}", five_line},
        {R"({"x":{"x":{"x":{"x":{"x":{"x":[{"y":1}]}}}}},"lines":[[5,null,null,"",2500]]})", five_line},
    };
    for (const auto& c : cases) {
        auto d = parse_draft_json(c.text);
        ASSERT_TRUE(d) << c.text.substr(0, 80) << ": " << d.error().text();
        EXPECT_EQ(*d, c.expected) << c.text.substr(0, 80);
    }
}

TEST(DraftText, TheReaderGivesNothingForTextItCannotReadWhole) {
    // Repeated keys stop the parse itself, while wrong kinds are found afterwards in the finished
    // value. The length cases are one element over: 4 for the 3 fields of a payment, 15 for the 14
    // of a draft. A number with a fraction or exponent is refused even when it is whole, as 1e3
    // is.
    const struct {
        std::string text;
        std::string error;
    } cases[] = {
        {"null", "invalid type: null, expected struct Draft"},
        {"5", "invalid type: integer `5`, expected struct Draft"},
        {R"("draft")", "invalid type: string \"draft\", expected struct Draft"},
        {R"({"outlet_id":1,"note":"a","outlet_id":2})", "duplicate field `outlet_id`"},
        // Stored text never repeats a key, even one that names no field.
        {R"({"sel":{"a":[{"k":1,"k":1}]}})", "duplicate field `k`"},
        {R"({"sel":)" + std::string(100, '[') + R"({"k":1,"k":2})" + std::string(100, ']') + "}",
         "duplicate field `k`"},
        {R"({"counter":null})", "invalid type: null, expected a string"},
        {R"({"bill_discount":10.0})", "invalid type: floating point `10.0`, expected i64"},
        {R"({"bill_discount":1e3})", "invalid type: floating point `1000.0`, expected i64"},
        {R"({"outlet_id":9223372036854775808})", "invalid value: integer `9223372036854775808`, expected i64"},
        {R"({"customer_id":"5"})", "invalid type: string \"5\", expected i64"},
        {R"({"lines":null})", "invalid type: null, expected a sequence"},
        {R"({"lines":{}})", "invalid type: map, expected a sequence"},
        {R"({"lines":[5]})", "invalid type: integer `5`, expected struct DraftLine"},
        {R"({"payments":[["cash",100,"",1]]})", "invalid length 4, expected fewer elements in array"},
        {R"([0,"","",null,"","","","",[],0,0,[],"","",1])", "invalid length 15, expected fewer elements in array"},
        // What lies too deep for a field is still the wrong kind for it.
        {R"({"lines":[[)" + nested_arrays(50) + "]]}", "invalid type: sequence, expected i64"},
        {R"({"lines":[{"qty":{"a":1}}]})", "invalid type: map, expected i64"},
    };
    for (const auto& c : cases) {
        auto d = parse_draft_json(c.text);
        ASSERT_FALSE(d) << c.text.substr(0, 80);
        EXPECT_EQ(d.error().text(), c.error) << c.text.substr(0, 80);
    }
    // Faults of the text itself are named with where they were found.
    const struct {
        std::string text;
        std::string at;
    } broken[] = {
        {"", "parse error at line 1, column 1: "},
        {"   ", "parse error at line 1, column 4: "},
        {"{} x", "parse error at line 1, column 4: "},
        {"{}\n{}", "parse error at line 2, column 1: "},
        {"[1,]", "parse error at line 1, column 4: "},
        {"{\"note\":\"a\tb\"}", "parse error at line 1, column 11: "},
        {"{\"note\":\"\xff\"}", "parse error at line 1, column 10: "},
        {"{\"sel\":" + nested_arrays(300) + ",}", "parse error at line 1, column 610: "},
    };
    for (const auto& c : broken) {
        auto d = parse_draft_json(c.text);
        ASSERT_FALSE(d) << c.text.substr(0, 80);
        // Only the start is compared, which leaves the rest of the library's wording free to
        // differ. It also shows that the library's bracketed tag was cut off.
        EXPECT_TRUE(d.error().text().starts_with(c.at)) << c.text.substr(0, 80) << ": " << d.error().text();
    }
    // What follows the mark is a readable draft by itself, so the mark alone causes the refusal.
    auto bom = parse_draft_json("\xEF\xBB\xBF{}");
    ASSERT_FALSE(bom);
    EXPECT_EQ(bom.error().text(), "the text starts with a byte-order mark");
}

// The argument the till sends is read from the page's message, where a key
// given twice keeps its last value and keys are judged in byte order.
TEST(DraftArgument, KeysAreJudgedInByteOrderAndTheLastOfTwoCounts) {
    // No case expects "unparsed", so a message that fails to parse shows up as a failed test and
    // not as a refusal by the reader.
    auto read = [](std::string_view a) -> std::expected<Draft, std::string> {
        auto parsed = rec::parse_incoming(a);
        if (!parsed) return std::unexpected("unparsed");
        return rec::read_argument<Draft>(*parsed, "draft");
    };
    // The first outlet_id is of the wrong kind, yet the read succeeds: the later value has
    // replaced it before kinds are judged.
    auto twice = read(R"({"draft":{"outlet_id":"one","outlet_id":3,"lines":[{"qty":1,"qty":2000}]}})");
    ASSERT_TRUE(twice) << twice.error();
    EXPECT_EQ(twice->outlet_id, 3);
    EXPECT_EQ(twice->lines.at(0).qty, 2000);

    // The first four cases hold two faults or put keys out of order, and the key lowest in byte
    // order decides the error: counter before outlet_id, bill_discount before rx_ref, lines before
    // payments.
    const struct {
        const char* a;
        const char* error;
    } cases[] = {
        {R"({"draft":{"outlet_id":"1","counter":1}})", "invalid type: integer `1`, expected a string"},
        {R"({"draft":{"rx_ref":1,"bill_discount":"5"}})", "invalid type: string \"5\", expected i64"},
        {R"({"draft":{"payments":[{"mode":"cash","amount":"x"}],"lines":[{"unit":5}]}})",
         "invalid type: integer `5`, expected a string"},
        {R"({"draft":{"lines":[{"qty":1,"item_id":"7"}]}})", "invalid type: string \"7\", expected i64"},
        {R"({"draft":null})", "invalid type: null, expected struct Draft"},
        {R"({})", "invalid type: null, expected struct Draft"},
        {R"({"draft":{"outlet_id":99999999999999999999}})",
         "invalid value: integer `99999999999999999999`, expected i64"},
        {R"({"draft":{"lines":[[7,null,null,"",2000,null,0,0,"",1]]}})",
         "invalid length 10, expected fewer elements in array"},
    };
    for (const auto& c : cases) {
        auto d = read(c.a);
        ASSERT_FALSE(d) << c.a;
        EXPECT_EQ(d.error(), c.error) << c.a;
    }

    // "customer" names no field, so its deep value is skipped here too and the line after it is
    // still read.
    auto deep = read(R"({"draft":{"customer":)" + nested_arrays(200) + R"(,"lines":[[7,null,null,"",1500]]}})");
    ASSERT_TRUE(deep) << deep.error();
    EXPECT_EQ(deep->lines, std::vector<DraftLine>{line_of(7, 1500)});
}

}  // namespace
}  // namespace zpos
