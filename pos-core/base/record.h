// Every JSON form of a described record (see base/describe.h). From the one
// description come:
//   - the stored form (`to_stored_text`, `from_stored_text`): keys in field
//     order, compact; read back tolerantly, where anything unreadable gives
//     nothing at all rather than a partly read record;
//   - the argument form (`read_argument`): object or array form, defaulted
//     or strict, with the reasons the page is shown;
//   - the reply form (`to_reply`): keys in ascending byte order.
#pragma once

#include <array>
#include <cstdint>
#include <expected>
#include <limits>
#include <optional>
#include <string>
#include <string_view>
#include <tuple>
#include <type_traits>
#include <vector>

#include <fmt/format.h>
#include <nlohmann/json.hpp>

#include "base/describe.h"
#include "base/json_in.h"

namespace zpos::rec {

// Objects of `Json` keep their keys sorted by bytes; `OrderedJson` keeps them
// in insertion (field) order.
using Json = nlohmann::json;
using OrderedJson = nlohmann::ordered_json;

// How one kind of value is written and read. Specialise for a new scalar kind
// with the same four members; an enum with a text form needs only its
// EnumTable (base/describe.h).
template <typename T, typename = void>
struct Codec;

// A short description of a JSON value for type and value reasons.
std::string describe_found(const Json& value);

// ---- scalar kinds ----

template <>
struct Codec<std::string> {
    static std::string expected() { return "a string"; }
    template <typename J>
    static J write(const std::string& v) {
        return J(v);
    }
    static bool read_stored(const Json& j, std::string& out) {
        if (!j.is_string()) return false;
        out = j.get<std::string>();
        return true;
    }
    static std::optional<std::string> read_argument(const Json& j, std::string& out);
};

template <>
struct Codec<bool> {
    static std::string expected() { return "a boolean"; }
    template <typename J>
    static J write(bool v) {
        return J(v);
    }
    static bool read_stored(const Json& j, bool& out) {
        if (!j.is_boolean()) return false;
        out = j.get<bool>();
        return true;
    }
    static std::optional<std::string> read_argument(const Json& j, bool& out);
};

template <typename T>
struct Codec<T, std::enable_if_t<std::is_integral_v<T> && !std::is_same_v<T, bool>>> {
    static std::string expected() { return fmt::format("{}{}", std::is_signed_v<T> ? "i" : "u", 8 * sizeof(T)); }
    template <typename J>
    static J write(T v) {
        return J(v);
    }
    // Only a JSON integer in range is an integer: 5.0, "5" and 2^64 are not.
    static bool read_stored(const Json& j, T& out) {
        if (j.is_number_unsigned()) {
            auto v = j.get<std::uint64_t>();
            if (v > static_cast<std::uint64_t>(std::numeric_limits<T>::max())) return false;
            out = static_cast<T>(v);
            return true;
        }
        if (j.is_number_integer()) {
            auto v = j.get<std::int64_t>();
            if constexpr (std::is_unsigned_v<T>) {
                // "-0" is read as a signed zero: still an integer in range.
                if (v < 0) return false;
                out = static_cast<T>(v);
                return true;
            } else {
                if (v < static_cast<std::int64_t>(std::numeric_limits<T>::min()) ||
                    v > static_cast<std::int64_t>(std::numeric_limits<T>::max()))
                    return false;
                out = static_cast<T>(v);
                return true;
            }
        }
        return false;
    }
    static std::optional<std::string> read_argument(const Json& j, T& out) {
        if (!j.is_number_integer() && !integer_beyond_64_bits(j))
            return "invalid type: " + describe_found(j) + ", expected " + expected();
        if (read_stored(j, out)) return std::nullopt;
        return "invalid value: " + describe_found(j) + ", expected " + expected();
    }
};

template <>
struct Codec<std::optional<std::int64_t>> {
    using Inner = Codec<std::int64_t>;
    static std::string expected() { return "option"; }
    template <typename J>
    static J write(const std::optional<std::int64_t>& v) {
        return v ? J(*v) : J(nullptr);
    }
    static bool read_stored(const Json& j, std::optional<std::int64_t>& out) {
        if (j.is_null()) {
            out.reset();
            return true;
        }
        std::int64_t v = 0;
        if (!Inner::read_stored(j, v)) return false;
        out = v;
        return true;
    }
    static std::optional<std::string> read_argument(const Json& j, std::optional<std::int64_t>& out) {
        if (j.is_null()) {
            out.reset();
            return std::nullopt;
        }
        std::int64_t v = 0;
        if (auto reason = Inner::read_argument(j, v)) return reason;
        out = v;
        return std::nullopt;
    }
};

// A text that may be absent (a NULL column), written as null.
template <>
struct Codec<std::optional<std::string>> {
    using Inner = Codec<std::string>;
    static std::string expected() { return "option"; }
    template <typename J>
    static J write(const std::optional<std::string>& v) {
        return v ? J(*v) : J(nullptr);
    }
    static bool read_stored(const Json& j, std::optional<std::string>& out) {
        if (j.is_null()) {
            out.reset();
            return true;
        }
        std::string v;
        if (!Inner::read_stored(j, v)) return false;
        out = std::move(v);
        return true;
    }
    static std::optional<std::string> read_argument(const Json& j, std::optional<std::string>& out) {
        if (j.is_null()) {
            out.reset();
            return std::nullopt;
        }
        std::string v;
        if (auto reason = Inner::read_argument(j, v)) return reason;
        out = std::move(v);
        return std::nullopt;
    }
};

// ---- enums with a text form ----

// Written as the value's text; a text that is none of the values is refused
// with the table's own words ("'Boss' is not a role (owner, ...)").
template <typename E>
struct Codec<E, std::enable_if_t<TextEnum<E>>> {
    static std::string expected() { return std::string(EnumTable<E>::noun); }
    template <typename J>
    static J write(E value) {
        return J(std::string(enum_text(value)));
    }
    static bool read_stored(const Json& j, E& out) {
        if (!j.is_string()) return false;
        auto value = enum_from_text<E>(j.get_ref<const std::string&>());
        if (!value) return false;
        out = *value;
        return true;
    }
    static std::optional<std::string> read_argument(const Json& j, E& out) {
        if (!j.is_string()) return "invalid type: " + describe_found(j) + ", expected " + expected();
        const auto& text = j.get_ref<const std::string&>();
        auto value = enum_from_text<E>(text);
        if (!value) return enum_refusal<E>(text);
        out = *value;
        return std::nullopt;
    }
};

// ---- lists ----

template <typename T>
struct Codec<std::vector<T>> {
    static std::string expected() { return "a sequence"; }
    template <typename J>
    static J write(const std::vector<T>& v) {
        J out = J::array();
        for (const auto& e : v) out.push_back(Codec<T>::template write<J>(e));
        return out;
    }
    static bool read_stored(const Json& j, std::vector<T>& out) {
        if (!j.is_array()) return false;
        std::vector<T> items;
        items.reserve(j.size());
        for (const auto& e : j) {
            T item{};
            if (!Codec<T>::read_stored(e, item)) return false;
            items.push_back(std::move(item));
        }
        out = std::move(items);
        return true;
    }
    static std::optional<std::string> read_argument(const Json& j, std::vector<T>& out) {
        if (!j.is_array()) return "invalid type: " + describe_found(j) + ", expected " + expected();
        std::vector<T> items;
        items.reserve(j.size());
        for (const auto& e : j) {
            T item{};
            if (auto reason = Codec<T>::read_argument(e, item)) return reason;
            items.push_back(std::move(item));
        }
        out = std::move(items);
        return std::nullopt;
    }
};

// ---- records ----

template <typename R>
struct Codec<R, std::enable_if_t<Described<R>>> {
    static constexpr std::size_t kFields = field_count<R>();

