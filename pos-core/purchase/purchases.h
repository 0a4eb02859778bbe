// Purchases and purchase returns: goods coming in from a supplier at cost,
// or going back to the supplier. A purchase prices every line at the
// supplier's rate without tax, finds or makes the batches of batch-tracked
// items, keeps each item's cost as a weighted average over all outlets and
// takes a new selling price or MRP when the supplier's invoice brings one.
// A saved purchase is never changed afterwards.
//
// purchases: the header as saved. Money totals are positive for returns
// too; `kind` ("purchase" or "return") gives the direction. `tax_mode` is
// the text of the purchase's TaxMode; `paid_mode` is kept as sent, also
// when nothing was paid.
//
// purchase_lines: one row per line, in the order entered.
//   unit      the unit text as the line named it (trimmed), or the item's
//             base unit when it named none
//   factor    thousandths of the base unit in one such unit
//   base_qty  the quantity in thousandths of the base unit
//   discount  as limited to 0 … the line's gross
//   tax_bp, cess_bp  the rates used (the line's, else the item's)
//   variant_id, batch_id  0 for none
//
// Each line also writes a stock move ("purchase": + base quantity,
// "purchase_return": − base quantity) at the line's unit cost, and the
// purchase writes its supplier account rows (parties/accounts.h).
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "base/describe.h"
#include "shop/shop.h"

namespace zpos {

// One line of a purchase being saved. Every default is 0, empty or none.
struct PurchaseLineIn {
    std::int64_t item_id = 0;
    std::optional<std::int64_t> variant_id;  // none or 0: the item itself
    std::string batch_no;                    // batch-tracked items only
    std::string expiry;                      // "YYYY-MM-DD", "YYYY-MM" (the month's last day) or empty
    std::int64_t mrp = 0;                    // paise per base unit; 0 = none
    std::string unit;                        // empty: the item's base unit
    std::int64_t qty = 0;                    // thousandths of `unit`
    std::int64_t rate = 0;                   // paise per `unit`, without tax
    std::int64_t discount = 0;               // paise off the line
    std::optional<std::int64_t> tax_bp;      // none: the item's
    std::optional<std::int64_t> cess_bp;     // none: the item's
    std::optional<std::int64_t> sell_price;  // paise per base unit; a new selling price for the item

    bool operator==(const PurchaseLineIn&) const = default;
};

// A purchase or purchase return being saved.
struct PurchaseInput {
    std::string kind;  // "purchase" or "return"; empty means "purchase"
    std::int64_t outlet_id = 0;
    std::string counter;  // where a payment made with the purchase is counted
    std::int64_t supplier_id = 0;
    std::string supplier_invoice;
    std::string date;  // "YYYY-MM-DD"
    std::vector<PurchaseLineIn> lines;
    std::int64_t paid = 0;  // paise paid to the supplier with the purchase
    std::string paid_mode;  // "cash", "upi", "card" or "bank" when something was paid

    bool operator==(const PurchaseInput&) const = default;
};

// Saves a purchase or a return and answers its id. Refuses, in order: a
// user who may not buy, a bad date, another kind, no lines, an unknown
// supplier or outlet, a negative payment, a payment without its mode, a
// paid return; then, line by line, an unknown item, a quantity below one
// thousandth or a negative rate, a negative selling price or MRP, a
// missing variant or one that is not the item's, a unit the item does
// not have, a tax rate beyond 0 … 100 % or a cess beyond 0 … 500 % and a
// batch that cannot be made (or, for a return, does not exist); then cash
// paid at a counter whose day must be open and is not. Every check runs
// inside the save's one transaction with the writes and the audit row, so a
// refusal writes nothing, not even a batch. Once saved, the Books link is
// told, and whatever it does the purchase's id is the answer. Owners and
// managers.
Result<std::int64_t> save_purchase(Shop& shop, const PurchaseInput& in);

// The batch of that number (trimmed) of the item, made when there is none
// and answered by id. An existing batch takes the expiry, MRP and cost only
// when they are given (non-empty, above 0). An expiry "YYYY-MM" is the
// month's last day; any other non-empty expiry must be a date. Refuses an
// empty number and an expiry that is neither. Opens no transaction: the
// purchase that calls it writes the batch inside its own.
Result<std::int64_t> upsert_batch(Shop& shop, std::int64_t item_id, std::string_view batch_no, std::string_view expiry,
                                  std::int64_t mrp, std::int64_t cost);

// The id of the item's batch with exactly that number; none when there is
// none.
Result<std::optional<std::int64_t>> find_batch_id(Shop& shop, std::int64_t item_id, std::string_view batch_no);

// The stock of all the item's variants together, at all outlets.
Result<std::int64_t> variant_stock_total(Shop& shop, std::int64_t item_id);

// The purchase's gross: the sum of each line's quantity at its rate, each
// rounded on its own; "database error: integer overflow" when a value or
// the sum has no 64-bit form.
Result<std::int64_t> sum_purchase_line_values(const std::vector<PurchaseLineIn>& lines);

}  // namespace zpos

template <>
struct zpos::rec::Describe<zpos::PurchaseLineIn> {
    using L = zpos::PurchaseLineIn;
    static constexpr std::string_view name = "PurchaseLineIn";
    static constexpr auto fields = std::make_tuple(
        field("item_id", &L::item_id), field("variant_id", &L::variant_id), field("batch_no", &L::batch_no),
        field("expiry", &L::expiry), field("mrp", &L::mrp), field("unit", &L::unit), field("qty", &L::qty),
        field("rate", &L::rate), field("discount", &L::discount), field("tax_bp", &L::tax_bp),
        field("cess_bp", &L::cess_bp), field("sell_price", &L::sell_price));
};

template <>
struct zpos::rec::Describe<zpos::PurchaseInput> {
    using P = zpos::PurchaseInput;
    static constexpr std::string_view name = "PurchaseInput";
    static constexpr auto fields = std::make_tuple(
        field("kind", &P::kind), field("outlet_id", &P::outlet_id), field("counter", &P::counter),
        field("supplier_id", &P::supplier_id), field("supplier_invoice", &P::supplier_invoice), field("date", &P::date),
        field("lines", &P::lines), field("paid", &P::paid), field("paid_mode", &P::paid_mode));
};
