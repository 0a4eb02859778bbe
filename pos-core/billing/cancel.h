// Cancelling a saved sale or return. A bill is never deleted: it keeps its
// number, lines and payments, is marked "cancelled" with the reason, and
// everything it did outside its own rows is undone in the same transaction:
// each of its stock moves is reversed by a "cancel" move, the store credit a
// sale spent is given back and the one a return issued is deleted, its
// entries on the customer's account are reversed by a "cancel" row dated
// with the bill, and the loyalty points it added or took are put right (a
// customer may go below 0 when points were spent since).
#pragma once

#include <cstdint>
#include <string_view>

#include "shop/shop.h"

namespace zpos {

// Cancels the bill with the trimmed reason. Refused, in order, with nothing
// written: a user who may not cancel bills; a reason of blanks; an unknown
// bill; a bill already cancelled; a sale with returns still final against
// it; a return whose store credit has been spent in part. Of two counters
// cancelling one bill at once, the second finds it cancelled.
Result<void> cancel_bill(Shop& shop, std::int64_t bill_id, std::string_view reason);

}  // namespace zpos