    static std::string expected() { return fmt::format("struct {}", Describe<R>::name); }

    template <typename J>
    static J write(const R& r) {
        J out = is_tuple_row<R>() ? J::array() : J::object();
        std::apply(
            [&](const auto&... f) {
                (
                    [&] {
                        using T = std::decay_t<decltype(r.*(f.member))>;
                        if constexpr (is_tuple_row<R>()) out.push_back(Codec<T>::template write<J>(r.*(f.member)));
                        else out[std::string(f.key)] = Codec<T>::template write<J>(r.*(f.member));
                    }(),
                    ...);
            },
            Describe<R>::fields);
        return out;
    }

    // Object or array form; unknown keys skipped; all or nothing.
    static bool read_stored(const Json& j, R& out) {
        R r{};
        bool ok = true;
        if (j.is_object()) {
            for (auto it = j.begin(); ok && it != j.end(); ++it) {
                std::apply(
                    [&](const auto&... f) {
                        ((ok && f.key == it.key() ? (ok = Codec<std::decay_t<decltype(r.*(f.member))>>::read_stored(
                                                         it.value(), r.*(f.member)),
                                                     0)
                                                  : 0),
                         ...);
                    },
                    Describe<R>::fields);
            }
        } else if (j.is_array()) {
            if (j.size() > kFields) return false;
            std::size_t i = 0;
            std::apply(
                [&](const auto&... f) {
                    (
                        [&] {
                            if (ok && i < j.size())
                                ok = Codec<std::decay_t<decltype(r.*(f.member))>>::read_stored(j[i], r.*(f.member));
                            ++i;
                        }(),
                        ...);
                },
                Describe<R>::fields);
        } else {
            return false;
        }
        if (!ok) return false;
        out = std::move(r);
        return true;
    }

