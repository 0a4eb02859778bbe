// Stock changed outside sales and purchases: an adjustment corrects one
// item's stock at an outlet (counts, damage, samples), a transfer moves
// several items from one outlet to another as one `transfers` row with a
// pair of moves per line.
//
// transfers: one row per transfer; its id is the ref_id of its moves.
//   from_outlet, to_outlet  the sending and the receiving outlet
//   date                    the business date, "YYYY-MM-DD"
//   note                    free text, trimmed
//   user, at                who recorded it, and when (filled by the database)
#pragma once

#include <cstdint>
#include <optional>
#include <string_view>
#include <vector>

#include "base/describe.h"
#include "shop/shop.h"

namespace zpos {

// One line of an adjustment or a transfer.
struct StockLineIn {
    std::int64_t item_id = 0;
    std::optional<std::int64_t> variant_id;  // none (or 0) = the item itself
    std::optional<std::int64_t> batch_id;    // none = no batch
    std::int64_t qty = 0;                    // thousandths: the signed change, or the amount sent

    bool operator==(const StockLineIn&) const = default;
};

// Corrects the stock of the line's item, variant or batch at the outlet by
// its signed quantity, with the reason as the move's note and an audit row.
// Refuses a bad date, an empty reason, a zero change, an unknown item, a
// variant the item does not have, a batch-tracked item without its batch
// and a batch of another item. The stock may go below zero whatever the
// settings say. Owners and managers.
Result<void> adjust_stock(Shop& shop, std::int64_t outlet_id, const StockLineIn& line, std::string_view date,
                          std::string_view reason);

// Moves the lines from one outlet to the other and answers the transfer's
// id; all the lines or none. Refuses a bad date, one outlet twice, an
// unknown outlet, no lines, a quantity not above zero, an unknown item, a
// variant the item does not have, a batch-tracked item without its batch, a
// batch of another item, and, unless the settings allow negative stock, a
// line the sending outlet does not hold. Owners and managers.
Result<std::int64_t> transfer_stock(Shop& shop, std::int64_t from_outlet, std::int64_t to_outlet, std::string_view date,
                                    const std::vector<StockLineIn>& lines, std::string_view note);

}  // namespace zpos

// An argument record: the item and the quantity must be given, the variant
// and the batch may be left out or null.
template <>
struct zpos::rec::Describe<zpos::StockLineIn> {
    using L = zpos::StockLineIn;
    static constexpr std::string_view name = "StockLineIn";
    static constexpr auto fields =
        std::make_tuple(required("item_id", &L::item_id), field("variant_id", &L::variant_id),
                        field("batch_id", &L::batch_id), required("qty", &L::qty));
};
