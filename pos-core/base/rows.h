// A described record as a table's row: its column list and its reader both
// come from `Describe<R>`, so the SELECT, the reader and the JSON forms name
// the same fields in the same order.
//
// Column i of the row is the i-th field that is not computed, so a type
// error names the column as the query has it: "column 9 (active) holds text
// where an integer was expected". An enum's column holds its text; a text
// that is none of the values is refused in the enum's own words ("'Boss' is
// not a role (owner, manager, cashier)").
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <tuple>
#include <type_traits>
#include <utility>
#include <vector>

#include "base/db.h"
#include "base/describe.h"
#include "base/error.h"

namespace zpos::db {

namespace rows_detail {

template <typename R>
constexpr std::size_t columns_size() {
    std::size_t size = 0;
    std::size_t count = 0;
    std::apply(
        [&](const auto&... f) {
            (
                [&] {
                    if (f.computed) return;
                    size += f.key.size() + (count > 0 ? 1 : 0);
                    ++count;
                }(),
                ...);
        },
        rec::Describe<R>::fields);
    return size;
}

// The column list as characters, built once per record type by the
// compiler.
template <typename R>
struct ColumnList {
    static constexpr std::array<char, columns_size<R>() + 1> text = [] {
        std::array<char, columns_size<R>() + 1> out{};
        std::size_t at = 0;
        std::apply(
            [&](const auto&... f) {
                (
                    [&] {
                        if (f.computed) return;
                        if (at > 0) out[at++] = ',';
                        for (char c : f.key) out[at++] = c;
                    }(),
                    ...);
            },
            rec::Describe<R>::fields);
        return out;
    }();
};

// The column each field is read from; -1 for a computed field.
template <typename R>
constexpr std::array<int, rec::field_count<R>()> column_indexes() {
    std::array<int, rec::field_count<R>()> out{};
    std::size_t field = 0;
    int next = 0;
    std::apply([&](const auto&... f) { ((out[field++] = f.computed ? -1 : next++), ...); }, rec::Describe<R>::fields);
    return out;
}

template <typename T>
inline constexpr bool kNoColumnReader = false;

// One column by the field's type, through the layer's strict reads. The
// layer's own result is handed back as it is: turned into Result<bool>, a
// failed flag read would convert to the value false rather than the error.
template <typename T>
auto read_column(const Stmt& st, int column) {
    if constexpr (std::is_same_v<T, std::int64_t>) return st.int64(column);
    else if constexpr (std::is_same_v<T, std::string>) return st.text(column);
    else if constexpr (std::is_same_v<T, std::optional<std::int64_t>>) return st.opt_int64(column);
    else if constexpr (std::is_same_v<T, std::optional<std::string>>) return st.opt_text(column);
    else if constexpr (std::is_same_v<T, bool>) return st.flag(column);
    else
        static_assert(kNoColumnReader<T>, "no column reader for this field's type; mark the field computed or add one");
}

template <typename R, std::size_t I>
Result<void> read_field(const Stmt& st, R& r) {
    constexpr int column = column_indexes<R>()[I];
    if constexpr (column < 0) {
        return {};
    } else {
        constexpr auto f = std::get<I>(rec::Describe<R>::fields);
        using T = std::decay_t<decltype(r.*(f.member))>;
        if constexpr (rec::TextEnum<T>) {
            ZPOS_LET(auto text, st.text(column));
            auto value = rec::enum_from_text<T>(text);
            if (!value) return fail(rec::enum_refusal<T>(text));
            r.*(f.member) = *value;
        } else {
            ZPOS_LET(r.*(f.member), read_column<T>(st, column));
        }
        return {};
    }
}

template <typename R, std::size_t... I>
Result<R> read_fields(const Stmt& st, std::index_sequence<I...>) {
    R r{};
    Result<void> read;
    // Stops at the first column that does not read.
    (void)((read = read_field<R, I>(st, r)) && ...);
    if (!read) return std::unexpected(std::move(read).error());
    return r;
}

}  // namespace rows_detail

// The keys of R's stored fields in field order, comma-separated
// ("id,code,name"): the column list of a SELECT that `read_row` reads.
template <rec::Described R>
constexpr std::string_view columns() {
    return {rows_detail::ColumnList<R>::text.data(), rows_detail::columns_size<R>()};
}

// The current row as an R; the first column that does not read as its
// field's type is the error. Computed fields keep their defaults.
template <rec::Described R>
Result<R> read_row(const Stmt& st) {
    return rows_detail::read_fields<R>(st, std::make_index_sequence<rec::field_count<R>()>{});
}

// Every remaining row of the statement as an R, stepping until done; the
// first row that does not read is the error.
template <rec::Described R>
Result<std::vector<R>> read_all(Stmt& st) {
    std::vector<R> out;
    for (;;) {
        ZPOS_LET(bool row, st.step());
        if (!row) break;
        ZPOS_LET(auto r, read_row<R>(st));
        out.push_back(std::move(r));
    }
    return out;
}

}  // namespace zpos::db
