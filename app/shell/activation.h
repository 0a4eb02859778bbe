// Activation: the step every successful create, open or demo build of a shop
// file ends with.
#pragma once

#include <cstdint>
#include <expected>
#include <string>
#include <vector>

#include "app_state.h"
#include "base/record.h"
#include "shop/outlets.h"
#include "shop/settings.h"
#include "shop/shop.h"

namespace zpos::shell {

// What the page needs to show the login screen of the shop just activated.
struct ShopInfo {
    std::string path;  // as the page passed it
    Settings settings;
    std::vector<Outlet> outlets;     // by id
    std::vector<std::string> users;  // names of the active users, by id
    std::int64_t prefs_outlet = 0;
    std::string prefs_counter;
};

// Loads what the login screen shows, then switches the file to the WAL
// journal, moves `path` to the front of the recent list, and makes `shop`
// the open shop (ending any other and its login). On a failure `shop` is
// dropped and the open shop stays as it was; a failed read leaves the file
// untouched.
std::expected<ShopInfo, std::string> activate_shop(AppState& state, const std::string& path, Shop shop);

// The answer text of an activation, keys in field order throughout.
std::string shop_info_text(const ShopInfo& info);

}  // namespace zpos::shell

template <>
struct zpos::rec::Describe<zpos::shell::ShopInfo> {
    using S = zpos::shell::ShopInfo;
    static constexpr std::string_view name = "ShopInfo";
    static constexpr auto fields = std::make_tuple(
        field("path", &S::path), field("settings", &S::settings), field("outlets", &S::outlets),
        field("users", &S::users), field("prefs_outlet", &S::prefs_outlet), field("prefs_counter", &S::prefs_counter));
};
