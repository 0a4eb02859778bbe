// The back office's two stock lists: what is on hand with its value at cost
// and which lines are down to their reorder level, and which batches in
// stock expire by a date. Both only read, and ask for no right.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "base/describe.h"
#include "shop/shop.h"

namespace zpos {

// One line of the stock report: an active variant of an item, or the item
// itself when it has no active variant.
struct StockRow {
    std::int64_t outlet_id = 0;  // the outlet asked (0 = all outlets), the same in every row
    std::int64_t item_id = 0;
    std::int64_t variant_id = 0;  // 0 for the item itself
    std::string code;
    std::string name;
    std::string variant;  // the variant's label; empty for the item itself
    std::string unit;
    std::int64_t qty = 0;    // thousandths; below 0 when sold beyond the stock
    std::int64_t value = 0;  // paise, at the item's cost; 0 for negative stock
    std::int64_t reorder_level = 0;
    bool low = false;  // a reorder level is set and the stock is at or below it

    bool operator==(const StockRow&) const = default;
};

// One batch in stock that expires by the date asked.
struct ExpiryRow {
    std::int64_t item_id = 0;
    std::string name;  // the item's
    std::string batch_no;
    std::string expiry;    // "YYYY-MM-DD"
    std::int64_t qty = 0;  // the batch's stock in thousandths, always above 0
    bool expired = false;  // the expiry lies before today

    bool operator==(const ExpiryRow&) const = default;
};

// Active goods (no services) at the outlet (0 = all outlets), by item name
// then variant id; only the low rows when `low_only`.
Result<std::vector<StockRow>> stock_report(Shop& shop, std::int64_t outlet_id, bool low_only);

// Batches with an expiry on or before `until` and stock at the outlet (0 =
// all outlets), by expiry then batch id, inactive items' batches too. Both
// dates are compared as texts and not checked.
Result<std::vector<ExpiryRow>> expiry_report(Shop& shop, std::int64_t outlet_id, std::string_view today,
                                             std::string_view until);

}  // namespace zpos

template <>
struct zpos::rec::Describe<zpos::StockRow> {
    using S = zpos::StockRow;
    static constexpr std::string_view name = "StockRow";
    static constexpr auto fields =
        std::make_tuple(field("outlet_id", &S::outlet_id), field("item_id", &S::item_id),
                        field("variant_id", &S::variant_id), field("code", &S::code), field("name", &S::name),
                        field("variant", &S::variant), field("unit", &S::unit), field("qty", &S::qty),
                        field("value", &S::value), field("reorder_level", &S::reorder_level), field("low", &S::low));
};

// The first five fields are also the columns of the report's query.
template <>
struct zpos::rec::Describe<zpos::ExpiryRow> {
    using E = zpos::ExpiryRow;
    static constexpr std::string_view name = "ExpiryRow";
    static constexpr auto fields =
        std::make_tuple(field("item_id", &E::item_id), field("name", &E::name), field("batch_no", &E::batch_no),
                        field("expiry", &E::expiry), field("qty", &E::qty), computed("expired", &E::expired));
};
