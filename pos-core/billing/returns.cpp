/*
 * Makes a return bill against a final sale and carries its effects through stock, payment, store
 * credit, customer account and loyalty points. create_return first resolves the date, outlet and
 * counter session, then merges the requested entries, prices each one from its sale line and
 * totals them, and starts writing after that. A single transaction spans the reads, the checks and
 * the writes, so an early exit at any step leaves without committing. The eight line amounts are
 * driven by one column table, which ties the SQL sums to the BillLine members by position. Sums
 * and products are formed in 128 bits and narrowed back, so a value too big for 64 bits becomes a
 * refusal instead of wrapping.
 */
#include "billing/returns.h"

#include <algorithm>
#include <array>
#include <iterator>
#include <limits>

#include <fmt/format.h>

#include "base/dates.h"
#include "base/tax.h"
#include "base/text.h"
#include "billing/finalise.h"
#include "books/books.h"
#include "items/stock.h"
#include "shop/audit.h"
#include "shop/counter_day.h"
#include "shop/country.h"
#include "shop/rights.h"
#include "shop/settings.h"

namespace zpos {

namespace {

// The amounts of a return line, in the order they are worked out; the
// names are the columns of `bill_lines`.
struct Column {
    // Spliced into SQL text as a column name, so it must be a literal from the table below.
    std::string_view name;
    std::int64_t BillLine::*member;
};
// The position in this table is the shared key: the SELECT list, the Taken array and the pricing
// loop in create_return all index by it. The line total is left out because it is added up from
// the finished columns, not shared out itself.
constexpr std::array<Column, 8> kColumns = {{
    {"base_qty", &BillLine::base_qty},
    {"gross", &BillLine::gross},
    {"discount", &BillLine::discount},
    {"taxable", &BillLine::taxable},
    {"cgst", &BillLine::cgst},
    {"sgst", &BillLine::sgst},
    {"igst", &BillLine::igst},
    {"cess", &BillLine::cess},
}};

using Taken = std::array<std::int64_t, kColumns.size()>;

// Matched exactly and by case, so "Cash" is refused. The text is stored as the payment's mode.
// "credit" and "voucher" also write a row of their own in create_return; a mode added here alone
// would get just the payment row.
constexpr std::array<std::string_view, 5> kRefundModes = {"cash", "upi", "card", "credit", "voucher"};

std::optional<std::int64_t> narrow(Int128 value) {
    // Both limits are widened to 128 bits for the comparison, so the test itself cannot wrap and
    // the cast below loses nothing.
    if (value < std::numeric_limits<std::int64_t>::min() || value > std::numeric_limits<std::int64_t>::max())
        return std::nullopt;
    return static_cast<std::int64_t>(value);
}

std::unexpected<PosError> too_large() { return fail("the bill total is too large"); }

// What the returns still final took of each amount of the sale line, summed
// in one statement whose columns come from the fixed list above and never
// from the request.
Result<Taken> taken_by_final_returns(Shop& shop, std::int64_t sale_line_id) {
    // Built once, on the first call, and reused after that. Result column i is the sum for
    // kColumns[i], which the reading loop below relies on.
    static const std::string sql = [] {
        std::string sums;
        for (const auto& c : kColumns) {
            if (!sums.empty()) sums += ',';
            fmt::format_to(std::back_inserter(sums), "COALESCE(SUM(r.{}),0)", c.name);
        }
        // The status filter is what makes a cancelled return stop counting: its lines stay in the
        // table but drop out of these sums.
        return fmt::format(
            "SELECT {} FROM bill_lines r JOIN bills rb ON rb.id=r.bill_id WHERE "
            "r.original_line_id=?1 AND rb.status='final'",
            sums);
    }();
    ZPOS_LET(auto st, shop.db.prepare(sql));
    st.bind(1, sale_line_id);
    ZPOS_LET(bool row, st.step());
    Taken taken{};
    if (!row) return taken;
    // With no final return yet, SUM is NULL and COALESCE makes it 0, so each slot can be read as a
    // plain integer.
    for (std::size_t i = 0; i < taken.size(); ++i) {
        ZPOS_LET(taken[i], st.int64(static_cast<int>(i)));
    }
    return taken;
}

// One sale line asked for back, its entries taken together.
struct Asked {
    std::int64_t line_id = 0;
    std::int64_t qty = 0;
    bool beyond_any_line = false;  // the entries' sum has no 64-bit value
};

// The request's lines with a quantity, one per sale line at the place of
// its first entry: each entry measured alone against what is left would
// let two of them take back more than was sold.
std::vector<Asked> merge_entries(const std::vector<ReturnLineIn>& lines) {
    std::vector<Asked> asked;
    for (const auto& l : lines) {
        // Dropped before the lookup, so a negative entry cannot lower the quantity of another
        // entry for the same line. If no entry is left, create_return refuses the request.
        if (l.qty <= 0) continue;
        auto same = std::ranges::find(asked, l.line_id, &Asked::line_id);
        if (same == asked.end()) {
            asked.push_back(Asked{.line_id = l.line_id, .qty = l.qty, .beyond_any_line = false});
        } else if (!same->beyond_any_line && __builtin_add_overflow(same->qty, l.qty, &same->qty)) {
            same->beyond_any_line = true;
        }
    }
    return asked;
}

// Whether the sale took goods of the item out of stock. An item made a
// service since, or no longer one, is put back as the sale moved it.
Result<bool> sale_moved_stock(Shop& shop, std::int64_t sale_id, std::int64_t item_id) {
    // Looks up the sale's own stock moves by item, not by bill line, so lines of one item on the
    // same sale get the same answer.
    ZPOS_LET(auto st, shop.db.prepare(
                          "SELECT EXISTS(SELECT 1 FROM stock_moves WHERE ref_id=?1 AND kind='sale' AND item_id=?2)"));
    st.bind(1, sale_id).bind(2, item_id);
    ZPOS_LET(auto moved, st.one_int64());
    return moved == 1;
}

}  // namespace

BillLine copy_bill_line(const BillLine& line) { return line; }

// With a sale value of 10000 on 3000 units, 1000 units give 3333 and 2000 give 6667. As the whole
// rest after 6666 was taken, 1000 units give 3334, so the rounding remainder lands on the last
// return.
std::optional<std::int64_t> return_line_amount(std::int64_t qty, const BillLine& sale_line, bool whole_rest,
                                               std::int64_t sale_value, std::int64_t taken) {
    // Plain subtraction with no rounding. It is done in 128 bits because a negative `taken` can
    // push the rest past the 64-bit range, and narrow then answers nothing.
    if (whole_rest) return narrow(static_cast<Int128>(sale_value) - taken);
    // Guards the division below.
    if (sale_line.qty == 0) return 0;
    // Multiplies before dividing, so one rounding is made, at the end. Half goes away from zero:
    // 1500 of 3000 units on a value of 1 is 0.5 and gives 1, and on -1 gives -1.
    const Int128 share = round_div(static_cast<Int128>(sale_value) * qty, sale_line.qty);
    // Each share rounds on its own, so small lines returned a unit at a time
    // would give back more than was sold (2 paise over 4 units: 1 + 1 + 1).
    // A share never passes what is left of the column.
    const Int128 left = static_cast<Int128>(sale_value) - taken;
    // The inner max keeps the upper bound from falling below the lower one, which std::clamp
    // requires. For a value of 2 and a share of 1, a `taken` of 1 gives 1 and a `taken` of 2 gives
    // 0.
    if (sale_value >= 0) return narrow(std::clamp<Int128>(share, 0, std::max<Int128>(left, 0)));
    // The same limits mirrored for a negative column, where the share runs from what is left up to
    // 0.
    return narrow(std::clamp<Int128>(share, std::min<Int128>(left, 0), 0));
}

std::optional<std::int64_t> sum_line_values(std::span<const BillLine> lines) {
    // The running sum is 128 bits wide, so only the final result is tested against 64 bits; each
    // product is checked on its own by checked_line_value. No lines sum to 0.
    Int128 sum = 0;
    for (const auto& line : lines) {
        auto value = checked_line_value(line.base_qty, line.cost);
        if (!value) return std::nullopt;
        sum += *value;
    }
    return narrow(sum);
}

Result<Bill> create_return(Shop& shop, const ReturnInput& in) {
    // Every check that reads the file runs under its write lock, so what is
    // left of a line cannot be taken back by another counter in between.
    ZPOS_LET(auto tx, db::Transaction::begin(shop.db));
    ZPOS_TRY(require_role(shop, Action::SalesReturns));
    ZPOS_LET(const auto settings, load_settings(shop));
    const CountryProfile& profile = country_profile(settings);

    ZPOS_LET(const auto sale, load_bill(shop, in.original_bill_id));
    if (sale.kind != "sale" || sale.status != "final")
        return fail("returns can only be made against a saved sale bill");

    // A copy, since the request is const and an empty date is filled in here. The same value then
    // dates the bill, the stock moves and the account row, and is used for numbering.
    std::string date = in.date;
    if (date.empty()) {
        ZPOS_LET(date, shop_today(shop.db));
    }
    ZPOS_TRY(check_date(date));
    // Comparing text orders dates correctly only because check_date has already insisted on the
    // fixed-width YYYY-MM-DD form. The sale's own day is allowed.
    if (date < sale.date) return fail("the return date is before the bill date");

    const std::string counter = counter_name(in.counter);
    const std::int64_t outlet_id = in.outlet_id != 0 ? in.outlet_id : sale.outlet_id;
    ZPOS_LET(auto day, current_session(shop, outlet_id, counter));
    if (!day && settings.require_day_open) return fail("open the day at this counter first (Day → Open)");
    // Session 0 stands for no open day, which gets this far only when the settings do not require
    // one.
    const std::int64_t session_id = day ? day->id : 0;

    if (std::ranges::find(kRefundModes, in.refund_mode) == kRefundModes.end())
        return fail("choose how to refund: cash, UPI, card, customer account or store credit");
    // Also what makes it valid to dereference sale.customer_id in the "credit" branch further
    // down.
    if (in.refund_mode == "credit" && !sale.customer_id) return fail("the bill has no customer account to credit");

    const auto asked = merge_entries(in.lines);
    if (asked.empty()) return fail("choose at least one item to return");

    std::vector<BillLine> lines;
    lines.reserve(asked.size());
    Int128 gross = 0, discount = 0, taxable = 0, cgst = 0, sgst = 0, igst = 0, cess = 0;
    for (const auto& a : asked) {
        // Searches only this sale's lines, so the id of a line on another bill is refused.
        auto sold = std::ranges::find(sale.lines, a.line_id, &BillLine::id);
        if (sold == sale.lines.end()) return fail("that item is not on the bill");
        std::int64_t left = 0;
        if (__builtin_sub_overflow(sold->qty, sold->returned_qty, &left)) return too_large();
        // The flag is tested before qty, which may hold a wrapped value. The message prints what
        // is left, not what was asked.
        if (a.beyond_any_line || a.qty > left) return fail("{}: only {} left to return", sold->name, qty_text(left));
        const bool whole_rest = a.qty == left;

        // Item, batch, price, cost, tax rates and serial come from the sale as it was made, not
        // from the item as it is now. The copy also keeps the sale line's id, which the insert
        // below does not write.
        BillLine line = copy_bill_line(*sold);
        line.qty = a.qty;
        line.original_line_id = sold->id;
        Taken taken{};
        if (whole_rest) {
            ZPOS_LET(taken, taken_by_final_returns(shop, sold->id));
        }
        for (std::size_t i = 0; i < kColumns.size(); ++i) {
            const auto member = kColumns[i].member;
            auto amount = return_line_amount(a.qty, *sold, whole_rest, (*sold).*member, taken[i]);
            if (!amount) return too_large();
            line.*member = *amount;
        }
        // Added from the columns just rounded, not shared from the sale line's total, so the line
        // agrees with itself: 968 + 135 + 136 + 0 + 116 = 1355.
        auto total = narrow(static_cast<Int128>(line.taxable) + line.cgst + line.sgst + line.igst + line.cess);
        if (!total) return too_large();
        line.total = *total;
        gross += line.gross;
        discount += line.discount;
        taxable += line.taxable;
        cgst += line.cgst;
        sgst += line.sgst;
        igst += line.igst;
        cess += line.cess;
        lines.push_back(std::move(line));
    }

    // The return rounds as a sale would, on its own total.
    const Int128 unrounded = taxable + cgst + sgst + igst + cess;
    const auto raw = narrow(unrounded);
    if (!raw) return too_large();
    // A unit of 1 or less leaves the total as it is. 4950 rounded to 100 gives 5000 and a
    // round-off of 50; rounded to 10000 it gives 0 and -4950. The product is formed in 128 bits
    // and checked with the other totals below.
    const Int128 rounded =
        settings.round_to > 1 ? static_cast<Int128>(round_div(*raw, settings.round_to)) * settings.round_to : *raw;
    // Only a carrier for the nine amounts set in the loop; the rest of this Bill stays at its
    // defaults and is not written.
    Bill totals;
    for (auto [field, value] :
         {std::pair{&Bill::gross, gross}, std::pair{&Bill::discount, discount}, std::pair{&Bill::taxable, taxable},
          std::pair{&Bill::cgst, cgst}, std::pair{&Bill::sgst, sgst}, std::pair{&Bill::igst, igst},
          std::pair{&Bill::cess, cess}, std::pair{&Bill::total, rounded},
          std::pair{&Bill::round_off, rounded - unrounded}}) {
        auto v = narrow(value);
        if (!v) return too_large();
        totals.*field = *v;
    }

    // The points come back in proportion to the refund, but the returns of
    // one sale together never take back more than it earned.
    std::int64_t points = 0;
    // Avoids dividing by a sale total of 0; such a sale takes no points back.
    if (sale.total >= 1) {
        ZPOS_LET(auto st, shop.db.prepare("SELECT COALESCE(SUM(points_earned),0) FROM bills WHERE "
                                          "original_bill_id=?1 AND kind='return' AND status='final'"));
        st.bind(1, sale.id);
        ZPOS_LET(auto taken_back, st.one_int64());
        const Int128 still_earned = static_cast<Int128>(sale.points_earned) - taken_back;
        const Int128 share = round_div(static_cast<Int128>(totals.total) * sale.points_earned, sale.total);
        // For a sale of 30000 that earned 3 points, refunding 15000 is a share of 1.5, rounded to
        // 2. A second such refund also has a share of 2, but only 1 is still earned, so it takes
        // 1.
        auto p = narrow(std::min(still_earned, share));
        if (!p) return too_large();
        points = *p;
    }

    const auto cost = sum_line_values(lines);
    if (!cost) return too_large();
    // Numbered after the lines and totals have passed, so a refusal above does not reach the
    // series. The series belongs to the outlet taking the goods back, which may differ from the
    // sale's.
    ZPOS_LET(const auto number, next_bill_number(shop, outlet_id, "return", date, profile));

    ZPOS_LET(auto bill_st,
             shop.db.prepare("INSERT INTO bills(kind,outlet_id,counter,session_id,number,fy,seq,date,user,customer_id,"
                             "customer_name,customer_phone,customer_gstin,place_of_supply,tax_mode,original_bill_id,"
                             "gross,discount,taxable,cgst,sgst,igst,cess,round_off,total,cost,points_earned,note) "
                             "VALUES('return',?1,?2,?3,?4,?5,?6,?7,?8,?9,?10,?11,?12,?13,?14,?15,?16,?17,?18,?19,?20,"
                             "?21,?22,?23,?24,?25,?26,?27)"));
    // Parameters follow the column list after `kind`, which is a literal in the SQL. A new column
    // needs its place in the list, the VALUES and the binds together.
    bill_st.bind(1, outlet_id)
        .bind(2, counter)
        .bind(3, session_id)
        .bind(4, number.number)
        .bind(5, number.fy)
        .bind(6, number.seq)
        .bind(7, date)
        .bind(8, current_user_name(shop))
        .bind(9, sale.customer_id)
        .bind(10, sale.customer_name)
        .bind(11, sale.customer_phone)
        .bind(12, sale.customer_gstin)
        .bind(13, sale.place_of_supply)
        .bind(14, sale.tax_mode)
        .bind(15, sale.id)
        .bind(16, totals.gross)
        .bind(17, totals.discount)
        .bind(18, totals.taxable)
        .bind(19, totals.cgst)
        .bind(20, totals.sgst)
        .bind(21, totals.igst)
        .bind(22, totals.cess)
        .bind(23, totals.round_off)
        .bind(24, totals.total)
        .bind(25, *cost)
        .bind(26, points)
        .bind(27, trim(in.reason));
    ZPOS_TRY(bill_st.run());
    // Must be read before the inserts below, which change the last row id.
    const std::int64_t return_id = shop.db.last_insert_rowid();

    std::int64_t line_no = 0;
    for (const auto& l : lines) {
        ++line_no;
        ZPOS_LET(auto st, shop.db.prepare("INSERT INTO bill_lines(bill_id,line_no,item_id,variant_id,batch_id,name,hsn,"
                                          "unit,qty,factor,base_qty,price,mrp,gross,discount,taxable,tax_bp,cess_bp,"
                                          "cgst,sgst,igst,cess,total,cost,serial,original_line_id) VALUES(?1,?2,?3,?4,"
                                          "?5,?6,?7,?8,?9,?10,?11,?12,?13,?14,?15,?16,?17,?18,?19,?20,?21,?22,?23,"
                                          "?24,?25,?26)"));
        st.bind(1, return_id)
            .bind(2, line_no)
            .bind(3, l.item_id)
            .bind(4, l.variant_id)
            .bind(5, l.batch_id)
            .bind(6, l.name)
            .bind(7, l.hsn)
            .bind(8, l.unit)
            .bind(9, l.qty)
            .bind(10, l.factor)
            .bind(11, l.base_qty)
            .bind(12, l.price)
            .bind(13, l.mrp)
            .bind(14, l.gross)
            .bind(15, l.discount)
            .bind(16, l.taxable)
            .bind(17, l.tax_bp)
            .bind(18, l.cess_bp)
            .bind(19, l.cgst)
            .bind(20, l.sgst)
            .bind(21, l.igst)
            .bind(22, l.cess)
            .bind(23, l.total)
            .bind(24, l.cost)
            .bind(25, l.serial)
            .bind(26, l.original_line_id);
        ZPOS_TRY(st.run());
        ZPOS_LET(bool moved, sale_moved_stock(shop, sale.id, l.item_id));
        if (moved) {
            // The positive base quantity adds stock at the outlet taking the goods back, at the
            // cost copied from the sale line. return_id ties the move to this bill.
            ZPOS_TRY(write_stock_move(shop, outlet_id, l.item_id, l.variant_id, l.batch_id, l.base_qty, l.cost,
                                      "return", return_id, date, ""));
        }
    }

    {
        // Written for every mode, and also when the total rounds to 0.
        ZPOS_LET(auto st, shop.db.prepare("INSERT INTO payments(bill_id,mode,amount) VALUES(?1,?2,?3)"));
        st.bind(1, return_id).bind(2, in.refund_mode).bind(3, totals.total);
        ZPOS_TRY(st.run());
    }
    if (in.refund_mode == "voucher") {
        ZPOS_LET(auto st, shop.db.prepare("INSERT INTO store_credits(code,bill_id,amount) VALUES(?1,?2,?3)"));
        // The return's number doubles as the code the customer redeems.
        st.bind(1, number.number).bind(2, return_id).bind(3, totals.total);
        ZPOS_TRY(st.run());
    } else if (in.refund_mode == "credit") {
        ZPOS_LET(auto st, shop.db.prepare("INSERT INTO customer_txns(customer_id,date,kind,amount,mode,ref_id,"
                                          "session_id,note) VALUES(?1,?2,'return',?3,'credit',?4,?5,?6)"));
        // Negative because the refund lowers what the customer owes: a refund of 2200 is posted as
        // -2200. It is negated in 128 bits since the lowest 64-bit value has no positive
        // counterpart.
        auto owed_back = narrow(-static_cast<Int128>(totals.total));
        if (!owed_back) return too_large();
        st.bind(1, *sale.customer_id)
            .bind(2, date)
            .bind(3, *owed_back)
            .bind(4, return_id)
            .bind(5, session_id)
            .bind(6, fmt::format("Return {} against {}", number.number, sale.number));
        ZPOS_TRY(st.run());
    }
    if (sale.customer_id) {
        // Runs for any refund mode once the sale has a customer. The balance stops at 0 if the
        // points were already spent: taking 15 from 3 leaves 0, while the return still records 15.
        ZPOS_LET(auto st, shop.db.prepare("UPDATE customers SET points=MAX(0,points-?1) WHERE id=?2"));
        st.bind(1, points).bind(2, *sale.customer_id);
        ZPOS_TRY(st.run());
    }

    // As with a sale, the audit row and the answer are made before the
    // commit, so a saved return is never reported as failed.
    ZPOS_TRY(write_audit(shop, "create", "return", return_id,
                         fmt::format("{} against {} total {}", number.number, sale.number, totals.total)));
    ZPOS_LET(auto saved, load_bill(shop, return_id));
    ZPOS_TRY(tx.commit());

    // Reached only after a successful commit, so the hook runs for returns that are really stored.
    live_post_hook(shop);
    return saved;
}

}  // namespace zpos
