// Users, PINs and roles.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "base/describe.h"
#include "shop/shop.h"

namespace zpos {

// "owner", "manager" or "cashier" (the role's text table in shop/shop.h).
std::string_view role_text(Role role);
// The exact, case-sensitive text form; anything else is refused with
// "'{}' is not a role (owner, manager, cashier)".
Result<Role> parse_role(std::string_view text);

// 16 lowercase hex characters from 8 bytes of the OS random source.
std::string random_hex_id();
// A PIN is 4 to 12 ASCII digits, tested exactly as received.
Result<void> check_pin_rule(std::string_view pin);
// 20,000 chained SHA-256 digests of "salt:pin", as 64 lowercase hex digits.
std::string hash_pin(std::string_view salt, std::string_view pin);

Result<User> get_user(Shop& shop, std::int64_t id);
// Every user, active or not, by id.
Result<std::vector<User>> users(Shop& shop);
Result<std::int64_t> count_active_owners(Shop& shop);

// The refusal of a login whose name or PIN does not match.
PosError wrong_pin_error();
// The active user of that name (trimmed) whose PIN matches; otherwise
// wrong_pin_error(), the same for an unknown name and a wrong PIN.
Result<User> check_login(Shop& shop, std::string_view name, std::string_view pin);

struct UserIn {
    std::int64_t id = 0;  // 0 creates a user
    std::string name;
    Role role = Role::Cashier;
    std::string pin;  // empty keeps the PIN of an existing user
    std::int64_t max_discount_bp = 0;
    std::optional<std::int64_t> outlet_id;
    bool active = true;
};

// Creates or changes a user and answers its id; the shop always keeps one
// active owner. Owners only.
Result<std::int64_t> save_user(Shop& shop, const UserIn& in);

}  // namespace zpos

template <>
struct zpos::rec::Describe<zpos::User> {
    using U = zpos::User;
    static constexpr std::string_view name = "User";
    static constexpr auto fields = std::make_tuple(
        field("id", &U::id), field("name", &U::name), field("role", &U::role),
        field("max_discount_bp", &U::max_discount_bp), field("outlet_id", &U::outlet_id), field("active", &U::active));
};
