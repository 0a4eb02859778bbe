// Making a ledger in a Books company.
#pragma once

#include <cstdint>
#include <string_view>

#include "tq/company.h"
#include "tq/error.h"

namespace tq {

// Makes the ledger `name` in the group `group` with the party's GSTIN (or
// none), and its edit-log row; answers its id. Debtors and creditors are
// tracked bill by bill when `group` names them exactly. Refuses an empty
// name, an unknown group, the Profit & Loss A/c group, a GSTIN that is not
// one, and a name a ledger or a group already has.
Result<std::int64_t> create_ledger(BookHandle& book, std::string_view name, std::string_view group,
                                   std::string_view gstin);

}  // namespace tq
