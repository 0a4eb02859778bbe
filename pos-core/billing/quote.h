// Pricing a draft: every line checked and priced (price chain, units,
// batches, MRP, stock, line discount), the bill discount spread over the
// lines, each line's tax split, the totals rounded, the payments split into
// what the bill keeps, the change and the balance, and the loyalty points.
// Nothing is written: the till asks for a quote after every change, and
// finalising a bill saves exactly what its quote answers.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "base/describe.h"
#include "base/tax.h"
#include "billing/draft.h"
#include "parties/parties.h"
#include "shop/shop.h"

namespace zpos {

struct Settings;
struct CountryProfile;

// One priced line. Money in paise, quantities in thousandths.
struct QuoteLine {
    std::int64_t item_id = 0;
    std::optional<std::int64_t> variant_id;  // the draft line's, unchanged
    std::optional<std::int64_t> batch_id;    // given or picked; none for items without batches
    std::string batch_no;
    std::string expiry;  // the batch's, unchanged
    std::string name;    // the item's, or "{item} ({variant label})"
    std::string hsn;
    std::string unit;             // the draft line's trimmed, as typed; else the item's
    std::int64_t qty = 0;         // of the selling unit
    std::int64_t factor = 0;      // thousandths of the item's unit in one selling unit
    std::int64_t base_qty = 0;    // of the item's unit
    std::int64_t price = 0;       // per selling unit charged
    std::int64_t list_price = 0;  // per selling unit before a price typed by the cashier
    std::int64_t mrp = 0;         // per selling unit
    std::int64_t gross = 0;
    std::int64_t discount = 0;  // the line's own plus its share of the bill discount
    std::int64_t taxable = 0;
    std::int64_t tax_bp = 0;
    std::int64_t cess_bp = 0;
    std::int64_t cgst = 0;
    std::int64_t sgst = 0;
    std::int64_t igst = 0;
    std::int64_t cess = 0;
    std::int64_t total = 0;
    std::int64_t cost = 0;   // per item unit: the batch's when above 0, else the item's
    std::int64_t stock = 0;  // what the check looked at, thousandths of the item's unit
    bool rx_required = false;
    std::int64_t warranty_months = 0;
    std::string serial;  // trimmed
    std::vector<std::string> warnings;

    bool operator==(const QuoteLine&) const = default;
};

// The tax of the bill at one rate.
struct TaxRateRow {
    std::int64_t rate_bp = 0;
    std::int64_t taxable = 0;
    std::int64_t cgst = 0;
    std::int64_t sgst = 0;
    std::int64_t igst = 0;
    std::int64_t cess = 0;

    bool operator==(const TaxRateRow&) const = default;
};

// A priced draft.
struct Quote {
    std::vector<QuoteLine> lines;  // one per draft line, in its order
    std::int64_t gross = 0;
    std::int64_t discount = 0;
    std::int64_t taxable = 0;
    std::int64_t cgst = 0;
    std::int64_t sgst = 0;
    std::int64_t igst = 0;
    std::int64_t cess = 0;
    std::int64_t round_off = 0;  // total minus the unrounded total
    std::int64_t total = 0;
    TaxMode tax_mode = TaxMode::IntraState;
    std::string place_of_supply;    // may be empty
    bool bill_of_supply = false;    // no tax charged in an Indian GST shop
    std::vector<TaxRateRow> rates;  // ascending by rate
    std::int64_t paid_other = 0;    // every payment but cash
    std::int64_t cash_tendered = 0;
    std::int64_t cash_applied = 0;  // the cash the bill keeps
    std::int64_t change = 0;
    std::int64_t balance = 0;  // still to be paid; below 0 when other payments exceed the total
    std::int64_t points_earn = 0;
    std::int64_t points_needed = 0;
    std::vector<std::string> warnings;  // "{line name}: {its warnings}", one per line that has any

