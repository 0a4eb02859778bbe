// The rights check every changing operation makes first.
#pragma once

#include "base/error.h"
#include "shop/shop.h"

namespace zpos {

// What a right is asked for, by number.
enum class Action : int {
    CounterWork = 0,
    SalesReturns = 1,
    CancelBill = 2,
    Unused = 3,
    Catalogue = 4,
    Purchases = 5,
    StockAdjustments = 6,
    Reports = 7,
    OutletsAndSettings = 8,
    Users = 9,
    Customers = 10,
    CloseDay = 11,
};

// Whether the logged-in user may take the action; nobody logged in may not.
bool role_allows(Shop& shop, Action action);
// "please log in first", or "{} cannot do this; ask the owner or a manager".
Result<void> require_role(Shop& shop, Action action);

}  // namespace zpos
