// A period of the shop's documents as Tally XML, made through a scratch
// ZAVRELO Books company held in memory for the one call: the period is
// planned without a target company, its vouchers posted into the scratch
// company under the core's full rules, and the core writes the two import
// texts. Neither the shop file nor any company file is touched, so an
// export can be repeated for any period.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "shop/shop.h"

namespace zpos {

struct ScratchExport {
    std::string masters_xml;    // the "All Masters" import text
    std::string vouchers_xml;   // the "Vouchers" import text of the period
    std::int64_t vouchers = 0;  // posted into the scratch company; at least 1
};

// The first day of the financial year that holds `from`, from its first
// four characters as the year (2000 when they are no number) and its 6th and
// 7th as the month (1 when they are none), the start month read as 1 to 12:
// "2024-03-15" with an April start gives "2023-04-01".
std::string books_first_day(std::string_view from, std::uint32_t fy_start_month);

// The period from `from` to `to`, both included. Refused, in order: a user
// without the reports right; a `from` or `to` that is not a date (the date
// check's text); an empty shop name ("company name is required"); a ledger
// that cannot be made ("could not create ledger '{}' in Books: {}"); a
// voucher the scratch company refuses ("{narration}: {error}", the first
// one ends the export); a period that gives no voucher ("nothing to export
// in that period"). Cancelled bills are left out; a bill of a day still
// open at its counter is in its day's voucher all the same.
Result<ScratchExport> export_tally(Shop& shop, std::string_view from, std::string_view to);

}  // namespace zpos
