// The bill being made at a counter, before it is saved: outlet and counter,
// date, customer, lines, bill discount and payments. It is never a table of
// its own: the till sends it whole with every pricing and saving call, and a
// held bill keeps it as text in the shop file, so its stored form is a file
// format that every later build must read.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "base/describe.h"
#include "base/error.h"

namespace zpos {

// One line of a draft. Quantities are thousandths of the selling unit.
struct DraftLine {
    std::int64_t item_id = 0;
    std::optional<std::int64_t> variant_id;  // none: the item itself
    std::optional<std::int64_t> batch_id;    // none: pricing picks one for a batch-tracked item
    std::string unit;                        // empty: the item's own unit
    std::int64_t qty = 0;
    std::optional<std::int64_t> price;  // paise per selling unit typed by the cashier; none: the looked-up price
    std::int64_t discount_bp = 0;       // of the line's gross
    std::int64_t discount = 0;          // paise, on top of the one from discount_bp
    std::string serial;

    bool operator==(const DraftLine&) const = default;
};

// One payment offered for the bill.
struct PaymentIn {
    std::string mode;  // "cash", "upi", "card", "credit", "voucher" or "points"; pricing refuses others
    std::int64_t amount = 0;
    std::string reference;  // for "voucher" the store-credit code

    bool operator==(const PaymentIn&) const = default;
};

// The draft itself. Every field may be missing and then takes its default.
struct Draft {
    std::int64_t outlet_id = 0;
    std::string counter;                      // empty reads as "1" where a counter is needed
    std::string date;                         // "YYYY-MM-DD"; empty: today
    std::optional<std::int64_t> customer_id;  // none: a walk-in customer
    std::string customer_name;
    std::string customer_phone;
    std::string customer_gstin;
    std::string place_of_supply;  // empty: worked out by pricing
    std::vector<DraftLine> lines;
    std::int64_t bill_discount = 0;     // paise
    std::int64_t bill_discount_bp = 0;  // of the lines' net total
    std::vector<PaymentIn> payments;
    std::string note;
    std::string rx_ref;  // doctor / prescription reference

    bool operator==(const Draft&) const = default;
};

// The stored text of a draft: compact, every key in field order, absent
// optional integers written as null.
std::string draft_to_json(const Draft& draft);

// Reads a stored draft, all or nothing: object or array form, unknown keys
// skipped with their values however deep those nest, absent fields at their
// defaults. Refuses text that is not one JSON value, a key given twice in
// one object, and a value of the wrong kind, with the reader's reason.
Result<Draft> parse_draft_json(std::string_view text);

}  // namespace zpos

template <>
struct zpos::rec::Describe<zpos::DraftLine> {
    using L = zpos::DraftLine;
    static constexpr std::string_view name = "DraftLine";
    static constexpr auto fields = std::make_tuple(
        field("item_id", &L::item_id), field("variant_id", &L::variant_id), field("batch_id", &L::batch_id),
        field("unit", &L::unit), field("qty", &L::qty), field("price", &L::price),
        field("discount_bp", &L::discount_bp), field("discount", &L::discount), field("serial", &L::serial));
};

template <>
struct zpos::rec::Describe<zpos::PaymentIn> {
    using P = zpos::PaymentIn;
    static constexpr std::string_view name = "PaymentIn";
    static constexpr auto fields =
        std::make_tuple(field("mode", &P::mode), field("amount", &P::amount), field("reference", &P::reference));
};

template <>
struct zpos::rec::Describe<zpos::Draft> {
    using D = zpos::Draft;
    static constexpr std::string_view name = "Draft";
    static constexpr auto fields =
        std::make_tuple(field("outlet_id", &D::outlet_id), field("counter", &D::counter), field("date", &D::date),
                        field("customer_id", &D::customer_id), field("customer_name", &D::customer_name),
                        field("customer_phone", &D::customer_phone), field("customer_gstin", &D::customer_gstin),
                        field("place_of_supply", &D::place_of_supply), field("lines", &D::lines),
                        field("bill_discount", &D::bill_discount), field("bill_discount_bp", &D::bill_discount_bp),
                        field("payments", &D::payments), field("note", &D::note), field("rx_ref", &D::rx_ref));
};
