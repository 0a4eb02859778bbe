/*
 * Turns one named call with JSON arguments into a handler run on the open shop, and its reply into
 * text. `pos_dispatch` takes the lock; inside it `run` checks for a shop, builds a `Call` and
 * looks the name up in a `CommandTable`, and the handler reads its arguments through that `Call`.
 * The program's own table is built on the first use of `pos_commands` and shared from then on.
 */
#include "dispatch.h"
#include "base/dates.h"

#include <cstdio>
#include <cstdlib>
#include <limits>

namespace zpos::cmd {

// ---- argument readers ----

const Json* Call::find(std::string_view key) const {
    // Arguments sent as a list or a bare number count as having no keys, so each reader falls back
    // to its answer for a missing value.
    if (!a_.is_object()) return nullptr;
    auto it = a_.find(key);
    return it == a_.end() ? nullptr : &*it;
}

std::string Call::text(std::string_view key) const {
    const Json* v = find(key);
    if (!v || !v->is_string()) return {};
    return v->get<std::string>();
}

std::int64_t Call::integer(std::string_view key) const {
    const Json* v = find(key);
    if (!v) return 0;
    // Tested first because `is_number_integer` also holds for unsigned values.
    // 9223372036854775808, one above the signed maximum, reads as 0 here; the plain conversion
    // below would make it negative.
    if (v->is_number_unsigned()) {
        auto u = v->get<std::uint64_t>();
        return u > static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max()) ? 0
                                                                                        : static_cast<std::int64_t>(u);
    }
    if (v->is_number_integer()) return v->get<std::int64_t>();
    return 0;
}

Result<std::optional<std::int64_t>> Call::optional_integer(std::string_view key) const {
    return record<std::optional<std::int64_t>>(key);
}

bool Call::flag_unless_false(std::string_view key) const {
    const Json* v = find(key);
    // Missing, null, 0 and "no" all count as true.
    return !(v && v->is_boolean() && !v->get<bool>());
}

bool Call::flag_only_true(std::string_view key) const {
    const Json* v = find(key);
    return v && v->is_boolean() && v->get<bool>();
}

// ---- the table ----

void CommandTable::add(std::string name, Handler handler) {
    auto [at, added] = handlers_.try_emplace(std::move(name), std::move(handler));
    if (!added) {
        // `name` may have been moved from by now, so the message uses the key held in the table.
        fmt::print(stderr, "sub-command '{}' is added twice\n", at->first);
        std::abort();
    }
}

const Handler* CommandTable::find(std::string_view name) const {
    auto it = handlers_.find(name);
    return it == handlers_.end() ? nullptr : &it->second;
}

std::vector<std::string> CommandTable::names() const {
    std::vector<std::string> out;
    out.reserve(handlers_.size());
    // The map iterates by key, which gives the names in ascending byte order.
    for (const auto& [name, handler] : handlers_) out.push_back(name);
    return out;
}

const CommandTable& pos_commands() {
    static const CommandTable table = [] {
        CommandTable t;
        add_login_commands(t);
        add_admin_commands(t);
        add_day_commands(t);
        add_stock_commands(t);
        add_catalogue_commands(t);
        add_party_commands(t);
        add_search_commands(t);
        add_bill_commands(t);
        add_purchase_commands(t);
        add_quote_commands(t);
        add_finalise_commands(t);
        add_held_commands(t);
        add_report_commands(t);
        add_gst_commands(t);
        add_return_commands(t);
        add_books_commands(t);
        return t;
    }();
    return table;
}

// ---- one call ----

namespace {

Result<Json> run(std::optional<OpenShop>& open, const CommandTable& table, std::string_view cmd, const Json& a) {
    // Checked before the lookup, so without a shop even an unknown name gets this answer.
    if (!open) return fail("No shop file is open.");
    Call call(*open, today_string(), a);
    const Handler* handler = table.find(cmd);
    if (!handler) return fail("unknown command {}", cmd);
    return (*handler)(call);
}

}  // namespace

std::expected<std::string, std::string> pos_dispatch(ShopLock& lock, std::string_view cmd, const Json& a) {
    return pos_dispatch(lock, pos_commands(), cmd, a);
}

std::expected<std::string, std::string> pos_dispatch(ShopLock& lock, const CommandTable& table, std::string_view cmd,
                                                     const Json& a) {
    // The answer is built and written out while the lock is held, so nothing
    // the handler returned can change under it.
    return lock.with([&](std::optional<OpenShop>& open) -> std::expected<std::string, std::string> {
        Result<Json> reply = run(open, table, cmd, a);
        if (!reply) return std::unexpected(reply.error().text());
        return rec::dump_compact(*reply);
    });
}

}  // namespace zpos::cmd
