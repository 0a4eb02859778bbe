// Records and enums described once. Every form a record takes (its stored
// text, its argument and reply JSON, its table row) is derived from its
// description here, so the forms cannot drift apart. This header knows no
// JSON and no database, so an area's header can describe its records
// without the cost of the JSON library in every file that includes it.
//
// A record type R is described by specialising `Describe<R>` with its name
// and its fields in order (key, member, required or defaulted); defaults are
// the member values of a value-initialised R. Where R is a table's row, each
// key is also its column's name and the fields are in the SELECT's order.
//
// An enum with a text form is described by specialising `EnumTable<E>` with
// its noun and its values with their texts; the JSON codec, the row reader
// and the refusal of an unknown text all come from that one table.
#pragma once

#include <array>
#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <tuple>
#include <type_traits>

namespace zpos::rec {

template <typename R, typename T>
struct Field {
    std::string_view key;
    T R::*member;
    bool required;
    // Worked out by the query (a sub-query's sum, say) rather than kept in a
    // column of the record's table.
    bool computed;
};

// A field that takes its default when absent.
template <typename R, typename T>
constexpr Field<R, T> field(std::string_view key, T R::*member) {
    return {key, member, false, false};
}

// A field that must be given when the record is read as an argument.
template <typename R, typename T>
constexpr Field<R, T> required(std::string_view key, T R::*member) {
    return {key, member, true, false};
}

// A field in every JSON form like any defaulted one, but no column of the
// table: the column list leaves it out and the row reader leaves it at its
// default for the operation to fill.
template <typename R, typename T>
constexpr Field<R, T> computed(std::string_view key, T R::*member) {
    return {key, member, false, true};
}

// Specialise with `static constexpr std::string_view name` and
// `static constexpr auto fields = std::make_tuple(...)`; optionally
// `static constexpr bool tuple_row = true` for a record written as an array.
template <typename R>
struct Describe;

template <typename R>
concept Described = requires {
    Describe<R>::fields;
};

template <typename R>
constexpr std::size_t field_count() {
    return std::tuple_size_v<std::decay_t<decltype(Describe<R>::fields)>>;
}

template <typename R>
constexpr bool is_tuple_row() {
    if constexpr (requires { Describe<R>::tuple_row; }) return Describe<R>::tuple_row;
    else return false;
}

// ---- enums with a text form ----

template <typename E>
struct EnumEntry {
    E value;
    std::string_view text;
};

// Specialise with `static constexpr std::string_view noun` ("a role") and
// `static constexpr std::array<EnumEntry<E>, N> entries`, every value once,
// in the order a refusal names them.
template <typename E>
struct EnumTable;

template <typename E>
concept TextEnum = std::is_enum_v<E> && requires {
    EnumTable<E>::noun;
    EnumTable<E>::entries;
};

// The stored text of a value. A value outside the table (only a cast from a
// bad number makes one) is written as the last entry, so whatever is written
// reads back.
template <TextEnum E>
constexpr std::string_view enum_text(E value) {
    for (const auto& entry : EnumTable<E>::entries)
        if (entry.value == value) return entry.text;
    return EnumTable<E>::entries.back().text;
}

// The value whose text is exactly `text` (case and blanks count); nothing
// for any other text.
template <TextEnum E>
constexpr std::optional<E> enum_from_text(std::string_view text) {
    for (const auto& entry : EnumTable<E>::entries)
        if (entry.text == text) return entry.value;
    return std::nullopt;
}

// The refusal of a text that is none of the values, naming them all:
// "'Boss' is not a role (owner, manager, cashier)".
template <TextEnum E>
std::string enum_refusal(std::string_view text) {
    std::string out = "'";
    out.append(text).append("' is not ").append(EnumTable<E>::noun).append(" (");
    bool first = true;
    for (const auto& entry : EnumTable<E>::entries) {
        if (!first) out.append(", ");
        out.append(entry.text);
        first = false;
    }
    out.append(")");
    return out;
}

}  // namespace zpos::rec
