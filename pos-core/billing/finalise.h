// Saving a sale: a draft checked against the counter, the user's rights and
// its payments, priced, numbered and written whole (the bill, its lines,
// payments, the stock leaving the shop, store credit spent, the customer's
// credit and points) in one transaction that also holds every read the
// checks rely on, so two counters cannot both sell the last unit or spend
// one store credit.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "billing/bill.h"
#include "billing/draft.h"
#include "shop/shop.h"

namespace zpos {

struct CountryProfile;

// A bill's number and the two parts it is counted by.
struct BillNumber {
    std::string number;  // "{prefix}{fy}/{seq:05}"
    std::string fy;      // the financial-year label
    std::int64_t seq = 0;

    bool operator==(const BillNumber&) const = default;
};

// The financial-year label of a valid "YYYY-MM-DD" date: "2526" for a year
// starting in April 2025 when the year starts after January, else the
// calendar year in full.
std::string fy_label(std::string_view date, std::uint32_t fy_start_month);

// The next number of the outlet's series of that kind ("sale" uses the bill
// prefix, any other kind the return prefix) for the date's financial year,
// counting cancelled bills too. "not found: outlet {}" for an unknown outlet.
Result<BillNumber> next_bill_number(Shop& shop, std::int64_t outlet_id, std::string_view kind, std::string_view date);

// The same with the country profile the caller has already read.
Result<BillNumber> next_bill_number(Shop& shop, std::int64_t outlet_id, std::string_view kind, std::string_view date,
                                    const CountryProfile& profile);

// Saves the draft as a sale and answers it as load_bill reads it. Refused
// with the first failing check and nothing written. Once the bill is
// committed nothing can fail the call.
Result<Bill> finalise_bill(Shop& shop, const Draft& draft);

}  // namespace zpos
