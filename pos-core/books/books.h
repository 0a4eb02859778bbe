// The shop's entry points into ZAVRELO Books: a posting run into a Books
// company file, and the hook every saving operation calls once its document
// is committed.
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
    std::int64_t posted = 0;               // shop documents recorded in the company file
    std::int64_t vouchers = 0;             // vouchers posted or cancelled
    std::int64_t skipped = 0;              // documents dated before the company's first date
    std::vector<std::string> errors;       // one line per voucher that failed
    std::vector<std::string> needs_check;  // "bill {}" for each bill left half-posted
};

// Posts every shop document the company file at `company_path` does not hold
// yet. A voucher that fails is listed in `errors` and the run goes on; the
// run itself fails when the company file cannot be used.
Result<PostResult> books_post(Shop& shop, std::string_view company_path);

// Called by every saving operation after its transaction has committed. When
// the link posts live, runs `books_post` and keeps its outcome in the `meta`
// row `books_last_error` ("" after a clean run). It never fails the caller:
// the document is already saved, so whatever goes wrong here is only kept in
// `books_last_error`, or dropped when even that cannot be written.
void live_post_hook(Shop& shop);

}  // namespace zpos

template <>
struct zpos::rec::Describe<zpos::PostResult> {
    using P = zpos::PostResult;
    static constexpr std::string_view name = "PostResult";
    static constexpr auto fields =
        std::make_tuple(field("posted", &P::posted), field("vouchers", &P::vouchers), field("skipped", &P::skipped),
                        field("errors", &P::errors), field("needs_check", &P::needs_check));
};
