// Saved purchases and purchase returns read back: one with its lines, or
// those of a date range without them. The supplier's name and GSTIN, the
// item's name and HSN code and the batch's number and expiry are read as
// they are now, not as they were when the purchase was saved. Neither
// operation checks rights or writes anything.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "base/describe.h"
#include "shop/shop.h"

namespace zpos {

// One saved line, as the purchase shows it.
struct PurchaseLine {
    std::string name;      // the item's
    std::string batch_no;  // empty for a line without batch
    std::string expiry;    // the batch's; empty without batch or expiry
    std::string unit;      // as the line recorded it
    std::int64_t qty = 0;  // thousandths of that unit
    std::int64_t rate = 0;
    std::int64_t discount = 0;
    std::int64_t taxable = 0;
    std::int64_t tax_bp = 0;
    std::int64_t tax = 0;  // CGST + SGST + IGST + cess
    std::int64_t total = 0;
    std::string hsn;  // the item's

    bool operator==(const PurchaseLine&) const = default;
};

// A saved purchase or return with its supplier, totals (positive for a
// return too) and lines in the order they were entered.
struct PurchaseDetail {
    std::int64_t id = 0;
    std::string kind;  // "purchase" or "return"
    std::int64_t outlet_id = 0;
    std::int64_t supplier_id = 0;
    std::string supplier;        // the supplier's name
    std::string supplier_gstin;  // the supplier's GSTIN
    std::string supplier_invoice;
    std::string date;
    std::string tax_mode;  // "intra_state", "inter_state" or "single"
    std::int64_t gross = 0;
    std::int64_t discount = 0;
    std::int64_t taxable = 0;
    std::int64_t cgst = 0;
    std::int64_t sgst = 0;
    std::int64_t igst = 0;
    std::int64_t cess = 0;
    std::int64_t round_off = 0;
    std::int64_t total = 0;
    std::int64_t paid = 0;
    std::string paid_mode;
    std::vector<PurchaseLine> lines;

    bool operator==(const PurchaseDetail&) const = default;
};

// The purchase with its lines; "not found: purchase {}".
Result<PurchaseDetail> load_purchase(Shop& shop, std::int64_t id);

// The purchases and returns dated from `from` to `to` (both included, as
// text), latest date first and within a date the latest saved first, each
// without its lines.
Result<std::vector<PurchaseDetail>> purchases(Shop& shop, std::string_view from, std::string_view to);

}  // namespace zpos

template <>
struct zpos::rec::Describe<zpos::PurchaseLine> {
    using L = zpos::PurchaseLine;
    static constexpr std::string_view name = "PurchaseLine";
    static constexpr auto fields = std::make_tuple(
        field("name", &L::name), field("batch_no", &L::batch_no), field("expiry", &L::expiry), field("unit", &L::unit),
        field("qty", &L::qty), field("rate", &L::rate), field("discount", &L::discount), field("taxable", &L::taxable),
        field("tax_bp", &L::tax_bp), field("tax", &L::tax), field("total", &L::total), field("hsn", &L::hsn));
};

// The first twenty fields are the columns of the header query, in order;
// the lines come from their own.
template <>
struct zpos::rec::Describe<zpos::PurchaseDetail> {
    using P = zpos::PurchaseDetail;
    static constexpr std::string_view name = "PurchaseDetail";
    static constexpr auto fields =
        std::make_tuple(field("id", &P::id), field("kind", &P::kind), field("outlet_id", &P::outlet_id),
                        field("supplier_id", &P::supplier_id), field("supplier", &P::supplier),
                        field("supplier_gstin", &P::supplier_gstin), field("supplier_invoice", &P::supplier_invoice),
                        field("date", &P::date), field("tax_mode", &P::tax_mode), field("gross", &P::gross),
                        field("discount", &P::discount), field("taxable", &P::taxable), field("cgst", &P::cgst),
                        field("sgst", &P::sgst), field("igst", &P::igst), field("cess", &P::cess),
                        field("round_off", &P::round_off), field("total", &P::total), field("paid", &P::paid),
                        field("paid_mode", &P::paid_mode), computed("lines", &P::lines));
};
