#include "base/json_in.h"

#include <cstdint>
#include <cstdlib>
#include <string>
#include <utility>
#include <vector>

namespace zpos::rec {

namespace {

using Json = nlohmann::json;

// The mark of an integer beyond 64 bits: bytes (the digits as written) with
// this subtype. JSON text never makes bytes, so nothing else carries it.
constexpr std::uint64_t kBeyond64Bits = 64;

// Builds the value from the parser's events, as the library's own builder
// does, but refuses the first array or object past the limit before it is
// made, and keeps the text of an integer too large for 64 bits.
class IncomingBuilder {
public:
    explicit IncomingBuilder(Json& root) : root_(root) {}

    bool null() { return put(nullptr); }
    bool boolean(bool value) { return put(value); }
    bool number_integer(Json::number_integer_t value) { return put(value); }
    bool number_unsigned(Json::number_unsigned_t value) { return put(value); }
    bool number_float(Json::number_float_t value, const Json::string_t& text) {
        // The parser reads a number as floating point when it has a fraction
        // or an exponent, or when it is an integer that 64 bits cannot hold.
        // Only the integer is all digits: the text of a fraction carries the
        // decimal point of the program's locale, which need not be '.'.
        if (text.find_first_not_of("0123456789", text.starts_with('-') ? 1 : 0) == Json::string_t::npos)
            return put(Json::binary(Json::binary_t::container_type(text.begin(), text.end()), kBeyond64Bits));
        return put(value);
    }
    bool string(Json::string_t& value) { return put(std::move(value)); }
    bool binary(Json::binary_t&) { return false; }  // only binary formats have it
    bool start_object(std::size_t) { return open(Json::object()); }
    bool key(Json::string_t& name) {
        member_ = &(*open_.back())[std::move(name)];
        return true;
    }
    bool end_object() { return close(); }
    bool start_array(std::size_t) { return open(Json::array()); }
    bool end_array() { return close(); }
    bool parse_error(std::size_t, const std::string&, const Json::exception&) { return false; }

    bool too_deep() const { return too_deep_; }

private:
    // Where the next value goes: the root, the end of the open array, or
    // the member of the open object whose key came last.
    Json* place() {
        if (open_.empty()) return &root_;
        if (!open_.back()->is_array()) return member_;
        open_.back()->push_back(nullptr);
        return &open_.back()->back();
    }
    bool put(Json value) {
        *place() = std::move(value);
        return true;
    }
    bool open(Json container) {
        if (open_.size() == kMaxIncomingDepth) {
            too_deep_ = true;
            return false;
        }
        Json* slot = place();
        *slot = std::move(container);
        open_.push_back(slot);
        return true;
    }
    bool close() {
        open_.pop_back();
        return true;
    }

    Json& root_;
    // The arrays and objects still open, outermost first. Only the last
    // element of an array is ever open, so adding to an array never moves
    // a value held here.
    std::vector<Json*> open_;
    Json* member_ = nullptr;
    bool too_deep_ = false;
};

}  // namespace

std::expected<Json, Unread> parse_incoming(std::string_view text) {
    Json value;
    IncomingBuilder builder(value);
    if (Json::sax_parse(text.begin(), text.end(), &builder)) return value;
    return std::unexpected(builder.too_deep() ? Unread::TooDeep : Unread::NotJson);
}

std::optional<std::string_view> integer_beyond_64_bits(const Json& value) {
    if (!value.is_binary()) return std::nullopt;
    const Json::binary_t& bytes = value.get_binary();
    if (!bytes.has_subtype() || bytes.subtype() != kBeyond64Bits) return std::nullopt;
    return std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size());
}

const char* sent_type_name(const Json& value) { return integer_beyond_64_bits(value) ? "number" : value.type_name(); }

Json with_plain_numbers(const Json& value) {
    Json out = value;
    std::vector<Json*> pending{&out};
    while (!pending.empty()) {
        Json* v = pending.back();
        pending.pop_back();
        if (auto digits = integer_beyond_64_bits(*v)) {
            // Read as the plain parse reads a number, by strtod; the digits
            // hold no decimal point, so the locale cannot change them.
            *v = std::strtod(std::string(*digits).c_str(), nullptr);
        } else if (v->is_structured()) {
            for (Json& child : *v) pending.push_back(&child);
        }
    }
    return out;
}

}  // namespace zpos::rec
