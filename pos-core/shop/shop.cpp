/*
 * Copies out the acting user's name, so logging out cannot invalidate it.
 */
#include "shop/shop.h"

namespace zpos {

std::string current_user_name(const Shop& shop) { return shop.user ? shop.user->name : "system"; }

}  // namespace zpos
