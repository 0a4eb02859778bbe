/*
 * Pins the exact results and error texts of the record codec: strict reading of a named argument,
 * the reply and stored forms, enum texts, and the tolerant reader of the stored settings. Two
 * small records with their own field tables drive the first tests, Role and Settings the rest. The
 * strict path gives its reason as text, while the stored path gives only an empty optional.
 */
#include "base/record.h"

#include <gtest/gtest.h>

#include "shop/settings.h"

namespace zpos {
namespace {

// A small strict record with one of each kind, standing for the records the
// screens send.
struct Sample {
    std::int64_t id = 0;
    std::string code;
    std::optional<std::int64_t> parent;
    std::uint64_t digits = 0;
    bool active = false;
    std::vector<std::int64_t> rates;
    bool operator==(const Sample&) const = default;
};

struct Holder {
    std::string label = "none";
    std::vector<Sample> samples;
    bool operator==(const Holder&) const = default;
};

}  // namespace
}  // namespace zpos

// Must stand before the first read or write of a Sample, since those calls instantiate it. It
// cannot stand inside the unnamed namespace, which does not enclose zpos::rec.
template <>
struct zpos::rec::Describe<zpos::Sample> {
    using S = zpos::Sample;
    static constexpr std::string_view name = "Sample";
    // This order is also the order of the array form and of the stored text: in
    // [1,"A",null,5,true,[]] the 5 is digits, the fourth field. A field made with `field` may be
    // missing and keeps its default; parent may be missing because its type is optional.
    static constexpr auto fields =
        std::make_tuple(required("id", &S::id), required("code", &S::code), required("parent", &S::parent),
                        field("digits", &S::digits), required("active", &S::active), field("rates", &S::rates));
};

template <>
struct zpos::rec::Describe<zpos::Holder> {
    using H = zpos::Holder;
    static constexpr std::string_view name = "Holder";
    static constexpr auto fields = std::make_tuple(field("label", &H::label), field("samples", &H::samples));
};

