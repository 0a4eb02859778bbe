// Making the ledgers a planned voucher posts to, before it is posted.
#pragma once

#include <vector>

#include "base/error.h"
#include "books/drafts.h"
#include "tq/company.h"

namespace zpos {

// Creates each listed ledger the company lacks (looked up trimmed and
// without regard to ASCII case) under the core's rules for a new ledger;
// ledgers that exist are left as they are. The first one that cannot be
// made ends the call with "could not create ledger '{}' in Books: {}" (the
// name as listed, the core's text); those made before it stay.
Result<void> ensure_book_ledger(tq::BookHandle& book, const std::vector<LedgerDraft>& ledgers);

}  // namespace zpos
