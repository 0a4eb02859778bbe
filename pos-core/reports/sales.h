// The sales of a period: one summary of counts and money with the payments
// split by mode, and the bill lines grouped by category, staff, item, hour
// or day. Only final bills count; a sale adds and a return subtracts; the
// period is every bill whose date text lies from `from` to `to`, both
// included, compared as text; outlet 0 means every outlet. Both only read,
// and only owners and managers may see them.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "base/describe.h"
#include "shop/counter_day.h"
#include "shop/shop.h"

namespace zpos {

// The figures of a period. Money in paise, signed: sales minus returns.
struct SalesSummary {
    std::int64_t bills = 0;      // final sales
    std::int64_t returns = 0;    // final returns
    std::int64_t cancelled = 0;  // cancelled bills of either kind, at the outlet asked
    std::int64_t gross = 0;
    std::int64_t discount = 0;
    std::int64_t taxable = 0;
    std::int64_t cgst = 0;
    std::int64_t sgst = 0;
    std::int64_t igst = 0;
    std::int64_t cess = 0;
    std::int64_t round_off = 0;
    std::int64_t net_sales = 0;      // the bills' totals
    std::int64_t cost = 0;           // the goods' cost at the time of sale
    std::int64_t profit = 0;         // taxable - cost
    std::int64_t avg_bill = 0;       // net_sales / bills, truncated; 0 without sales
    std::vector<ModeTotal> by_mode;  // payments per mode, largest amount first

    bool operator==(const SalesSummary&) const = default;
};

// One group of bill lines. Quantities in thousandths of the base unit.
struct GroupedRow {
    std::string key;
    std::string label;
    std::int64_t qty = 0;
    std::int64_t bills = 0;  // distinct bills with a line in the group, returns too
    std::int64_t taxable = 0;
    std::int64_t tax = 0;  // CGST + SGST + IGST + cess
    std::int64_t total = 0;
    std::int64_t cost = 0;  // each line's quantity at its unit cost, rounded per line
    std::int64_t profit = 0;

    bool operator==(const GroupedRow&) const = default;
};

// How the lines are grouped: three SQL fragments over the lines `l`, their
// bills `b` and items `i`, pasted into the query. They are the program's
// own fixed texts, never anything a user typed: the key (column 1), its
// label (column 2) and the ORDER BY terms (column 7 is the total).
struct Grouping {
    std::string_view key;
    std::string_view label;
    std::string_view order;
};

// The period's summary at the outlet. Refuses anyone but owners and
// managers before reading anything; a sum past 64 bits is a database error.
// The figures come from the daily totals the file keeps; where one of the
// period's is unknown (an amount past 64 bits or not a whole number), from
// the bills themselves, which gives the same answer, refusals included.
Result<SalesSummary> sales_summary(Shop& shop, std::string_view from, std::string_view to, std::int64_t outlet_id);

// The summary read bill by bill and payment by payment, never from the
// daily totals: what `sales_summary` falls back on, and what its answers
// are checked against.
Result<SalesSummary> sales_summary_by_bills(Shop& shop, std::string_view from, std::string_view to,
                                            std::int64_t outlet_id);

// The period's lines at the outlet, one row per key, in the grouping's
// order. A text key is kept, an integer key written in digits, any other
// key (null, a real number, a blob) read as "". Refuses as above.
Result<std::vector<GroupedRow>> grouped(Shop& shop, std::string_view from, std::string_view to, std::int64_t outlet_id,
                                        const Grouping& by);

}  // namespace zpos

template <>
struct zpos::rec::Describe<zpos::SalesSummary> {
    using S = zpos::SalesSummary;
    static constexpr std::string_view name = "SalesSummary";
    static constexpr auto fields = std::make_tuple(
        field("bills", &S::bills), field("returns", &S::returns), field("cancelled", &S::cancelled),
        field("gross", &S::gross), field("discount", &S::discount), field("taxable", &S::taxable),
        field("cgst", &S::cgst), field("sgst", &S::sgst), field("igst", &S::igst), field("cess", &S::cess),
        field("round_off", &S::round_off), field("net_sales", &S::net_sales), field("cost", &S::cost),
        field("profit", &S::profit), field("avg_bill", &S::avg_bill), field("by_mode", &S::by_mode));
};

template <>
struct zpos::rec::Describe<zpos::GroupedRow> {
    using G = zpos::GroupedRow;
    static constexpr std::string_view name = "GroupedRow";
    static constexpr auto fields =
        std::make_tuple(field("key", &G::key), field("label", &G::label), field("qty", &G::qty),
                        field("bills", &G::bills), field("taxable", &G::taxable), field("tax", &G::tax),
                        field("total", &G::total), field("cost", &G::cost), field("profit", &G::profit));
};
