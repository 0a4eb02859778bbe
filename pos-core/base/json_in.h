// The one reader of JSON that comes into the program from outside: the
// page's messages (in the window and over the test server) and the answers a
// test scripts for the test double. Two things set it apart from a plain
// parse:
//   - nesting is bounded while the text is read, so no value deeper than
//     the limit is ever built, and what later copies or walks a received
//     value cannot run out of stack;
//   - an integer beyond 64 bits keeps the digits it was written with, where
//     a plain parse makes a floating point number of it, so the argument
//     readers can refuse it as the integer out of range that it is.
#pragma once

#include <cstddef>
#include <expected>
#include <optional>
#include <string_view>

#include <nlohmann/json.hpp>

namespace zpos::rec {

// Levels of arrays and objects, the outermost value received being the
// first. A bill draft with an unknown key nested 200 deep inside a page's
// message still reads; no real message comes near the limit.
inline constexpr std::size_t kMaxIncomingDepth = 512;

enum class Unread {
    NotJson,  // not one JSON value with nothing but blanks around it
    TooDeep,  // nests deeper than kMaxIncomingDepth
};

// Reads one JSON text whose objects keep their keys sorted by bytes; a key
// given twice keeps its last value. Refuses at the first fault in the text.
std::expected<nlohmann::json, Unread> parse_incoming(std::string_view text);

// The digits, sign included, of an integer beyond 64 bits as it was
// written; nothing for any other value. Such an integer is held as a value
// no JSON text otherwise makes, so only the readers of integer arguments
// take it for an integer (one out of range), every other reader finds it of
// the wrong type, and no lenient reader takes it for a number.
std::optional<std::string_view> integer_beyond_64_bits(const nlohmann::json& value);

// The name of the JSON type the sender wrote ("number" for an integer beyond
// 64 bits too), for refusals that name only the type.
const char* sent_type_name(const nlohmann::json& value);

// The value with each integer beyond 64 bits as the floating point number a
// plain parse makes of it, for passing a received value on as JSON text.
nlohmann::json with_plain_numbers(const nlohmann::json& value);

}  // namespace zpos::rec
