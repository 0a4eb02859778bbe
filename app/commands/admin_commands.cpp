// Sub-commands that look after the shop itself: users, the audit log,
// settings, outlets and backup.
#include <vector>

#include "dispatch.h"
#include "shop/audit.h"
#include "shop/country.h"
#include "shop/outlets.h"
#include "shop/settings.h"
#include "shop/shop_file.h"
#include "shop/users.h"

namespace zpos::cmd {

namespace {

Result<Json> save_user_command(Call& c) {
    // The role is turned into a role before anything else is read, so a bad
    // role is the answer whatever else is wrong.
    UserIn in;
    ZPOS_LET(in.role, parse_role(c.text("role")));
    in.id = c.integer("id");
    in.name = c.text("name");
    in.pin = c.text("pin");
    in.max_discount_bp = c.integer("max_discount_bp");
    ZPOS_LET(in.outlet_id, c.optional_integer("outlet_id"));
    in.active = c.flag_unless_false("active");
    return answer(save_user(c.shop(), in));
}

// Everything the page needs to show amounts, taxes and outlets, in one call.
struct SettingsAnswer {
    std::vector<Outlet> outlets;
    CountryProfile profile;
    std::vector<CountryProfile> profiles;
    Settings settings;
    std::vector<GstState> states;
};

}  // namespace

}  // namespace zpos::cmd

template <>
struct zpos::rec::Describe<zpos::cmd::SettingsAnswer> {
    using A = zpos::cmd::SettingsAnswer;
    static constexpr std::string_view name = "SettingsAnswer";
    static constexpr auto fields =
        std::make_tuple(field("outlets", &A::outlets), field("profile", &A::profile), field("profiles", &A::profiles),
                        field("settings", &A::settings), field("states", &A::states));
};

namespace zpos::cmd {

namespace {

Result<Json> settings_command(Call& c) {
    ZPOS_LET(auto settings, load_settings(c.shop()));
    ZPOS_LET(auto all_outlets, outlets(c.shop()));
    auto profiles = country_profiles();
    auto states = gst_states();
    return rec::to_reply(SettingsAnswer{
        .outlets = std::move(all_outlets),
        .profile = country_profile(settings),
        .profiles = {profiles.begin(), profiles.end()},
        .settings = std::move(settings),
        .states = {states.begin(), states.end()},
    });
}

}  // namespace

void add_admin_commands(CommandTable& table) {
    table.add("users", [](Call& c) { return answer(users(c.shop())); });
    table.add("save_user", save_user_command);
    table.add("audit_log", [](Call& c) { return answer(audit_log(c.shop())); });
    table.add("settings", settings_command);
    table.add("save_settings", [](Call& c) -> Result<Json> {
        ZPOS_LET(auto settings, c.record<Settings>("settings"));
        return answer(save_settings(c.shop(), settings));
    });
    table.add("outlets", [](Call& c) { return answer(outlets(c.shop())); });
    table.add("save_outlet", [](Call& c) -> Result<Json> {
        ZPOS_LET(auto outlet, c.record<Outlet>("outlet"));
        return answer(save_outlet(c.shop(), outlet));
    });
    table.add("backup", [](Call& c) { return answer(backup(c.shop(), c.text("dest"))); });
}

}  // namespace zpos::cmd
