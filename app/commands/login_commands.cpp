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
struct Permissions {
    bool cancel = false;
    bool items = false;
    bool price = false;
    bool purchase = false;
    bool reports = false;
    bool sales_return = false;
    bool settings = false;
    bool stock = false;
    bool users = false;
};

// Who is working, in which shop file, on which day, and what the page offers
// them.
struct WhoAmI {
    Permissions can;
    std::string path;
    std::string today;
    std::optional<User> user;
};

}  // namespace

}  // namespace zpos::cmd

template <>
struct zpos::rec::Describe<zpos::cmd::Permissions> {
    using P = zpos::cmd::Permissions;
    static constexpr std::string_view name = "Permissions";
    static constexpr auto fields = std::make_tuple(
        field("cancel", &P::cancel), field("items", &P::items), field("price", &P::price),
        field("purchase", &P::purchase), field("reports", &P::reports), field("return", &P::sales_return),
        field("settings", &P::settings), field("stock", &P::stock), field("users", &P::users));
};

template <>
struct zpos::rec::Describe<zpos::cmd::WhoAmI> {
    using W = zpos::cmd::WhoAmI;
    static constexpr std::string_view name = "WhoAmI";
    static constexpr auto fields = std::make_tuple(field("can", &W::can), field("path", &W::path),
                                                   field("today", &W::today), field("user", &W::user));
};

// The logged-in user or null. The codecs have no optional record yet, and
// this answer is only ever written, so only writing is given.
template <>
struct zpos::rec::Codec<std::optional<zpos::User>> {
    static std::string expected() { return "option"; }
    template <typename J>
    static J write(const std::optional<zpos::User>& v) {
        return v ? Codec<zpos::User>::write<J>(*v) : J(nullptr);
    }
};

namespace zpos::cmd {

namespace {

Permissions permissions(Shop& shop) {
    bool owner = shop.user && shop.user->role == Role::Owner;
    bool manager = shop.user && shop.user->role == Role::Manager;
    bool staff = owner || manager;
    return Permissions{
        .cancel = staff,
        .items = staff,
        .price = staff,
        .purchase = staff,
        .reports = staff,
        .sales_return = role_allows(shop, Action::SalesReturns),
        .settings = owner,
        .stock = staff,
        .users = owner,
    };
}

}  // namespace

void add_login_commands(CommandTable& table) {
    table.add("login", [](Call& c) { return answer(login(c.shop(), c.text("name"), c.text("pin"))); });
    table.add("logout", [](Call& c) -> Result<Json> {
        c.shop().user.reset();
        return Json(nullptr);
    });
    table.add("whoami", [](Call& c) -> Result<Json> {
        return rec::to_reply(WhoAmI{
            .can = permissions(c.shop()),
            .path = c.path(),
            .today = c.today(),
            .user = c.shop().user,
        });
    });
}

}  // namespace zpos::cmd