    static std::optional<std::string> read_argument(const Json& j, R& out) {
        R r{};
        std::optional<std::string> reason;
        if (j.is_object()) {
            // Keys are visited in ascending byte order (the sorted object),
            // so of two wrong values the first in that order is reported.
            std::array<bool, kFields> seen{};
            for (auto it = j.begin(); !reason && it != j.end(); ++it) {
                std::size_t index = 0;
                std::apply(
                    [&](const auto&... f) {
                        (
                            [&] {
                                if (!reason && f.key == it.key()) {
                                    seen[index] = true;
                                    reason = Codec<std::decay_t<decltype(r.*(f.member))>>::read_argument(it.value(),
                                                                                                         r.*(f.member));
                                }
                                ++index;
                            }(),
                            ...);
                    },
                    Describe<R>::fields);
            }
            if (!reason) {
                std::size_t index = 0;
                std::apply(
                    [&](const auto&... f) {
                        (
                            [&] {
                                using T = std::decay_t<decltype(r.*(f.member))>;
                                if (!reason && !seen[index] && f.required &&
                                    !std::is_same_v<T, std::optional<std::int64_t>>)
                                    reason = fmt::format("missing field `{}`", f.key);
                                ++index;
                            }(),
                            ...);
                    },
                    Describe<R>::fields);
            }
        } else if (j.is_array()) {
            std::size_t index = 0;
            std::apply(
                [&](const auto&... f) {
                    (
                        [&] {
                            if (!reason) {
                                if (index < j.size())
                                    reason = Codec<std::decay_t<decltype(r.*(f.member))>>::read_argument(j[index],
                                                                                                         r.*(f.member));
                                else if (f.required)
                                    reason = fmt::format("invalid length {}, expected {} with {} elements", index,
                                                         expected(), kFields);
                            }
                            ++index;
                        }(),
                        ...);
                },
                Describe<R>::fields);
            if (!reason && j.size() > kFields)
                reason = fmt::format("invalid length {}, expected fewer elements in array", j.size());
        } else {
            reason = "invalid type: " + describe_found(j) + ", expected " + expected();
        }
        if (reason) return reason;
        out = std::move(r);
        return std::nullopt;
    }
};

// ---- the three forms ----

// The value in field order (for stored text, files and answers that keep
// field order).
template <typename T>
OrderedJson to_ordered(const T& value) {
    return Codec<T>::template write<OrderedJson>(value);
}

// The value with every object's keys in ascending byte order (replies).
template <typename T>
Json to_reply(const T& value) {
    return Codec<T>::template write<Json>(value);
}

// Compact JSON text; text that is not valid UTF-8 is written with U+FFFD in
// place of the broken bytes rather than failing.
std::string dump_compact(const OrderedJson& value);
std::string dump_compact(const Json& value);

template <typename T>
std::string to_stored_text(const T& value) {
    return dump_compact(to_ordered(value));
}

// Parses stored JSON text strictly: blanks around the value only, no
// trailing text, no key twice in any object, bounded nesting.
std::optional<Json> parse_stored(std::string_view text);

template <typename T>
std::optional<T> from_stored_text(std::string_view text) {
    auto j = parse_stored(text);
    if (!j) return std::nullopt;
    T out{};
    if (!Codec<T>::read_stored(*j, out)) return std::nullopt;
    return out;
}

// Reads `args[key]` as a record argument (a missing key or a non-object
// `args` reads as null); the failure is the reason alone, without the key.
template <typename T>
std::expected<T, std::string> read_argument(const Json& args, std::string_view key) {
    static const Json null_value;
    const Json* v = &null_value;
    if (args.is_object()) {
        if (auto it = args.find(key); it != args.end()) v = &*it;
    }
    T out{};
    if (auto reason = Codec<T>::read_argument(*v, out)) return std::unexpected(*reason);
    return out;
}

}  // namespace zpos::rec
