// Saved bills: a sale or a return as the shop file holds it, read back whole,
// and the look-ups the till, the return screen and the bill list find bills
// by. Every part of the program that shows, prints, returns against or
// reports a saved bill reads it through `load_bill`, so they all see the
// same figures. Nothing here checks a right or writes anything.
//
// bills: one row per sale or return, never deleted; cancelling one only sets
// `status` "cancelled" and `cancel_reason`. `number` is "{prefix}{fy}/{seq}"
// with the outlet's bill prefix (sales) or return prefix (returns), unique
// per outlet, kind and financial year. `customer_id` is NULL for a walk-in
// bill, `original_bill_id` NULL on a sale; `tendered`, `change_due`,
// `points_used` and `rx_ref` are 0 or empty on a return, whose
// `points_earned` are the points it took back.
//
// bill_lines: a bill's lines, `line_no` from 1. `variant_id`, `batch_id` and
// `original_line_id` are 0 for none; a return's line names the sale line it
// takes back in `original_line_id`.
//
// payments: a bill's payments in the order written; a sale writes none of 0
// and its cash at most what the bill kept after change, a return one refund
// of its total. `mode` is "cash", "upi", "card", "credit" (on the customer's
// account, with a "sale" row there), "voucher" (store credit, its code the
// `reference`) or "points"; `reference` is as typed, trimmed.
//
// store_credits: one row per return refunded as store credit; `code` is the
// return's number, `amount` its total, `used` raised by the sales it pays.
// Cancelling the return deletes the row.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "base/describe.h"
#include "shop/shop.h"

namespace zpos {

// One line of a saved bill. Money in paise, quantities in thousandths.
struct BillLine {
    std::int64_t id = 0;
    std::int64_t line_no = 0;
    std::int64_t item_id = 0;
    std::int64_t variant_id = 0;  // 0 = none
    std::int64_t batch_id = 0;    // 0 = none
    std::string batch_no;         // the batch's, empty without one or when its row is gone
    std::string expiry;           // likewise
    std::string name;
    std::string hsn;
    std::string unit;
    std::int64_t qty = 0;       // in the selling unit
    std::int64_t factor = 0;    // thousandths of the base unit in one selling unit
    std::int64_t base_qty = 0;  // what moved in stock
    std::int64_t price = 0;     // per selling unit, as charged
    std::int64_t mrp = 0;       // per selling unit; 0 = none
    std::int64_t gross = 0;
    std::int64_t discount = 0;  // the line's own and its share of the bill's
    std::int64_t taxable = 0;
    std::int64_t tax_bp = 0;
    std::int64_t cess_bp = 0;
    std::int64_t cgst = 0;
    std::int64_t sgst = 0;
    std::int64_t igst = 0;
    std::int64_t cess = 0;
    std::int64_t total = 0;
    std::int64_t cost = 0;  // per base unit
    std::string serial;
    std::int64_t original_line_id = 0;  // on a return: the sale line; 0 on a sale
    std::int64_t returned_qty = 0;      // taken back by returns still final, in the selling unit

    bool operator==(const BillLine&) const = default;
};

// One payment of a saved bill (a return's refund).
struct BillPayment {
    std::string mode;
    std::int64_t amount = 0;
    std::string reference;

    bool operator==(const BillPayment&) const = default;
};

// A saved sale or return: its row, the number of the sale it returns
// against, its lines, payments, the store credit it issued and its
// customer's balance as it stands now.
struct Bill {
    std::int64_t id = 0;
    std::string kind;    // "sale" or "return"
    std::string status;  // "final" or "cancelled"
    std::int64_t outlet_id = 0;
    std::string counter;
    std::int64_t session_id = 0;  // the counter day it was saved in; 0 = none open
    std::string number;
    std::string fy;
    std::string date;
    std::string at;  // when the row was written, local time
    std::string user;
    std::optional<std::int64_t> customer_id;  // none for a walk-in bill
    std::string customer_name;
    std::string customer_phone;
    std::string customer_gstin;
    std::string place_of_supply;
    std::string tax_mode;
    std::optional<std::int64_t> original_bill_id;  // a return's sale; none on a sale
    std::string original_number;                   // that sale's number, or empty
    std::int64_t gross = 0;
    std::int64_t discount = 0;
    std::int64_t taxable = 0;
    std::int64_t cgst = 0;
    std::int64_t sgst = 0;
    std::int64_t igst = 0;
    std::int64_t cess = 0;
    std::int64_t round_off = 0;
    std::int64_t total = 0;
    std::int64_t tendered = 0;    // cash handed over; 0 on a return
    std::int64_t change_due = 0;  // 0 on a return
    std::int64_t cost = 0;
    std::int64_t points_earned = 0;  // on a return: the points it took back
    std::int64_t points_used = 0;
    std::string note;
    std::string rx_ref;
    std::string cancel_reason;
    std::vector<BillLine> lines;                     // by line_no
    std::vector<BillPayment> payments;               // in the order written
    std::optional<std::string> store_credit_code;    // the credit a return issued
    std::optional<std::int64_t> customer_due_after;  // the customer's balance when loaded; none for walk-ins

