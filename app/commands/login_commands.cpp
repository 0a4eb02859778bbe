// Logging in and out of the open shop, and what the page may show.
#include "dispatch.h"
#include "shop/audit.h"
#include "shop/rights.h"
#include "shop/users.h"

namespace zpos::cmd {

namespace {

Result<User> login(Shop& shop, std::string_view name, std::string_view pin) {
    ZPOS_LET(auto user, check_login(shop, name, pin));

    // The audit row names the user logging in, so the login takes effect
    // first; a login whose row cannot be written is undone, so nobody works
    // under a name the log never saw arrive.
    std::optional<User> previous = std::exchange(shop.user, user);
    if (auto written = write_audit(shop, "login", "user", user.id, ""); !written) {
        shop.user = std::move(previous);
        return std::unexpected(written.error());
    }
    return user;
}

// The screens and buttons the page offers; the operations check the role
// again themselves, so this map grants nothing.
Json permission_map(Shop& shop) {
    bool owner = shop.user && shop.user->role == Role::Owner;
    bool manager = shop.user && shop.user->role == Role::Manager;
    bool staff = owner || manager;
    Json can = Json::object();
    can["cancel"] = staff;
    can["items"] = staff;
    can["price"] = staff;
    can["purchase"] = staff;
    can["reports"] = staff;
    can["return"] = role_allows(shop, Action::SalesReturns);
    can["settings"] = owner;
    can["stock"] = staff;
    can["users"] = owner;
    return can;
}

}  // namespace

void add_login_commands(CommandTable& table) {
    table.add("login", [](Call& c) { return answer(login(c.shop(), c.text("name"), c.text("pin"))); });
    table.add("logout", [](Call& c) -> Result<Json> {
        c.shop().user.reset();
        return Json(nullptr);
    });
    table.add("whoami", [](Call& c) -> Result<Json> {
        Json out = Json::object();
        out["can"] = permission_map(c.shop());
        out["path"] = c.path();
        out["today"] = c.today();
        out["user"] = c.shop().user ? rec::to_reply(*c.shop().user) : Json(nullptr);
        return out;
    });
}

}  // namespace zpos::cmd