namespace zpos {
namespace {

using rec::Json;

// Reduces a read to "ok" or the reason, so one table covers both outcomes. The record is dropped;
// tests that check values call read_argument themselves.
std::string read_error(const char* args_text) {
    auto r = rec::read_argument<Sample>(Json::parse(args_text), "s");
    return r ? "ok" : r.error();
}

TEST(RecordArgument, StrictRecordReasons) {
    // Missing fields are reported in field order: with id and active both absent, id is named.
    // [1,"A",null] is reported as length 4, not 3, because digits at index 3 falls back to its
    // default and active at index 4 is the first element that cannot. A missing argument reads as
    // null.
    const struct {
        const char* args;
        const char* result;
    } cases[] = {
        {R"({"s":{"id":1,"code":"A","parent":null,"active":true}})", "ok"},
        {R"({"s":{"id":1,"code":"A","active":true}})", "ok"},  // an optional integer may be absent
        {R"({"s":{"code":"A","parent":null}})", "missing field `id`"},
        {R"({"s":{"id":1,"code":"A"}})", "missing field `active`"},
        {R"({"s":null})", "invalid type: null, expected struct Sample"},
        {R"({})", "invalid type: null, expected struct Sample"},
        {R"({"s":"x"})", "invalid type: string \"x\", expected struct Sample"},
        {R"({"s":{"id":1.5,"code":"A","active":true}})", "invalid type: floating point `1.5`, expected i64"},
        {R"({"s":{"id":5.0,"code":"A","active":true}})", "invalid type: floating point `5.0`, expected i64"},
        {R"({"s":{"id":"5","code":"A","active":true}})", "invalid type: string \"5\", expected i64"},
        {R"({"s":{"id":9223372036854775808,"code":"A","active":true}})",
         "invalid value: integer `9223372036854775808`, expected i64"},
        {R"({"s":{"id":1,"code":"A","active":true,"digits":-1}})", "invalid value: integer `-1`, expected u64"},
        // Minus zero is the integer 0, in range for an unsigned field too.
        {R"({"s":{"id":-0,"code":"A","active":true,"digits":-0}})", "ok"},
        {R"({"s":{"id":1,"code":"A","active":1}})", "invalid type: integer `1`, expected a boolean"},
        {R"({"s":{"id":1,"code":"A","active":true,"rates":5}})", "invalid type: integer `5`, expected a sequence"},
        // Of two wrong values the first in byte order of the keys is reported.
        {R"({"s":{"id":"x","code":5,"active":true}})", "invalid type: integer `5`, expected a string"},
        {R"({"s":[1,"A",null,5,true,[]]})", "ok"},
        {R"({"s":[1,"A",null]})", "invalid length 4, expected struct Sample with 6 elements"},
        {R"({"s":[1,"A",null,5,true,[],7]})", "invalid length 7, expected fewer elements in array"},
        {R"({"s":[1,"A",null,5,true]})", "ok"},  // a defaulted field may be left off the end
    };
    for (const auto& c : cases) EXPECT_EQ(read_error(c.args), c.result) << c.args;
}

TEST(RecordArgument, LastDuplicateWinsAndUnknownKeysAreSkipped) {
    auto r = rec::read_argument<Sample>(
        Json::parse(R"({"s":{"id":1,"id":2,"code":"A","active":true,"extra":{"deep":[1,{"x":null}]}}})"), "s");
    ASSERT_TRUE(r) << r.error();
    // The second id replaces the first. Stored text differs: there a repeated key makes the whole
    // text unreadable.
    EXPECT_EQ(r->id, 2);
    EXPECT_EQ(r->parent, std::nullopt);
}

TEST(RecordArgument, NestedListOfRecords) {
    auto r = rec::read_argument<Holder>(Json::parse(R"({"h":{"samples":[[1,"A",7,0,true]]}})"), "h");
    ASSERT_TRUE(r) << r.error();
    EXPECT_EQ(r->label, "none");
    ASSERT_EQ(r->samples.size(), 1u);
    EXPECT_EQ(r->samples[0].parent, 7);
    // The inner record's error comes out unchanged, without naming samples or the index. Both code
    // and active are missing, and code is first in field order.
    auto bad = rec::read_argument<Holder>(Json::parse(R"({"h":{"samples":[{"id":1}]}})"), "h");
    ASSERT_FALSE(bad);
    EXPECT_EQ(bad.error(), "missing field `code`");
}

TEST(RecordReply, KeysSortedEveryFieldPresent) {
    Sample s{3, "Z/é", std::nullopt, 5, true, {0, 500}};
    // A reply has its keys in byte order, starting with active, while the stored text keeps field
    // order, starting with id. Both write an empty parent as null.
    EXPECT_EQ(rec::dump_compact(rec::to_reply(s)),
              R"({"active":true,"code":"Z/é","digits":5,"id":3,"parent":null,"rates":[0,500]})");
    EXPECT_EQ(rec::to_stored_text(s),
              R"({"id":3,"code":"Z/é","parent":null,"digits":5,"active":true,"rates":[0,500]})");
}

TEST(RecordStored, BrokenUtf8IsReplacedNotFatal) {
    // C3 opens a two-byte UTF-8 sequence that is never completed. It is written as EF BF BD, the
    // replacement character U+FFFD, so the original byte is lost.
    Sample s{1, "bad\xC3", std::nullopt, 0, true, {}};
    EXPECT_EQ(rec::to_stored_text(s),
              "{\"id\":1,\"code\":\"bad\xEF\xBF\xBD\",\"parent\":null,\"digits\":0,\"active\":true,\"rates\":[]}");
}

TEST(RecordStored, NestedRecordsRoundTrip) {
    Holder h{"held", {{1, "A", 4, 2, true, {1, 2}}, {2, "B", std::nullopt, 0, false, {}}}};
    auto back = rec::from_stored_text<Holder>(rec::to_stored_text(h));
    ASSERT_TRUE(back);
    EXPECT_EQ(*back, h);
    // A duplicate key anywhere, even inside a nested record, is unreadable.
    EXPECT_FALSE(rec::from_stored_text<Holder>(R"({"samples":[{"id":1,"id":1}]})"));
}

// ---- enums with a text form ----

TEST(EnumCodec, TheTextTableServesEveryForm) {
    EXPECT_EQ(rec::to_stored_text(Role::Manager), R"("manager")");
    EXPECT_EQ(rec::to_reply(std::vector<Role>{Role::Owner, Role::Cashier}).dump(), R"(["owner","cashier"])");
    EXPECT_EQ(rec::from_stored_text<Role>(R"("cashier")"), Role::Cashier);
    for (const char* text : {R"("Owner")", R"("")", R"(1)", R"(null)"})
        EXPECT_EQ(rec::from_stored_text<Role>(text), std::nullopt) << text;

    // A string outside the table is refused in the role's own words, with the choices listed. A
    // value that is no string, such as 2 or a missing argument, gets the general type error.
    const struct {
        const char* args;
        const char* result;
    } cases[] = {
        {R"({"r":"owner"})", "ok"},
        {R"({"r":"Owner"})", "'Owner' is not a role (owner, manager, cashier)"},
        {R"({"r":" cashier"})", "' cashier' is not a role (owner, manager, cashier)"},
        {R"({"r":2})", "invalid type: integer `2`, expected a role"},
        {R"({})", "invalid type: null, expected a role"},
    };
    for (const auto& c : cases) {
        auto r = rec::read_argument<Role>(Json::parse(c.args), "r");
        EXPECT_EQ(r ? "ok" : r.error(), c.result) << c.args;
    }
}

// ---- the settings' stored form ----

TEST(SettingsJson, DefaultsAndTheirExactText) {
    // Pins each key, its place and its default together, so renaming, moving or adding a field
    // fails here.
    EXPECT_EQ(settings_to_json(default_settings()),
              R"({"shop_name":"","legal_name":"","address":"","phone":"","email":"","tax_id":"","state_code":"",)"
              R"("country":"IN","composition":false,"composition_rate_bp":100,"unregistered":false,"round_to":100,)"
              R"("allow_negative_stock":true,"block_expired":true,"require_day_open":true,"cashier_can_return":false,)"
              R"("upi_vpa":"","upi_name":"","points_per_100":0,"point_value":100,)"
              R"("receipt_footer":"Thank you. Please visit again.","print_width":"80","scale_prefix":"21",)"
              R"("scale_code_digits":5,"scale_weight_digits":5,"expiry_alert_days":60,"books_mode":"off",)"
              R"("books_path":"","books_detail":"per_bill"})");
}

TEST(SettingsJson, MinimalEscapes) {
    Settings s;
    s.address = "12/B \"Main\" Rd\n\t\\ ₹\x01\x1f";
    std::string text = settings_to_json(s);
    EXPECT_NE(text.find(R"("address":"12/B \"Main\" Rd\n\t\\ ₹\u0001\u001f")"), std::string::npos) << text;
    auto back = parse_settings_json(text);
    ASSERT_TRUE(back);
    EXPECT_EQ(back->address, s.address);
}

TEST(SettingsJson, TolerantReaderIsAllOrNothing) {
    // One bad part costs the whole text. 9223372036854775808 is 2^63, one above the largest signed
    // value, and 18446744073709551616 is 2^64, one above the largest unsigned. The long array has
    // 30 elements for 29 fields. A repeated key counts even inside an unknown key, whose content
    // is otherwise skipped.
    const char* unreadable[] = {
        R"({"shop_name":"A","shop_name":"B"})",
        R"({"round_to":5.0})",
        R"({"round_to":"100"})",
        R"({"round_to":9223372036854775808})",
        R"({"scale_code_digits":-1})",
        R"({"scale_code_digits":18446744073709551616})",
        R"({"round_to":null})",
        R"({"shop_name":"A",})",
        R"({"shop_name":"A"} x)",
        R"({"shop_name":"A"}{})",
        R"(["a","b","c","d","e","f","g","IN",false,100,false,100,true,true,true,false,"","",0,100,"f","80","21",5,5,60,"off","","per_bill","extra"])",
        R"("text")",
        R"(12)",
        R"(null)",
        "",
        "  ",
        R"({"x":{"a":1,"a":2}})",
        "\xEF\xBB\xBF{}",  // a byte-order mark is not white space
    };
    for (const char* text : unreadable) EXPECT_EQ(parse_settings_json(text), std::nullopt) << text;
}

TEST(SettingsJson, TolerantReaderTakesWhatItKnows) {
    auto only_name = parse_settings_json(R"( {"shop_name":"Corner","unknown":{"deep":[1,2,{"k":null}]}} )");
    ASSERT_TRUE(only_name);
    Settings expected;
    expected.shop_name = "Corner";
    EXPECT_EQ(*only_name, expected);

    // A short array fills the leading fields in order and leaves the others at their defaults.
    auto array = parse_settings_json(R"(["A","B","C"])");
    ASSERT_TRUE(array);
    expected = Settings{};
    expected.shop_name = "A";
    expected.legal_name = "B";
    expected.address = "C";
    EXPECT_EQ(*array, expected);

    // d83d and de00 are a surrogate pair and join into one character. The number is 2^64 - 1, the
    // largest unsigned value, and still fits.
    auto pair = parse_settings_json(R"({"shop_name":"\ud83d\ude00 \u00e9","scale_code_digits":18446744073709551615})");
    ASSERT_TRUE(pair);
    EXPECT_EQ(pair->shop_name, "😀 é");
    EXPECT_EQ(pair->scale_code_digits, 18446744073709551615u);

    auto zero = parse_settings_json(R"({"scale_code_digits":-0,"round_to":-0})");
    ASSERT_TRUE(zero);
    EXPECT_EQ(zero->scale_code_digits, 0u);
    EXPECT_EQ(zero->round_to, 0);

    // Keys are case-sensitive: "Shop_Name" is some other key.
    auto other = parse_settings_json(R"({"Shop_Name":"x"})");
    ASSERT_TRUE(other);
    EXPECT_EQ(other->shop_name, "");
}

TEST(SettingsJson, ArgumentFormIsDefaulted) {
    auto empty = rec::read_argument<Settings>(Json::parse(R"({"settings":{}})"), "settings");
    ASSERT_TRUE(empty);
    EXPECT_EQ(*empty, default_settings());
    // Eight elements reach as far as country, the eighth field; round_to is the twelfth and keeps
    // its default.
    auto eight =
        rec::read_argument<Settings>(Json::parse(R"({"settings":["a","b","c","d","e","f","g","AE"]})"), "settings");
    ASSERT_TRUE(eight);
    EXPECT_EQ(eight->country, "AE");
    EXPECT_EQ(eight->round_to, 100);
    // Both values are wrong, but country sorts before round_to, so its error is returned whatever
    // the order in the text.
    auto wrong_two =
        rec::read_argument<Settings>(Json::parse(R"({"settings":{"round_to":"x","country":1}})"), "settings");
    ASSERT_FALSE(wrong_two);
    EXPECT_EQ(wrong_two.error(), "invalid type: integer `1`, expected a string");
}

}  // namespace
}  // namespace zpos
