// The posting planner: which shop documents of a date range become which
// accounting vouchers, in which order. It reads the shop file and writes
// nothing. Planned against a Books company (the target, its `guid_prefix`)
// it leaves out what that company already holds by the `postings` table;
// planned without one, for the Tally export, it takes every document.
//
// postings: one row per shop document posted into a company, only ever
// written by a posting run.
//   doc         "bill" (a sale or return), "cancel_bill", "receipt",
//               "purchase", "supplier_payment", "cash_move", "day_close"
//   doc_id      the document's id in its own table
//   target      the company's guid_prefix
//   voucher_id  the Books voucher holding it; -1 while its posting is in
//               progress. A document with a -1 row is out of every plan
//               and listed for a person's check until the row is mended.
//   at          the row's last write, local time
//
// Floors: for each document kind and each target, the `meta` row
// "books_floor:{doc}:{target}" holds "{id}|{books_from}": below that id
// every document of the kind is posted or never to be posted (planned to no
// voucher, or dated before that first date of the company), so a plan for
// the company reads only the documents from the floor on. A cancellation
// can befall a bill of any age, so its floor counts in `audit_log` ids: the
// cancellations whose audit rows lie below it are all handled. A floor is
// trusted only while the company's first date is the one it was made with;
// a missing or unreadable one counts as none, and a run puts the new one in
// its place.
#pragma once

#include <array>
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "books/drafts.h"
#include "shop/shop.h"

namespace zpos {

// The planned drafts, sorted by date (stably: within a date per-bill
// vouchers, day vouchers, cancellations, receipts, purchases, supplier
// payments, cash moves, day closes, each kind in document order), and the
// documents whose posting was left in progress ("bill 12", "receipt 3").
struct BookPlan {
    std::vector<VoucherDraft> drafts;
    std::vector<std::string> needs_check;
};

// Plans the documents dated from `from` to `to` (compared as text) not yet
// posted to `target`, or every one of them when there is no target: final
// bills (walk-in counter sales paid in cash, UPI or card become one
// voucher per date, outlet and tax mode when the books take the day's
// detail; with a target, not while a counter still has that date open),
// the cancellations of bills posted before (with a target only), customer
// receipts, purchases and their returns, supplier payments, cash moves and
// closed days with a cash difference. The first error of any document
// fails the whole plan.
Result<BookPlan> build_book_vouchers(Shop& shop, const std::optional<std::string>& target, std::string_view from,
                                     std::string_view to);

// ---- planning from the floors, for a posting run ----

// The document kinds that keep a floor; "cancel_bill" counts in audit ids.
inline constexpr std::array<std::string_view, 7> kFlooredDocs = {
    "bill", "receipt", "purchase", "supplier_payment", "cash_move", "day_close", "cancel_bill"};

// What a plan from the floors saw of one kind, to move its floor on by.
struct FloorMark {
    std::int64_t used = 0;             // the floor the plan read from
    bool stored = false;               // whether `used` came from a valid row
    std::int64_t top = 0;              // one past the highest id when the plan began
    std::optional<std::int64_t> held;  // the lowest id left pending by the plan itself
    bool unknown = false;              // a pending document whose id the floor cannot count
};

struct PendingPlan {
    BookPlan plan;
    std::array<FloorMark, kFlooredDocs.size()> floors;
    // The audit id of each cancellation planned, by bill id, to hold the
    // cancellations' floor at one that fails.
    std::map<std::int64_t, std::int64_t> cancel_audit_ids;
};

// The whole history's plan for the company `target` whose first date is
// `books_from`, read from the floors: the same drafts and needs-check list
// as build_book_vouchers over "0000-00-00" to "9999-12-31".
Result<PendingPlan> plan_pending(Shop& shop, std::string_view target, std::string_view books_from);

// Moves each floor up to the lowest document still pending after a run
// (one held back, left in progress, or in a draft that failed, as given in
// `failed`), or one past every document the plan saw. Writes only the rows
// that change; a posting run writes them with its audit row, in one commit.
Result<void> advance_floors(Shop& shop, std::string_view target, std::string_view books_from,
                            const PendingPlan& pending, const std::vector<DocRef>& failed);

}  // namespace zpos
