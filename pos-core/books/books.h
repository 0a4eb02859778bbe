// The shop's entry points into ZAVRELO Books: a posting run into a Books
// company file, the hook every saving operation calls once its document is
// committed, and the two figures of the link's status.
//
// A run marks each document of a voucher in `postings` with -1, posts or
// cancels the voucher in the company file, then records the voucher's id,
// each statement committing by itself; a voucher the company refuses has
// its marks deleted, so its documents wait for the next run. A run cut
// short between mark and record leaves the -1, which keeps the document out
// of every later plan and in `needs_check` until a person has looked.
//
// meta `books_last_error`: the outcome of the latest live posting, "" after
// a clean one; absent until the first.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "base/describe.h"
#include "shop/shop.h"

namespace zpos {

// The outcome of one posting run.
struct PostResult {
    std::int64_t posted = 0;    // shop documents recorded in the company file
    std::int64_t vouchers = 0;  // vouchers posted or cancelled
    // Documents dated before the company's first date, never to be posted:
    // counted by the runs that meet them, until one has passed them by.
    std::int64_t skipped = 0;
    std::vector<std::string> errors;       // one line per voucher that failed
    std::vector<std::string> needs_check;  // "{doc} {id}" of each document left half-posted
};

// Posts every shop document the company file at `company_path` does not hold
// yet, acting in it as "POS {user}", and writes one audit row ("post",
// "books", "{} documents, {} vouchers, {} errors"). Vouchers dated before the
// company's first date are skipped for good. A voucher that fails is listed in
// `errors` ("{type} {narration}: {error}", or "Cancel voucher {id} (bill
// {number}): {error}") and the run goes on. The run fails, writing no audit
// row, when the company file cannot be opened ("could not open the ZAVRELO
// Books company file: {}"), its meta values read or the plan built; it
// stops on a database error of the shop file.
Result<PostResult> books_post(Shop& shop, std::string_view company_path);

// Called by every saving operation after its transaction has committed. When
// the link posts live, runs `books_post` and keeps its outcome in the `meta`
// row `books_last_error` (the run's error, its error lines joined by "; ",
// or "" after a clean run; a failure to read the settings likewise). It
// never fails the caller: the document is already saved, so whatever goes
// wrong here is only kept in `books_last_error`, or dropped when even that
// cannot be written.
void live_post_hook(Shop& shop);

// The documents a run into the company file would post, cancellations
// counted as one each; those it would skip as too early count too, until a
// run has passed them. Opens the company file as `books_post` does and
// writes nothing.
Result<std::int64_t> count_books_pending(Shop& shop, std::string_view company_path);

// The outcome of the latest live posting; "" before the first.
Result<std::string> load_books_last_error(Shop& shop);

}  // namespace zpos

template <>
struct zpos::rec::Describe<zpos::PostResult> {
    using P = zpos::PostResult;
    static constexpr std::string_view name = "PostResult";
    static constexpr auto fields =
        std::make_tuple(field("posted", &P::posted), field("vouchers", &P::vouchers), field("skipped", &P::skipped),
                        field("errors", &P::errors), field("needs_check", &P::needs_check));
};
