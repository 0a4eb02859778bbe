// Records described once. Every form a record takes (its stored text, its
// argument and reply JSON) is derived from its description here, so the
// forms cannot drift apart. This header knows no JSON, so an area's header
// can describe its records without the cost of the JSON library in every
// file that includes it.
//
// A record type R is described by specialising `Describe<R>` with its name
// and its fields in order (key, member, required or defaulted); defaults are
// the member values of a value-initialised R.
#pragma once

#include <cstddef>
#include <string_view>
#include <tuple>
#include <type_traits>

namespace zpos::rec {

template <typename R, typename T>
struct Field {
    std::string_view key;
    T R::*member;
    bool required;
};

// A field that takes its default when absent.
template <typename R, typename T>
constexpr Field<R, T> field(std::string_view key, T R::*member) {
    return {key, member, false};
}

// A field that must be given when the record is read as an argument.
template <typename R, typename T>
constexpr Field<R, T> required(std::string_view key, T R::*member) {
    return {key, member, true};
}

// Specialise with `static constexpr std::string_view name` and
// `static constexpr auto fields = std::make_tuple(...)`; optionally
// `static constexpr bool tuple_row = true` for a record written as an array.
template <typename R>
struct Describe;

template <typename R>
concept Described = requires { Describe<R>::fields; };

template <typename R>
constexpr std::size_t field_count() {
    return std::tuple_size_v<std::decay_t<decltype(Describe<R>::fields)>>;
}

template <typename R>
constexpr bool is_tuple_row() {
    if constexpr (requires { Describe<R>::tuple_row; }) return Describe<R>::tuple_row;
    else return false;
}

}  // namespace zpos::rec
