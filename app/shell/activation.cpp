#include "activation.h"

#include <algorithm>

#include "prefs.h"
#include "shop/shop_file.h"
#include "shop/users.h"

namespace zpos::shell {

std::expected<ShopInfo, std::string> activate_shop(AppState& state, const std::string& path, Shop shop) {
    ShopInfo info;
    info.path = path;
    auto settings = load_settings(shop);
    if (!settings) return std::unexpected(settings.error().text());
    info.settings = std::move(*settings);
    auto all_outlets = outlets(shop);
    if (!all_outlets) return std::unexpected(all_outlets.error().text());
    info.outlets = std::move(*all_outlets);
    auto all_users = users(shop);
    if (!all_users) return std::unexpected(all_users.error().text());
    for (const auto& user : *all_users)
        if (user.active) info.users.push_back(user.name);
    // Only a file whose every read above succeeded is switched to the WAL
    // journal, so a damaged file that is refused stays exactly as it was.
    if (auto wal = start_using(shop); !wal) return std::unexpected(wal.error().text());

    // The preferences are written before the open-shop lock is taken, so no
    // command ever holds both locks.
    Prefs prefs = load_prefs(state);
    std::erase(prefs.recent, path);
    prefs.recent.insert(prefs.recent.begin(), path);
    if (prefs.recent.size() > kMaxRecent) prefs.recent.resize(kMaxRecent);
    save_prefs(state, prefs);
    Prefs now = load_prefs(state);
    info.prefs_outlet = now.outlet_id;
    info.prefs_counter = now.counter;

    auto installed = state.open_shop().replace(cmd::OpenShop{std::move(shop), path});
    if (!installed) return std::unexpected(installed.error());
    return info;
}

std::string shop_info_text(const ShopInfo& info) { return rec::dump_compact(rec::to_ordered(info)); }

}  // namespace zpos::shell
