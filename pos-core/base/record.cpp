#include "base/record.h"

#include <set>

namespace zpos::rec {

namespace {

// Deeper than any record the program stores; deeper text is not ours.
constexpr int kMaxDepth = 64;

}  // namespace

std::string describe_found(const Json& value) {
    if (auto digits = integer_beyond_64_bits(value)) return fmt::format("integer `{}`", *digits);
    switch (value.type()) {
        case Json::value_t::null: return "null";
        case Json::value_t::boolean: return fmt::format("boolean `{}`", value.get<bool>());
        case Json::value_t::number_integer: return fmt::format("integer `{}`", value.get<std::int64_t>());
        case Json::value_t::number_unsigned: return fmt::format("integer `{}`", value.get<std::uint64_t>());
        case Json::value_t::number_float: return fmt::format("floating point `{}`", value.dump());
        case Json::value_t::string:
            return fmt::format("string {}", value.dump(-1, ' ', false, Json::error_handler_t::replace));
        case Json::value_t::array: return "sequence";
        case Json::value_t::object: return "map";
        default: return "value";
    }
}

std::optional<std::string> Codec<std::string>::read_argument(const Json& j, std::string& out) {
    if (read_stored(j, out)) return std::nullopt;
    return "invalid type: " + describe_found(j) + ", expected " + expected();
}

std::optional<std::string> Codec<bool>::read_argument(const Json& j, bool& out) {
    if (read_stored(j, out)) return std::nullopt;
    return "invalid type: " + describe_found(j) + ", expected " + expected();
}

std::string dump_compact(const OrderedJson& value) {
    return value.dump(-1, ' ', false, OrderedJson::error_handler_t::replace);
}

std::string dump_compact(const Json& value) { return value.dump(-1, ' ', false, Json::error_handler_t::replace); }

std::optional<Json> parse_stored(std::string_view text) {
    // The JSON reader skips a leading byte-order mark; stored text never has
    // one, so text that starts with it is not ours.
    if (text.starts_with("\xEF\xBB\xBF")) return std::nullopt;
    // One set of keys per open object; a key seen twice in the same object
    // makes the whole text unreadable.
    std::vector<std::set<std::string>> open_objects;
    bool bad = false;
    auto check = [&](int depth, Json::parse_event_t event, Json& parsed) {
        if (depth > kMaxDepth) bad = true;
        switch (event) {
            case Json::parse_event_t::object_start: open_objects.emplace_back(); break;
            case Json::parse_event_t::object_end:
                if (!open_objects.empty()) open_objects.pop_back();
                break;
            case Json::parse_event_t::key:
                if (!open_objects.empty() && !open_objects.back().insert(parsed.get<std::string>()).second) bad = true;
                break;
            default: break;
        }
        return !bad;
    };
    Json value = Json::parse(text.begin(), text.end(), check, /*allow_exceptions=*/false);
    if (bad || value.is_discarded()) return std::nullopt;
    return value;
}

}  // namespace zpos::rec
