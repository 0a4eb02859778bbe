// The `pos` dispatcher: one call of the page (a sub-command name and a JSON
// object of arguments) becomes one call of the shop logic on the open shop,
// under its lock, answered as JSON text or an error text.
#pragma once

#include <algorithm>
#include <cstdint>
#include <expected>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "base/dates.h"
#include "base/error.h"
#include "base/record.h"
#include "open_shop.h"
#include "shop/shop.h"

namespace zpos::cmd {

using Json = rec::Json;

// What a sub-command handler gets: the open shop, today's date as taken once
// for this call, and the argument readers over `a`.
class Call {
public:
    Call(OpenShop& open, std::string today, const Json& a) : open_(open), today_(std::move(today)), a_(a) {}

    Shop& shop() { return open_.shop; }
    const std::string& path() const { return open_.path; }
    const std::string& today() const { return today_; }

    // A JSON string as it is; anything else, or nothing, reads as "".
    std::string text(std::string_view key) const;
    // A JSON integer within the signed 64-bit range; anything else reads 0.
    std::int64_t integer(std::string_view key) const;
    // An integer read as above, raised to `least` when it is below it (the
    // smallest limit or width a sub-command works with).
    std::int64_t integer_at_least(std::string_view key, std::int64_t least) const {
        return std::max(integer(key), least);
    }
    // Null or missing is none; a JSON integer is that value; anything else
    // fails with "argument '{}': {}".
    Result<std::optional<std::int64_t>> optional_integer(std::string_view key) const;
    // True unless the value is JSON false.
    bool flag_unless_false(std::string_view key) const;
    // True only for JSON true.
    bool flag_only_true(std::string_view key) const;
    // A record (or list of records) by its JSON form; a missing key reads as
    // null, which no record accepts. Fails with "argument '{}': {}".
    template <typename T>
    Result<T> record(std::string_view key) const {
        auto value = rec::read_argument<T>(a_, key);
        if (!value) return fail("argument '{}': {}", key, value.error());
        return std::move(*value);
    }

private:
    const Json* find(std::string_view key) const;

    OpenShop& open_;
    std::string today_;
    const Json& a_;
};

// ---- answer forms ----

// A sub-command's answer: a JSON value whose objects keep their keys in
// ascending byte order, or the failure `pos_dispatch` turns into the text the
// page shows.
inline Result<Json> answer(const Result<void>& result) {
    if (!result) return std::unexpected(result.error());
    return Json(nullptr);
}

// A saved row's id, a count or an amount; a text; a record or a list of
// records; an optional record (null when there is none).
template <typename T>
Result<Json> answer(const Result<T>& result) {
    if (!result) return std::unexpected(result.error());
    return rec::to_reply(*result);
}

template <typename T>
Result<Json> answer(const Result<std::optional<T>>& result) {
    if (!result) return std::unexpected(result.error());
    if (!*result) return Json(nullptr);
    return rec::to_reply(**result);
}

// ---- the sub-command table ----

using Handler = std::function<Result<Json>(Call&)>;

// Sub-commands by exact, case-sensitive name.
class CommandTable {
public:
    // Adds the handler of `name`. Two handlers under one name would leave one
    // of them never called, so a name added twice stops the program with a
    // message naming it: a fault of the program found as it starts.
    void add(std::string name, Handler handler);
    const Handler* find(std::string_view name) const;
    std::vector<std::string> names() const;

private:
    std::map<std::string, Handler, std::less<>> handlers_;
};

// Every sub-command the program has.
const CommandTable& pos_commands();

// Each area's sub-commands.
void add_login_commands(CommandTable& table);
void add_admin_commands(CommandTable& table);
void add_day_commands(CommandTable& table);
void add_stock_commands(CommandTable& table);
void add_catalogue_commands(CommandTable& table);
void add_party_commands(CommandTable& table);
void add_search_commands(CommandTable& table);
void add_bill_commands(CommandTable& table);
void add_purchase_commands(CommandTable& table);
void add_quote_commands(CommandTable& table);
void add_finalise_commands(CommandTable& table);
void add_held_commands(CommandTable& table);
void add_report_commands(CommandTable& table);
void add_gst_commands(CommandTable& table);
void add_return_commands(CommandTable& table);
void add_books_commands(CommandTable& table);

// One `pos` call: refuses a broken lock and a missing shop, takes today's
// date, finds `cmd` and runs it; the answer is the compact JSON text (invalid
// UTF-8 replaced, so building it never fails) or the error's text, made here
// and nowhere else.
std::expected<std::string, std::string> pos_dispatch(ShopLock& lock, std::string_view cmd, const Json& a);
std::expected<std::string, std::string> pos_dispatch(ShopLock& lock, const CommandTable& table, std::string_view cmd,
                                                     const Json& a);

}  // namespace zpos::cmd
