// The error every Books operation returns, and the result type built on it.
#pragma once

#include <concepts>
#include <expected>
#include <string>
#include <type_traits>
#include <utility>

#include <fmt/format.h>

#include "sqlite/sqlite.h"

namespace tq {

// One of three forms: a missing thing ("ledger 'Cash'"), a sentence shown as
// it is, or a failure of the database. `text()` is what a caller shows or
// puts its own words around.
class BookError {
public:
    enum class Kind { NotFound, Message, Db };

    static BookError not_found(std::string what) { return BookError(Kind::NotFound, std::move(what)); }
    static BookError message(std::string text) { return BookError(Kind::Message, std::move(text)); }
    static BookError db(std::string description) { return BookError(Kind::Db, std::move(description)); }
    // A failure of the SQLite layer, with the layer's own text.
    BookError(const sql::Error& error) : BookError(Kind::Db, error.description) {}

    Kind kind() const { return kind_; }
    // The missing thing, the sentence or the database's text, without the
    // display prefix.
    const std::string& detail() const { return detail_; }

    std::string text() const {
        switch (kind_) {
            case Kind::NotFound: return "not found: " + detail_;
            case Kind::Db: return "database error: " + detail_;
            case Kind::Message: break;
        }
        return detail_;
    }

    bool operator==(const BookError&) const = default;

private:
    BookError(Kind kind, std::string detail) : kind_(kind), detail_(std::move(detail)) {}
    Kind kind_;
    std::string detail_;
};

// The result of every Books operation. A result nobody looks at is a
// warning (an error under -Werror): a dropped failure would let a posting go
// on as if a check had passed.
template <typename T>
class [[nodiscard]] Result : public std::expected<T, BookError> {
public:
    using Base = std::expected<T, BookError>;
    using Base::Base;
    Result(Base base) : Base(std::move(base)) {}

    // A result of the SQLite layer, its failure turned into a database
    // error. Taken by any reference so that it always wins over
    // std::expected's constructor from a value, which would read a failed
    // Result<bool> as the flag `false`.
    template <typename X, typename L = std::remove_cvref_t<X>>
    requires(std::derived_from<L, std::expected<typename L::value_type, sql::Error>> &&
             (std::is_void_v<T> ? std::is_void_v<typename L::value_type>
                                : std::is_constructible_v<T, typename L::value_type&&>)) Result(X&& other)
        : Base(convert(lower_base(std::forward<X>(other)))) {}

private:
    // The lower result as the std::expected it is, by a reference cast: a
    // cast to the value type would pick std::expected's constructor from a
    // value and, for a flag, read the whole result as `true`.
    template <typename X, typename L = std::remove_cvref_t<X>>
    static std::expected<typename L::value_type, sql::Error> lower_base(X&& other) {
        using Lower = std::expected<typename L::value_type, sql::Error>;
        if constexpr (std::is_lvalue_reference_v<X>) return static_cast<const Lower&>(other);
        else return static_cast<Lower&&>(other);
    }

    template <typename U>
    static Base convert(std::expected<U, sql::Error>&& other) {
        if (!other) return Base(std::unexpect, BookError(other.error()));
        if constexpr (std::is_void_v<T>) return Base();
        else return Base(std::in_place, std::move(*other));
    }
};

// A refusal with the core's own sentence.
inline std::unexpected<BookError> fail(std::string text) {
    return std::unexpected(BookError::message(std::move(text)));
}

template <typename... Args>
std::unexpected<BookError> fail(fmt::format_string<Args...> f, Args&&... args) {
    return std::unexpected(BookError::message(fmt::format(f, std::forward<Args>(args)...)));
}

template <typename... Args>
std::unexpected<BookError> not_found(fmt::format_string<Args...> f, Args&&... args) {
    return std::unexpected(BookError::not_found(fmt::format(f, std::forward<Args>(args)...)));
}

}  // namespace tq

#define TQ_CAT_(a, b) a##b
#define TQ_CAT(a, b) TQ_CAT_(a, b)

// Returns the error of an expected-valued expression from the enclosing
// function; the value, if any, is dropped.
#define TQ_TRY(expr)                                                                                         \
    do {                                                                                                     \
        if (auto tq_try_r_ = (expr); !tq_try_r_) return std::unexpected(::tq::BookError(tq_try_r_.error())); \
    } while (0)

// `TQ_LET(auto x, expr);` declares x from the value of expr, or returns its
// error from the enclosing function.
#define TQ_LET(decl, expr) TQ_LET_(decl, expr, TQ_CAT(tq_let_r_, __LINE__))
#define TQ_LET_(decl, expr, tmp)                                    \
    auto tmp = (expr);                                              \
    if (!tmp) return std::unexpected(::tq::BookError(tmp.error())); \
    decl = std::move(*tmp)
