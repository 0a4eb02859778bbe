// The shop handle every operation receives, the shop file's schema and the
// small helpers nearly every operation uses.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "db.h"
#include "error.h"

namespace zpos {

enum class Role { Owner, Manager, Cashier };

// A row of `users` as loaded; the PIN salt and hash never leave the table.
struct User {
    std::int64_t id = 0;
    std::string name;
    Role role = Role::Cashier;
    std::int64_t max_discount_bp = 0;
    std::optional<std::int64_t> outlet_id;
    bool active = true;
};

// The open shop file's connection and whoever is logged in.
struct Shop {
    db::Connection db;
    std::optional<User> user;
};

// The version stored under `meta` key schema_version; a file with any other
// value is not opened.
inline constexpr std::int64_t kSchemaVersion = 1;

// Foreign-key enforcement and the 5 s busy wait hold per connection, so
// every connection to a shop file sets them first. Neither works inside a
// transaction.
Result<void> set_connection_options(db::Connection& db);

// Switches the file to write-ahead logging (kept in the file itself).
Result<void> set_wal(db::Connection& db);

// Creates every table, index and trigger of a new shop file. The caller sets
// the journal mode first and runs this inside its transaction.
Result<void> create_schema(db::Connection& db);

// A constraint failure (unique, check, foreign key, a trigger's abort)
// becomes `message`; any other error passes through unchanged.
PosError map_constraint_error(PosError error, std::string_view message);

// Refuses a text that is not a real YYYY-MM-DD date from year 2000 on.
Result<void> check_date(std::string_view text);

// Today's local date as the database sees it.
Result<std::string> shop_today(Shop& shop);

// The counter name trimmed; "1" when nothing is left.
std::string counter_name(std::string_view text);

// The logged-in user's name, or "system" when nobody is logged in.
std::string current_user_name(const Shop& shop);

// Appends one row to the append-only audit log for the current user.
Result<void> write_audit(Shop& shop, std::string_view action, std::string_view entity,
                         std::optional<std::int64_t> entity_id, std::string_view detail);

// The refusal of a login whose name or PIN does not match.
PosError wrong_pin_error();

}  // namespace zpos
