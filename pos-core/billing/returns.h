// Returns against a saved sale: goods come back against the sale's lines,
// each line's amounts taken pro rata by quantity, or as the exact rest of
// the sale line when the last of it comes back, so the returns of one line
// add up to the sale line paisa for paisa. The refund is paid in cash, UPI
// or by card, put on the customer's account, or issued as a store credit
// whose code is the return's number.
//
// A return is a row of `bills` with kind "return", numbered in its outlet's
// return series, `original_bill_id` the sale; its lines name the sale lines
// in `original_line_id`, its one payment is the refund of its total (also
// of 0) in the refund mode, its `points_earned` the loyalty points it took
// back and its `note` the reason. It puts back into stock what the sale
// took out: only a line whose item left stock with the sale moves stock
// again, whatever the item is now.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "base/describe.h"
#include "billing/bill.h"
#include "shop/shop.h"

namespace zpos {

// One line coming back. Every default is 0.
struct ReturnLineIn {
    std::int64_t line_id = 0;  // the sale's bill line
    std::int64_t qty = 0;      // thousandths of that line's selling unit; 0 or less is passed over

    bool operator==(const ReturnLineIn&) const = default;
};

// A return being made. Every default is 0 or empty.
struct ReturnInput {
    std::int64_t original_bill_id = 0;  // the sale
    std::int64_t outlet_id = 0;         // taking the goods back; 0: the sale's outlet
    std::string counter;                // empty reads as "1"
    std::string date;                   // "YYYY-MM-DD"; empty: today
    std::vector<ReturnLineIn> lines;
    std::string refund_mode;  // "cash", "upi", "card", "credit" or "voucher"
    std::string reason;       // kept, trimmed, as the return's note

    bool operator==(const ReturnInput&) const = default;
};

// A field-by-field copy of a bill line: the start of a return line.
BillLine copy_bill_line(const BillLine& line);

// One amount of a return line of `qty` against `sale_line`, whose value of
// that column is `sale_value`. A whole-rest line takes `sale_value` less
// `taken`, what returns still final took of the column, so the returns of
// a line add up to it exactly; any other line its share by quantity,
// rounded (0 for a sale line of no quantity). Nothing when the rest has no
// 64-bit value.
std::optional<std::int64_t> return_line_amount(std::int64_t qty, const BillLine& sale_line, bool whole_rest,
                                               std::int64_t sale_value, std::int64_t taken);

// The cost of a return's goods: the sum over its lines of the base quantity
// at the unit cost, each rounded; nothing when it has no 64-bit value.
std::optional<std::int64_t> sum_line_values(std::span<const BillLine> lines);

// Takes goods back against a final sale and answers the return as
// load_bill reads it. Refused, in order, with nothing written: a user who
// may not take returns; an unknown bill; a bill that is not a final sale;
// a bad date or one before the sale's; a counter whose day must be open
// and is not; a refund mode not in the list; a refund on account for a
// sale without a customer; no line with a quantity; a line not on the
// sale, or more of a line than is left of it (entries naming one line are
// taken together); an unknown outlet. The points taken back are the
// return's share of what the sale earned, never more than the sale's
// final returns have left of it. Once the return is committed nothing can
// fail the call.
Result<Bill> create_return(Shop& shop, const ReturnInput& in);

}  // namespace zpos

template <>
struct zpos::rec::Describe<zpos::ReturnLineIn> {
    using L = zpos::ReturnLineIn;
    static constexpr std::string_view name = "ReturnLineIn";
    static constexpr auto fields = std::make_tuple(field("line_id", &L::line_id), field("qty", &L::qty));
};

template <>
struct zpos::rec::Describe<zpos::ReturnInput> {
    using R = zpos::ReturnInput;
    static constexpr std::string_view name = "ReturnInput";
    static constexpr auto fields =
        std::make_tuple(field("original_bill_id", &R::original_bill_id), field("outlet_id", &R::outlet_id),
                        field("counter", &R::counter), field("date", &R::date), field("lines", &R::lines),
                        field("refund_mode", &R::refund_mode), field("reason", &R::reason));
};
