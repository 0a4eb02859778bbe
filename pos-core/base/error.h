// The error every shop operation returns, and the result type built on it.
#pragma once

#include <concepts>
#include <expected>
#include <string>
#include <type_traits>
#include <utility>

#include <fmt/format.h>

namespace sql {
struct Error;
}

namespace zpos {

// One of three forms: a database failure, a message shown as it is, or a
// missing thing ("bill 12"). `text()` is what the user sees.
class PosError {
public:
    enum class Kind { Db, Message, NotFound };

    static PosError db(std::string description, int sqlite_code = 0) {
        return PosError(Kind::Db, std::move(description), sqlite_code);
    }
    static PosError message(std::string text) { return PosError(Kind::Message, std::move(text), 0); }
    static PosError not_found(std::string what) { return PosError(Kind::NotFound, std::move(what), 0); }
    // A failure of the SQLite layer, with its description and primary code.
    PosError(const sql::Error& error);

    Kind kind() const { return kind_; }
    // The description, message or missing thing, without the display prefix.
    const std::string& detail() const { return detail_; }
    // SQLite's primary result code for a Db error from SQLite; 0 otherwise.
    int sqlite_code() const { return sqlite_code_; }

    std::string text() const {
        switch (kind_) {
            case Kind::Db: return "database error: " + detail_;
            case Kind::NotFound: return "not found: " + detail_;
            case Kind::Message: break;
        }
        return detail_;
    }

    bool operator==(const PosError&) const = default;

private:
    PosError(Kind kind, std::string detail, int code) : kind_(kind), detail_(std::move(detail)), sqlite_code_(code) {}
    Kind kind_;
    std::string detail_;
    int sqlite_code_;
};

// The result of every shop operation. A result nobody looks at is a warning
// (an error under CI's -Werror): a forgotten ZPOS_TRY would otherwise drop a
// failure and let the operation go on as if it had worked. `(void)` marks the
// few places where dropping it is meant.
template <typename T>
class [[nodiscard]] Result : public std::expected<T, PosError> {
public:
    using Base = std::expected<T, PosError>;
    using Base::Base;
    Result(Base base) : Base(std::move(base)) {}

    // A result of a lower layer whose failure becomes a PosError (the SQLite
    // layer's); its value, if any, is taken over as it is. It takes any
    // reference, so it is always chosen over std::expected's constructor from
    // a value: a Result<bool> made from a failed lower Result<bool> would
    // otherwise read the failure as the flag `false`.
    template <typename X, typename L = std::remove_cvref_t<X>>
    requires(std::derived_from<L, std::expected<typename L::value_type, typename L::error_type>> &&
             !std::is_same_v<typename L::error_type, PosError> &&
             std::is_constructible_v<PosError, const typename L::error_type&> &&
             (std::is_void_v<T> ? std::is_void_v<typename L::value_type>
                                : std::is_constructible_v<T, typename L::value_type&&>)) Result(X&& other)
        : Base(convert(lower_base(std::forward<X>(other)))) {}

private:
    // The lower result as the std::expected it is, by a cast and never by a
    // constructor, which for a flag would again read it as a value.
    template <typename X, typename L = std::remove_cvref_t<X>>
    static std::expected<typename L::value_type, typename L::error_type> lower_base(X&& other) {
        using Lower = std::expected<typename L::value_type, typename L::error_type>;
        if constexpr (std::is_lvalue_reference_v<X>) return static_cast<const Lower&>(other);
        else return static_cast<Lower&&>(other);
    }

    template <typename U, typename G>
    static Base convert(std::expected<U, G>&& other) {
        if (!other) return Base(std::unexpect, PosError(other.error()));
        if constexpr (std::is_void_v<T>) return Base();
        else return Base(std::in_place, std::move(*other));
    }
};

// A refusal with the system's own text.
inline std::unexpected<PosError> fail(std::string text) { return std::unexpected(PosError::message(std::move(text))); }

template <typename... Args>
std::unexpected<PosError> fail(fmt::format_string<Args...> f, Args&&... args) {
    return std::unexpected(PosError::message(fmt::format(f, std::forward<Args>(args)...)));
}

template <typename... Args>
std::unexpected<PosError> not_found(fmt::format_string<Args...> f, Args&&... args) {
    return std::unexpected(PosError::not_found(fmt::format(f, std::forward<Args>(args)...)));
}

inline std::unexpected<PosError> db_fail(std::string description) {
    return std::unexpected(PosError::db(std::move(description)));
}

}  // namespace zpos

#define ZPOS_CAT_(a, b) a##b
#define ZPOS_CAT(a, b) ZPOS_CAT_(a, b)

// Returns the error of an expected-valued expression from the enclosing
// function; the value, if any, is dropped.
#define ZPOS_TRY(expr)                                                                                       \
    do {                                                                                                     \
        if (auto zpos_try_r_ = (expr); !zpos_try_r_) return std::unexpected(std::move(zpos_try_r_).error()); \
    } while (0)

// `ZPOS_LET(auto x, expr);` declares x from the value of expr, or returns
// its error from the enclosing function.
#define ZPOS_LET(decl, expr) ZPOS_LET_(decl, expr, ZPOS_CAT(zpos_let_r_, __LINE__))
#define ZPOS_LET_(decl, expr, tmp)                            \
    auto tmp = (expr);                                        \
    if (!tmp) return std::unexpected(std::move(tmp).error()); \
    decl = std::move(*tmp)
