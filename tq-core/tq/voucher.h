// Posting and cancelling vouchers in a Books company.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "tq/company.h"
#include "tq/error.h"

namespace tq {

// A voucher to post. Names are matched trimmed and without regard to ASCII
// case; the date is used as it is.
struct NewVoucher {
    std::string type_name;
    std::string date;       // "YYYY-MM-DD"
    std::string number;     // empty: the type's next number
    std::string narration;  // kept trimmed
    std::string party;      // a ledger name, or empty; kept trimmed
    std::vector<Entry> entries;
};

// Checks the voucher against the company's rules and writes it with its
// entries, its number, its GUID and its edit-log row; answers its id.
// Nothing is written unless every check passes.
Result<std::int64_t> post_voucher(BookHandle& book, const NewVoucher& voucher);

// Marks a voucher cancelled with its edit-log row; a voucher already
// cancelled is left as it is. Not found "voucher {}".
Result<void> cancel_voucher(BookHandle& book, std::int64_t id);

// The edit log's text of a voucher: "Sales #7 2024-04-01 | Cash Dr 118.00;
// Sales Cr 118.00 | counter sale", the narration trimmed.
std::string voucher_summary(std::string_view type_name, std::string_view number, std::string_view date,
                            const std::vector<Entry>& entries, std::string_view narration);

}  // namespace tq
