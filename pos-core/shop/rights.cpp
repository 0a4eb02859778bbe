/*
 * Decides from the logged-in user's role whether an action is permitted, and turns a refusal into
 * an error a caller can return before it changes anything.
 */
#include "shop/rights.h"

#include "shop/settings.h"

namespace zpos {

bool role_allows(Shop& shop, Action action) {
    if (!shop.user) return false;
    switch (shop.user->role) {
        case Role::Owner: return true;
        // Managers are refused by name and cashiers by default, so an action newly added to the
        // enum is open to managers and closed to cashiers.
        case Role::Manager: return action != Action::OutletsAndSettings && action != Action::Users;
        case Role::Cashier:
            switch (action) {
                case Action::CounterWork:
                case Action::Customers:
                case Action::CloseDay: return true;
                case Action::SalesReturns: {
                    // Settings that cannot be read grant nothing extra.
                    auto settings = load_settings(shop);
                    return settings && settings->cashier_can_return;
                }
                default: return false;
            }
    }
    return false;
}

Result<void> require_role(Shop& shop, Action action) {
    // Tested first because role_allows also answers false when nobody is logged in, and the
    // message below needs a user's name.
    if (!shop.user) return fail("please log in first");
    if (!role_allows(shop, action))
        return fail("{} cannot do this; ask the owner or a manager", current_user_name(shop));
    return {};
}

}  // namespace zpos
