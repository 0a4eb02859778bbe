// What a plan of postings is made of: the vouchers planned from shop
// documents, the ledgers each needs first and the documents each covers.
// Amounts are signed paise, a positive amount a debit.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "tq/voucher.h"

namespace zpos {

// A ledger a voucher posts to, which must exist in the company first.
struct LedgerDraft {
    std::string name;
    std::string group;  // the parent group's name
    std::string gstin;  // the party's, or empty

    bool operator==(const LedgerDraft&) const = default;
};

// A shop document by its word ("bill", "cancel_bill", "receipt", "purchase",
// "supplier_payment", "cash_move", "day_close") and its id in its own table.
struct DocRef {
    std::string doc;
    std::int64_t doc_id = 0;

    bool operator==(const DocRef&) const = default;
};

enum class DraftAction { New, Cancel };

// One planned step: post `voucher` as a new voucher, or cancel the Books
// voucher `cancel_id`.
struct VoucherDraft {
    DraftAction action = DraftAction::New;
    std::int64_t cancel_id = 0;  // Cancel only
    std::vector<DocRef> docs;    // one postings row each
    std::string date;            // the documents' date; the voucher's too
    tq::NewVoucher voucher;      // every text empty and no entries for Cancel
    std::vector<LedgerDraft> ledgers_to_ensure;
    // Cancel only: the cancelled bill's number, which the voucher's empty
    // texts cannot carry into the line of a failed cancellation.
    std::string cancel_number;
};

bool operator==(const VoucherDraft& a, const VoucherDraft& b);

}  // namespace zpos
