// The error every shop operation returns, and the result type built on it.
#pragma once

#include <expected>
#include <string>
#include <utility>

#include <fmt/format.h>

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

template <typename T>
using Result = std::expected<T, PosError>;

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
#define ZPOS_TRY(expr)                                                       \
    do {                                                                     \
        if (auto zpos_try_r_ = (expr); !zpos_try_r_)                         \
            return std::unexpected(std::move(zpos_try_r_).error());          \
    } while (0)

// `ZPOS_LET(auto x, expr);` declares x from the value of expr, or returns
// its error from the enclosing function.
#define ZPOS_LET(decl, expr) ZPOS_LET_(decl, expr, ZPOS_CAT(zpos_let_r_, __LINE__))
#define ZPOS_LET_(decl, expr, tmp)                                           \
    auto tmp = (expr);                                                       \
    if (!tmp) return std::unexpected(std::move(tmp).error());                \
    decl = std::move(*tmp)
