#include "base/json_in.h"

#include <clocale>

#include <gtest/gtest.h>

#include "base/record.h"

namespace zpos::rec {
namespace {

// "ok" and the value's compact text, or why it was not read.
std::string read(std::string_view text) {
    auto value = parse_incoming(text);
    if (value) return "ok " + value->dump();
    return value.error() == Unread::TooDeep ? "too deep" : "not JSON";
}

// "ok", "too deep" or "not JSON".
std::string outcome(std::string_view text) {
    auto value = parse_incoming(text);
    if (value) return "ok";
    return value.error() == Unread::TooDeep ? "too deep" : "not JSON";
}

// `levels` arrays and objects, one inside the other, the outermost first:
// '[' an array, '{' an object holding its inner value under "k".
std::string nested(std::string_view kinds, std::size_t levels, std::string_view inner = "1") {
    std::string open, close;
    for (std::size_t i = 0; i < levels; ++i) {
        const bool array = kinds[i % kinds.size()] == '[';
        open += array ? "[" : R"({"k":)";
        close.insert(0, array ? "]" : "}");
    }
    return open + std::string(inner) + close;
}

TEST(IncomingJson, NestingIsBoundedFromTheOutermostValue) {
    const struct {
        const char* kinds;
        std::size_t levels;
        const char* outcome;
    } cases[] = {
        {"[", 512, "ok"},       {"[", 513, "too deep"},  {"{", 512, "ok"},
        {"{", 513, "too deep"}, {"[{", 512, "ok"},       {"[{", 513, "too deep"},
        {"{[", 512, "ok"},      {"{[", 513, "too deep"}, {"{{[", 100'000, "too deep"},
    };
    for (const auto& c : cases) {
        const std::string text = nested(c.kinds, c.levels);
        EXPECT_EQ(outcome(text), c.outcome) << c.kinds << " " << c.levels;
        if (outcome(text) == "ok") {
            EXPECT_EQ(read(text), "ok " + Json::parse(text).dump()) << c.kinds << " " << c.levels;
        }
    }
    // An empty array or object at the last level is a level too.
    EXPECT_EQ(outcome(nested("[", 511, "[]")), "ok");
    EXPECT_EQ(outcome(nested("[", 512, "{}")), "too deep");
    // The limit holds wherever the deep value sits: as a member's value
    // beside others, after a long flat list.
    EXPECT_EQ(outcome(R"({"a":1,"b":)" + nested("[{", 511) + "}"), "ok");
    EXPECT_EQ(outcome(R"({"a":1,"b":)" + nested("[{", 512) + "}"), "too deep");
    std::string flat = "[";
    for (int i = 0; i < 10'000; ++i) flat += "[],";
    EXPECT_EQ(outcome(flat + nested("[", 511) + "]"), "ok");
    EXPECT_EQ(outcome(flat + nested("[", 512) + "]"), "too deep");
    // Refused as soon as the limit is passed, so what follows is never read;
    // a fault before it is the answer.
    EXPECT_EQ(outcome(nested("[", 513) + " and then anything"), "too deep");
    EXPECT_EQ(outcome(std::string(100'000, '[')), "too deep");
    EXPECT_EQ(outcome("[x" + std::string(100'000, '[')), "not JSON");
}

// A page's message carrying a bill draft whose key that names no field
// nests 200 deep: it must reach the draft's reader whole.
TEST(IncomingJson, ADraftWithAKeyNested200DeepReads) {
    const std::string text = R"({"cmd":"pos","args":{"cmd":"hold_bill","a":{"outlet_id":1,"draft":{"lines":[],)"
                             R"("customer":)" +
                             nested("[", 200) + R"(,"sel":)" + nested("{", 200) + "}}}}";
    auto message = parse_incoming(text);
    ASSERT_TRUE(message);
    EXPECT_EQ(*message, Json::parse(text));
    EXPECT_EQ((*message)["args"]["a"]["draft"]["lines"], Json::array());
}

TEST(IncomingJson, ReadsWhatAPlainParseReads) {
    const struct {
        const char* text;
        const char* result;
    } cases[] = {
        {"null", "ok null"},
        {" \t\r\n true \n", "ok true"},
        {"-0", "ok 0"},
        {"1.5", "ok 1.5"},
        {"1e3", "ok 1000.0"},
        {"-1E-2", "ok -0.01"},
        {"9223372036854775807", "ok 9223372036854775807"},
        {"18446744073709551615", "ok 18446744073709551615"},
        {"-9223372036854775808", "ok -9223372036854775808"},
        {R"("a\u00e9\n")", R"(ok "aé\n")"},
        {R"({"b":1,"a":[2,{"d":null,"c":false}]})", R"(ok {"a":[2,{"c":false,"d":null}],"b":1})"},
        // A key given twice keeps its last value, whatever the first was.
        {R"({"v":1,"v":2})", R"(ok {"v":2})"},
        {R"({"v":[[1]],"w":0,"v":{"x":1}})", R"(ok {"v":{"x":1},"w":0})"},
        {"\xEF\xBB\xBF{}", "ok {}"},
        {"", "not JSON"},
        {"  ", "not JSON"},
        {"not json", "not JSON"},
        {"{} {}", "not JSON"},
        {"[1,]", "not JSON"},
        {R"({"a"})", "not JSON"},
        {R"({"a":1)", "not JSON"},
        {"\"n\xffope\"", "not JSON"},
        {"NaN", "not JSON"},
        {"01", "not JSON"},
        // Too large for any number the parser holds.
        {"1e400", "not JSON"},
        {"-1e400", "not JSON"},
    };
    for (const auto& c : cases) EXPECT_EQ(read(c.text), c.result) << c.text;
    EXPECT_EQ(read(std::string(400, '9')), "not JSON");
    EXPECT_EQ(read(std::string("\0", 1)), "not JSON");
}

TEST(IncomingJson, AnIntegerBeyond64BitsKeepsItsDigits) {
    const struct {
        const char* text;
        const char* digits;  // nullptr: not an integer beyond 64 bits
    } cases[] = {
        {"100000000000000000000000", "100000000000000000000000"},
        {"-100000000000000000000000", "-100000000000000000000000"},
        {"18446744073709551616", "18446744073709551616"},
        {"-9223372036854775809", "-9223372036854775809"},
        {"18446744073709551615", nullptr},
        {"-9223372036854775808", nullptr},
        {"100000000000000000000000.0", nullptr},
        {"1e23", nullptr},
        {"1E23", nullptr},
        {"\"100000000000000000000000\"", nullptr},
        {"[100000000000000000000000]", nullptr},
    };
    for (const auto& c : cases) {
        auto value = parse_incoming(c.text);
        ASSERT_TRUE(value) << c.text;
        const auto digits = integer_beyond_64_bits(*value);
        EXPECT_EQ(digits ? std::string(*digits) : "none", c.digits ? c.digits : "none") << c.text;
        // Written out again it is what a plain parse makes of the text.
        EXPECT_EQ(with_plain_numbers(*value), Json::parse(c.text)) << c.text;
        EXPECT_STREQ(sent_type_name(*value), Json::parse(c.text).type_name()) << c.text;
    }
    const char* nested = R"({"a":[1,{"b":-100000000000000000000000}],"c":18446744073709551616,"d":"x"})";
    EXPECT_EQ(with_plain_numbers(*parse_incoming(nested)).dump(), Json::parse(nested).dump());
    // Bytes a program makes itself are not mistaken for one.
    EXPECT_FALSE(integer_beyond_64_bits(Json::binary({'1', '2'})));
    EXPECT_FALSE(integer_beyond_64_bits(Json::binary({'1', '2'}, 7)));
}

// The window runs in the user's locale, whose decimal point may be a comma;
// a fraction is still no integer.
TEST(IncomingJson, AFractionIsNoIntegerInALocaleWithADecimalComma) {
    const std::string before = std::setlocale(LC_NUMERIC, nullptr);
    const char* comma = nullptr;
    for (const char* name : {"de_DE.UTF-8", "de_DE.utf8", "fr_FR.UTF-8", "fr_FR.utf8", "ru_RU.UTF-8"})
        if (std::setlocale(LC_NUMERIC, name) && std::string_view(std::localeconv()->decimal_point) == ",") {
            comma = name;
            break;
        }
    if (!comma) {
        std::setlocale(LC_NUMERIC, before.c_str());
        GTEST_SKIP() << "no locale with a decimal comma is installed";
    }
    auto value = parse_incoming(R"([1.5,2e3,100000000000000000000000])");
    std::setlocale(LC_NUMERIC, before.c_str());
    ASSERT_TRUE(value) << comma;
    EXPECT_EQ((*value)[0], 1.5) << comma;
    EXPECT_EQ((*value)[1], 2000.0) << comma;
    EXPECT_EQ(integer_beyond_64_bits((*value)[2]), "100000000000000000000000") << comma;
}

// What each argument reader answers for a value as the page sent it.
template <typename T>
std::string reason_for(std::string_view text) {
    T out{};
    auto reason = Codec<T>::read_argument(parse_incoming(text).value(), out);
    return reason ? *reason : "ok";
}

TEST(IncomingJson, ArgumentReadersRefuseAnIntegerBeyond64BitsAsOutOfRange) {
    const struct {
        const char* text;
        const char* as_i64;
        const char* as_u64;
    } cases[] = {
        {"100000000000000000000000", "invalid value: integer `100000000000000000000000`, expected i64",
         "invalid value: integer `100000000000000000000000`, expected u64"},
        {"-9223372036854775809", "invalid value: integer `-9223372036854775809`, expected i64",
         "invalid value: integer `-9223372036854775809`, expected u64"},
        {"18446744073709551616", "invalid value: integer `18446744073709551616`, expected i64",
         "invalid value: integer `18446744073709551616`, expected u64"},
        {"18446744073709551615", "invalid value: integer `18446744073709551615`, expected i64", "ok"},
        {"9223372036854775808", "invalid value: integer `9223372036854775808`, expected i64", "ok"},
        {"9223372036854775807", "ok", "ok"},
        {"-9223372036854775808", "ok", "invalid value: integer `-9223372036854775808`, expected u64"},
        // Written with a fraction or an exponent, a number is no integer at all.
        {"1.5", "invalid type: floating point `1.5`, expected i64", "invalid type: floating point `1.5`, expected u64"},
        {"1e3", "invalid type: floating point `1000.0`, expected i64",
         "invalid type: floating point `1000.0`, expected u64"},
        {"1e23", "invalid type: floating point `9.999999999999999e+22`, expected i64",
         "invalid type: floating point `9.999999999999999e+22`, expected u64"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(reason_for<std::int64_t>(c.text), c.as_i64) << c.text;
        EXPECT_EQ(reason_for<std::uint64_t>(c.text), c.as_u64) << c.text;
        EXPECT_EQ(reason_for<std::optional<std::int64_t>>(c.text), c.as_i64) << c.text;
    }
    // Every other reader finds the integer it is, of the wrong type.
    const char* big = "100000000000000000000000";
    EXPECT_EQ(reason_for<std::string>(big), "invalid type: integer `100000000000000000000000`, expected a string");
    EXPECT_EQ(reason_for<std::optional<std::string>>(big),
              "invalid type: integer `100000000000000000000000`, expected a string");
    EXPECT_EQ(reason_for<bool>(big), "invalid type: integer `100000000000000000000000`, expected a boolean");
    EXPECT_EQ(reason_for<std::vector<std::int64_t>>(big),
              "invalid type: integer `100000000000000000000000`, expected a sequence");
    EXPECT_EQ(reason_for<std::vector<std::int64_t>>("[1,-100000000000000000000000]"),
              "invalid value: integer `-100000000000000000000000`, expected i64");
}

}  // namespace
}  // namespace zpos::rec