    bool operator==(const Quote&) const = default;
};

// The settings exactly as load_settings answers them. Their stored text is
// read every time, but parsed again only when it differs from the text this
// thread parsed last: the till reads them for every quote and every sale,
// and parsing them costs more than most of what a sale reads.
Result<Settings> current_settings(Shop& shop);

// Prices the draft, reading the settings and the country profile once. The
// first fault is the answer: a bad date, customer, outlet, item, quantity,
// size/colour, unit, batch, price, stock (the lines of one stock counted
// together) or payment, points while a point is worth nothing, or an amount
// beyond 64 bits. Reads only, and asks for no right.
Result<Quote> quote(Shop& shop, const Draft& draft);

// The same with the settings and profile the caller has already read, so an
// operation that prices a draft reads them once in all.
Result<Quote> quote(Shop& shop, const Draft& draft, const Settings& settings, const CountryProfile& profile);

// What pricing read besides the quote: for each line whether its item is a
// service (one that moves no stock), and the draft's customer with its
// balance. A save that prices and writes under one transaction need not
// read them again.
struct PricingReads {
    std::vector<bool> services;
    std::optional<Customer> customer;
};

// The quote, with what the pricing read kept in `reads`.
Result<Quote> quote(Shop& shop, const Draft& draft, const Settings& settings, const CountryProfile& profile,
                    PricingReads& reads);

// Spreads `amount` over the weights: each share is amount × weight / (sum of
// the weights), truncated toward zero in 128 bits, and what that leaves goes
// to the largest weight (the last of equally largest ones), so the shares add
// up to the amount. All shares are 0 when the amount or the weights' sum is.
std::vector<std::int64_t> allocate_pro_rata(std::int64_t amount, std::span<const std::int64_t> weights);

// The cost of the goods of priced lines: the sum of line_value(base_qty,
// cost); nothing when it has no 64-bit value.
std::optional<std::int64_t> sum_priced_line_values(std::span<const QuoteLine> lines);

}  // namespace zpos

template <>
struct zpos::rec::Describe<zpos::QuoteLine> {
    using L = zpos::QuoteLine;
    static constexpr std::string_view name = "QuoteLine";
    static constexpr auto fields = std::make_tuple(
        field("item_id", &L::item_id), field("variant_id", &L::variant_id), field("batch_id", &L::batch_id),
        field("batch_no", &L::batch_no), field("expiry", &L::expiry), field("name", &L::name), field("hsn", &L::hsn),
        field("unit", &L::unit), field("qty", &L::qty), field("factor", &L::factor), field("base_qty", &L::base_qty),
        field("price", &L::price), field("list_price", &L::list_price), field("mrp", &L::mrp),
        field("gross", &L::gross), field("discount", &L::discount), field("taxable", &L::taxable),
        field("tax_bp", &L::tax_bp), field("cess_bp", &L::cess_bp), field("cgst", &L::cgst), field("sgst", &L::sgst),
        field("igst", &L::igst), field("cess", &L::cess), field("total", &L::total), field("cost", &L::cost),
        field("stock", &L::stock), field("rx_required", &L::rx_required), field("warranty_months", &L::warranty_months),
        field("serial", &L::serial), field("warnings", &L::warnings));
};

template <>
struct zpos::rec::Describe<zpos::TaxRateRow> {
    using R = zpos::TaxRateRow;
    static constexpr std::string_view name = "TaxRateRow";
    static constexpr auto fields =
        std::make_tuple(field("rate_bp", &R::rate_bp), field("taxable", &R::taxable), field("cgst", &R::cgst),
                        field("sgst", &R::sgst), field("igst", &R::igst), field("cess", &R::cess));
};

template <>
struct zpos::rec::Describe<zpos::Quote> {
    using Q = zpos::Quote;
    static constexpr std::string_view name = "Quote";
    static constexpr auto fields = std::make_tuple(
        field("lines", &Q::lines), field("gross", &Q::gross), field("discount", &Q::discount),
        field("taxable", &Q::taxable), field("cgst", &Q::cgst), field("sgst", &Q::sgst), field("igst", &Q::igst),
        field("cess", &Q::cess), field("round_off", &Q::round_off), field("total", &Q::total),
        field("tax_mode", &Q::tax_mode), field("place_of_supply", &Q::place_of_supply),
        field("bill_of_supply", &Q::bill_of_supply), field("rates", &Q::rates), field("paid_other", &Q::paid_other),
        field("cash_tendered", &Q::cash_tendered), field("cash_applied", &Q::cash_applied), field("change", &Q::change),
        field("balance", &Q::balance), field("points_earn", &Q::points_earn), field("points_needed", &Q::points_needed),
        field("warnings", &Q::warnings));
};