    bool operator==(const Bill&) const = default;
};

// The bill with everything above; "not found: bill {}" with the id. A column
// that does not hold its field's type fails the load with the database's
// column-type error.
Result<Bill> load_bill(Shop& shop, std::int64_t id);

// Each bill in the order of the ids; the first that does not load is the
// answer instead of the list.
Result<std::vector<Bill>> load_bill_list(Shop& shop, std::span<const std::int64_t> ids);

// Sales and returns, final or cancelled, dated from `from` to `to` (both
// included, compared as text) at the outlet (0 = every outlet) whose number,
// customer name or customer phone contains the trimmed text; "%" and "_" in
// it act as wildcards and ASCII letters match in either case. Newest first,
// at most 500; a bill that does not load fails the whole search.
Result<std::vector<Bill>> bills(Shop& shop, std::string_view from, std::string_view to, std::int64_t outlet_id,
                                std::string_view text);

// The newest bill whose number is exactly the trimmed text (case counts);
// "not found: bill {}" with the trimmed number.
Result<Bill> bill_by_number(Shop& shop, std::string_view number);

// What is left on the store credit of the trimmed code while the return
// that issued it is final: its amount less what sales have used, below 0
// when more was used; "not found: store credit {}" with the trimmed code
// otherwise.
Result<std::int64_t> store_credit_left(Shop& shop, std::string_view code);

}  // namespace zpos

// The first 29 fields are the columns of a line's query in this order;
// `batch_no` and `expiry` come from its batch and `returned_qty` is summed
// over the final returns' lines.
template <>
struct zpos::rec::Describe<zpos::BillLine> {
    using L = zpos::BillLine;
    static constexpr std::string_view name = "BillLine";
    static constexpr auto fields = std::make_tuple(
        field("id", &L::id), field("line_no", &L::line_no), field("item_id", &L::item_id),
        field("variant_id", &L::variant_id), field("batch_id", &L::batch_id), field("batch_no", &L::batch_no),
        field("expiry", &L::expiry), field("name", &L::name), field("hsn", &L::hsn), field("unit", &L::unit),
        field("qty", &L::qty), field("factor", &L::factor), field("base_qty", &L::base_qty), field("price", &L::price),
        field("mrp", &L::mrp), field("gross", &L::gross), field("discount", &L::discount),
        field("taxable", &L::taxable), field("tax_bp", &L::tax_bp), field("cess_bp", &L::cess_bp),
        field("cgst", &L::cgst), field("sgst", &L::sgst), field("igst", &L::igst), field("cess", &L::cess),
        field("total", &L::total), field("cost", &L::cost), field("serial", &L::serial),
        field("original_line_id", &L::original_line_id), field("returned_qty", &L::returned_qty));
};

template <>
struct zpos::rec::Describe<zpos::BillPayment> {
    using P = zpos::BillPayment;
    static constexpr std::string_view name = "BillPayment";
    static constexpr auto fields =
        std::make_tuple(field("mode", &P::mode), field("amount", &P::amount), field("reference", &P::reference));
};

// The first 36 fields are the columns of the bill's query in this order,
// `original_number` from the sale it returns against; the other four are
// read by queries of their own.
template <>
struct zpos::rec::Describe<zpos::Bill> {
    using B = zpos::Bill;
    static constexpr std::string_view name = "Bill";
    static constexpr auto fields = std::make_tuple(
        field("id", &B::id), field("kind", &B::kind), field("status", &B::status), field("outlet_id", &B::outlet_id),
        field("counter", &B::counter), field("session_id", &B::session_id), field("number", &B::number),
        field("fy", &B::fy), field("date", &B::date), field("at", &B::at), field("user", &B::user),
        field("customer_id", &B::customer_id), field("customer_name", &B::customer_name),
        field("customer_phone", &B::customer_phone), field("customer_gstin", &B::customer_gstin),
        field("place_of_supply", &B::place_of_supply), field("tax_mode", &B::tax_mode),
        field("original_bill_id", &B::original_bill_id), field("original_number", &B::original_number),
        field("gross", &B::gross), field("discount", &B::discount), field("taxable", &B::taxable),
        field("cgst", &B::cgst), field("sgst", &B::sgst), field("igst", &B::igst), field("cess", &B::cess),
        field("round_off", &B::round_off), field("total", &B::total), field("tendered", &B::tendered),
        field("change_due", &B::change_due), field("cost", &B::cost), field("points_earned", &B::points_earned),
        field("points_used", &B::points_used), field("note", &B::note), field("rx_ref", &B::rx_ref),
        field("cancel_reason", &B::cancel_reason), computed("lines", &B::lines), computed("payments", &B::payments),
        computed("store_credit_code", &B::store_credit_code), computed("customer_due_after", &B::customer_due_after));
};
