#include "books/book_ledger.h"

#include <algorithm>
#include <string_view>

#include "tq/ledger.h"

namespace zpos {

Result<void> ensure_book_ledger(tq::BookHandle& book, const std::vector<LedgerDraft>& ledgers) {
    // A voucher lists a ledger once per line that uses it; after the first
    // the ledger is there, so the others need no lookup.
    std::vector<std::string_view> seen;
    for (const auto& l : ledgers) {
        if (std::find(seen.begin(), seen.end(), l.name) != seen.end()) continue;
        if (!tq::ledger_by_name(book, l.name)) {
            auto made = tq::create_ledger(book, l.name, l.group, l.gstin);
            if (!made) return fail("could not create ledger '{}' in Books: {}", l.name, made.error().text());
        }
        seen.push_back(l.name);
    }
    return {};
}

}  // namespace zpos
