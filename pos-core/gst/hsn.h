// The HSN summary: the goods sold in a period by HSN code, base unit and
// tax rate, returns subtracted, with the sales to GST-registered buyers
// (B2B) kept apart from the rest. The GSTR-1 return's HSN table is built
// from it.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "base/describe.h"
#include "shop/shop.h"

namespace zpos {

// One HSN code, base unit, rate and B2B flag. Sums are signed: a sale's
// lines add, a return's lines subtract. Money in paise, quantities in
// thousandths of `unit`.
struct HsnRow {
    std::string hsn;          // as the lines carry it; empty when none was recorded
    std::string description;  // the greatest of the items' names as the catalogue has them now
    std::string unit;         // the items' base unit as the catalogue has it now
    std::int64_t rate_bp = 0;
    std::int64_t qty = 0;
    std::int64_t taxable = 0;
    std::int64_t cgst = 0;
    std::int64_t sgst = 0;
    std::int64_t igst = 0;
    std::int64_t cess = 0;
    std::int64_t total = 0;
    bool b2b = false;  // the bills carry a customer GSTIN

    bool operator==(const HsnRow&) const = default;
};

// The final bills dated from `from` to `to` (both included, compared as
// text, not checked) that carry GST: B2B rows first, then by HSN code, rate
// and unit. Rows that net to zero stay. Owners and managers only.
Result<std::vector<HsnRow>> hsn_summary(Shop& shop, std::string_view from, std::string_view to);

}  // namespace zpos

// The fields are the summary query's columns in this order.
template <>
struct zpos::rec::Describe<zpos::HsnRow> {
    using H = zpos::HsnRow;
    static constexpr std::string_view name = "HsnRow";
    static constexpr auto fields =
        std::make_tuple(field("hsn", &H::hsn), field("description", &H::description), field("unit", &H::unit),
                        field("rate_bp", &H::rate_bp), field("qty", &H::qty), field("taxable", &H::taxable),
                        field("cgst", &H::cgst), field("sgst", &H::sgst), field("igst", &H::igst),
                        field("cess", &H::cess), field("total", &H::total), field("b2b", &H::b2b));
};
