// The shop handle every operation receives and who is logged in on it.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "base/db.h"
#include "base/describe.h"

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

// The logged-in user's name, or "system" when nobody is logged in.
std::string current_user_name(const Shop& shop);

}  // namespace zpos

// The stored text of a role, in users.role and in every answer.
template <>
struct zpos::rec::EnumTable<zpos::Role> {
    static constexpr std::string_view noun = "a role";
    static constexpr std::array entries = {
        EnumEntry<zpos::Role>{zpos::Role::Owner, "owner"},
        EnumEntry<zpos::Role>{zpos::Role::Manager, "manager"},
        EnumEntry<zpos::Role>{zpos::Role::Cashier, "cashier"},
    };
};
