#include "billing/finalise.h"

#include <charconv>
#include <limits>
#include <map>
#include <optional>
#include <vector>

#include <fmt/format.h>

#include "base/dates.h"
#include "base/tax.h"
#include "base/text.h"
#include "billing/quote.h"
#include "books/books.h"
#include "items/stock.h"
#include "parties/parties.h"
#include "shop/audit.h"
#include "shop/counter_day.h"
#include "shop/country.h"
#include "shop/outlets.h"
#include "shop/rights.h"
#include "shop/settings.h"

namespace zpos {

namespace {

// The digits of `text` as a number, or `otherwise` when they do not read as one.
std::int64_t number_or(std::string_view text, std::int64_t otherwise) {
    std::int64_t value = 0;
    auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (ec != std::errc() || end != text.data() + text.size() || text.empty()) return otherwise;
    return value;
}

// A limit in basis points as a percentage without trailing zeros: 1250 is
// "12.5", 1000 is "10".
std::string percent_text(std::int64_t bp) {
    const bool negative = bp < 0;
    const auto magnitude = negative ? -static_cast<Int128>(bp) : static_cast<Int128>(bp);
    std::string text = fmt::format("{}{}", negative ? "-" : "", static_cast<std::uint64_t>(magnitude / 100));
    const auto cents = static_cast<unsigned>(magnitude % 100);
    if (cents % 10 != 0) {
        text += fmt::format(".{:02}", cents);
    } else if (cents != 0) {
        text += fmt::format(".{}", cents / 10);
    }
    return text;
}

// A sum of the database's "integer overflow" kind means the counter day's
// figures would no longer add up once this bill is in.
bool is_overflow(const PosError& e) {
    return e.kind() == PosError::Kind::Db && e.detail().find("integer overflow") != std::string::npos;
}

// ---- whether a bill leaves its day's figures countable ----
// A bill that would take its day's figures past a 64-bit count is refused,
// since that day could never be summarised or closed. Making the whole
// summary after every bill would make each sale of a day slower than the
// one before, so the day is first bounded, from indexes alone: when every
// amount on the day's bills and payments is a whole number of at most
// kPlainAmount either way, and there are too few rows for sums of such
// amounts to leave 64 bits, no figure of the summary can overflow in
// whatever order SQLite adds them, and the summary is not needed. Anything
// else (an outsized or odd amount, a huge file, a till near the limit) gets
// the summary itself, exactly as before.
//
// The partial indexes bills_outsized and payments_outsized of the shop file
// list the rows outside the bound (normally none); the conditions below
// repeat theirs term for term, which is what lets SQLite read those indexes
// instead of the day.
constexpr std::int64_t kPlainAmount = std::int64_t{1} << 36;

// What the bound is made of, in one statement:
//   0, 1  whether the day has an outsized bill, or an outsized payment (the
//         outsized payments are read first, then whether one is on a bill
//         of the day)
//   2, 3  the first and the last bill id of the day
//   4, 5  the first and the last payment id of the file
//   6-9   the day's figures from other tables than its bills, summed as the
//         summary sums them: the bill does not change them, and they are few
constexpr const char* kDayBound =
    "SELECT EXISTS(SELECT 1 FROM bills WHERE session_id=?1 AND NOT(typeof(total)='integer' AND total BETWEEN "
    "-68719476736 AND 68719476736 AND typeof(taxable)='integer' AND taxable BETWEEN -68719476736 AND 68719476736 "
    "AND typeof(discount)='integer' AND discount BETWEEN -68719476736 AND 68719476736 AND typeof(cgst)='integer' "
    "AND cgst BETWEEN -68719476736 AND 68719476736 AND typeof(sgst)='integer' AND sgst BETWEEN -68719476736 AND "
    "68719476736 AND typeof(igst)='integer' AND igst BETWEEN -68719476736 AND 68719476736 AND "
    "typeof(cess)='integer' AND cess BETWEEN -68719476736 AND 68719476736)),"
    "EXISTS(SELECT 1 FROM payments p CROSS JOIN bills b ON b.id=p.bill_id WHERE NOT(typeof(p.amount)='integer' AND "
    "p.amount BETWEEN -68719476736 AND 68719476736 AND typeof(p.mode)='text') AND b.session_id=?1),"
    "(SELECT id FROM bills WHERE session_id=?1 ORDER BY id LIMIT 1),"
    "(SELECT id FROM bills WHERE session_id=?1 ORDER BY id DESC LIMIT 1),"
    "(SELECT MIN(id) FROM payments),(SELECT MAX(id) FROM payments),"
    "(SELECT -SUM(amount) FROM customer_txns WHERE session_id=?1 AND mode='cash' AND kind='receipt'),"
    "(SELECT SUM(amount) FROM cash_moves WHERE session_id=?1 AND kind='pay_in'),"
    "(SELECT SUM(amount) FROM cash_moves WHERE session_id=?1 AND kind='pay_out'),"
    "(SELECT -SUM(amount) FROM supplier_txns WHERE session_id=?1 AND mode='cash' "
    "AND kind IN ('payment','purchase_paid'))";

// How many ids lie from `first` to `last`, at least as many as the rows
// between them; 0 when there are none.
Result<Int128> id_span(const db::Stmt& st, int first_column) {
    ZPOS_LET(auto first, st.opt_int64(first_column));
    ZPOS_LET(auto last, st.opt_int64(first_column + 1));
    if (!first || !last) return Int128(0);
    return static_cast<Int128>(*last) - *first + 1;
}

// An amount known to lie between `low` and `high`.
struct Span {
    Int128 low = 0;
    Int128 high = 0;

    // Adds another such amount; false when the sum may leave 64 bits.
    bool add(Int128 other_low, Int128 other_high) {
        low += other_low;
        high += other_high;
        return low >= std::numeric_limits<std::int64_t>::min() && high <= std::numeric_limits<std::int64_t>::max();
    }
};

// True when the day's summary, with this bill in, is sure to be made
// without a figure leaving 64 bits; false when only the summary can tell.
Result<bool> day_surely_countable(Shop& shop, const Session& day) {
    // A day with a count saved also measures the count against the cash.
    if (day.counted_cash) return false;
    ZPOS_LET(auto st, shop.db.prepare(kDayBound));
    st.bind(1, day.id);
    ZPOS_LET(bool row, st.step());
    if (!row) return false;
    ZPOS_LET(auto outsized_bill, st.int64(0));
    ZPOS_LET(auto outsized_payment, st.int64(1));
    if (outsized_bill != 0 || outsized_payment != 0) return false;
    constexpr Int128 kTop = std::numeric_limits<std::int64_t>::max();
    ZPOS_LET(const Int128 bills, id_span(st, 2));
    // A bill's tax is four amounts added together.
    if (bills * 4 * kPlainAmount > kTop) return false;
    // Every payment of the file, which the day's payments cannot outnumber.
    ZPOS_LET(const Int128 payments, id_span(st, 4));
    const Int128 paid = payments * kPlainAmount;
    if (paid > kTop) return false;
    Int128 cash[4] = {};
    for (int i = 0; i < 4; ++i) {
        ZPOS_LET(auto value, st.opt_int64(6 + i));
        cash[i] = value.value_or(0);
    }
    const auto [received, pay_in, pay_out, paid_suppliers] = cash;
    // The expected cash, step by step as the summary works it out, with
    // the cash sales and refunds anywhere within what the payments allow.
    Span expected{day.opening_cash, day.opening_cash};
    return expected.add(-paid, paid) && expected.add(received, received) && expected.add(pay_in, pay_in) &&
           expected.add(-pay_out, -pay_out) && expected.add(-paid, paid) &&
           expected.add(-paid_suppliers, -paid_suppliers);
}
// ---- end of the day's figures ----

}  // namespace

std::string fy_label(std::string_view date, std::uint32_t fy_start_month) {
    const std::int64_t year = number_or(date.substr(0, 4), 2000);
    if (fy_start_month <= 1) return fmt::format("{}", year);
    const std::int64_t month = date.size() >= 7 ? number_or(date.substr(5, 2), 1) : 1;
    const std::int64_t begins = month < static_cast<std::int64_t>(fy_start_month) ? year - 1 : year;
    auto two = [](std::int64_t y) { return ((y % 100) + 100) % 100; };
    return fmt::format("{:02}{:02}", two(begins), two(begins + 1));
}

Result<BillNumber> next_bill_number(Shop& shop, std::int64_t outlet_id, std::string_view kind, std::string_view date,
                                    const CountryProfile& profile) {
    ZPOS_LET(auto outlet, get_outlet(shop, outlet_id));
    BillNumber n;
    n.fy = fy_label(date, profile.fy_start_month);
    ZPOS_LET(auto st,
             shop.db.prepare("SELECT COALESCE(MAX(seq),0)+1 FROM bills WHERE outlet_id=?1 AND kind=?2 AND fy=?3"));
    st.bind(1, outlet_id).bind(2, kind).bind(3, n.fy);
    ZPOS_LET(n.seq, st.one_int64());
    n.number = fmt::format("{}{}/{:05}", kind == "sale" ? outlet.bill_prefix : outlet.return_prefix, n.fy, n.seq);
    return n;
}

Result<BillNumber> next_bill_number(Shop& shop, std::int64_t outlet_id, std::string_view kind, std::string_view date) {
    ZPOS_LET(auto settings, current_settings(shop));
    return next_bill_number(shop, outlet_id, kind, date, country_profile(settings));
}

Result<Bill> finalise_bill(Shop& shop, const Draft& in) {
    ZPOS_TRY(require_role(shop, Action::CounterWork));
    const User& user = *shop.user;
    // Every check that reads the file runs under its write lock, up to the
    // last write: stock, the day, store credit and the customer's account
    // and points cannot change between being checked and being used.
    ZPOS_LET(auto tx, db::Transaction::begin(shop.db));
    ZPOS_LET(const auto settings, current_settings(shop));
    const CountryProfile& profile = country_profile(settings);

    Draft draft = in;
    if (draft.date.empty()) {
        ZPOS_LET(draft.date, shop_today(shop.db));
    }
    draft.counter = counter_name(draft.counter);
    if (draft.lines.empty()) return fail("the bill has no items");

    ZPOS_LET(auto day, current_session(shop, draft.outlet_id, draft.counter));
    if (!day && settings.require_day_open) return fail("open the day at this counter first (Day → Open)");
    const std::int64_t session_id = day ? day->id : 0;

    if (user.outlet_id && *user.outlet_id != draft.outlet_id)
        return fail("{} can only bill at their own outlet", user.name);

    if (draft.payments.empty()) {
        ZPOS_LET(auto first, quote(shop, draft, settings, profile));
        draft.payments.push_back(PaymentIn{.mode = "cash", .amount = first.total, .reference = ""});
    }
    // Which lines are services (they move no stock) and the customer, as
    // the pricing read them under this transaction.
    PricingReads reads;
    ZPOS_LET(const auto q, quote(shop, draft, settings, profile, reads));
    if (q.balance >= 1) return fail("{} is still to be paid", money_text(q.balance, profile.grouping));
    if (q.total < q.paid_other)
        return fail("card, UPI and other payments are more than the bill; only cash can give change");

    if (user.role != Role::Owner) {
        for (const auto& line : q.lines) {
            if (line.price == line.list_price) continue;
            if (user.role == Role::Cashier) return fail("{} cannot change prices; ask a manager", user.name);
            break;
        }
        if (q.gross > 0 &&
            static_cast<Int128>(q.discount) * 10000 > static_cast<Int128>(q.gross) * user.max_discount_bp)
            return fail("discount is above {}'s limit of {}%", user.name, percent_text(user.max_discount_bp));
    }

    const std::string rx_ref = trim(draft.rx_ref);
    for (const auto& line : q.lines) {
        if (line.rx_required && rx_ref.empty())
            return fail("this bill has a prescription medicine: enter the doctor / prescription reference");
    }

    // The customer the pricing read under this lock, with its balance: a
    // second read could not differ, and sums the whole account again.
    const std::optional<Customer>& buyer = reads.customer;
    std::string name, phone, gstin;
    if (draft.customer_id) {
        name = buyer->name;
        phone = buyer->phone;
        gstin = buyer->gstin;
    } else {
        name = trim(draft.customer_name);
        phone = trim(draft.customer_phone);
        gstin = ascii_upper(trim(draft.customer_gstin));
    }
    if (!gstin.empty() && profile.india_gst && !gstin_valid(gstin)) return fail("'{}' is not a valid GSTIN", gstin);

    // Several payments against one store credit or one account are checked
    // together, so that between them they cannot overdraw it.
    std::map<std::string, Int128, std::less<>> spent_from;
    Int128 on_credit = 0;
    for (const auto& p : draft.payments) {
        if (p.mode == "voucher") {
            const std::string code = trim(p.reference);
            ZPOS_LET(auto st, shop.db.prepare("SELECT amount,used FROM store_credits WHERE code=?1"));
            st.bind(1, code);
            ZPOS_LET(bool row, st.step());
            if (!row) return fail("store credit '{}' not found", code);
            ZPOS_LET(auto amount, st.int64(0));
            ZPOS_LET(auto used, st.int64(1));
            const Int128 left = static_cast<Int128>(amount) - used;
            Int128& spent = spent_from[code];
            spent += p.amount;
            if (left < spent) return fail("store credit {} has only {} left", code, static_cast<std::int64_t>(left));
        } else if (p.mode == "credit") {
            if (!buyer) return fail("choose a customer for a credit (udhaar) bill");
            on_credit += p.amount;
            if (buyer->credit_limit > 0 && on_credit + buyer->due > buyer->credit_limit)
                return fail("{} would go over the credit limit (owes {}, limit {})", buyer->name, buyer->due,
                            buyer->credit_limit);
        } else if (p.mode == "points") {
            if (!buyer) return fail("choose a customer to use points");
            if (buyer->points < q.points_needed) return fail("{} has only {} points", buyer->name, buyer->points);
        }
    }

    ZPOS_LET(const auto number, next_bill_number(shop, draft.outlet_id, "sale", draft.date, profile));
    const auto cost = sum_priced_line_values(q.lines);
    if (!cost) return fail("the bill total is too large");

    ZPOS_LET(auto bill_st,
             shop.db.prepare("INSERT INTO bills(kind,outlet_id,counter,session_id,number,fy,seq,date,user,customer_id,"
                             "customer_name,customer_phone,customer_gstin,place_of_supply,tax_mode,gross,discount,"
                             "taxable,cgst,sgst,igst,cess,round_off,total,tendered,change_due,cost,points_earned,"
                             "points_used,note,rx_ref) VALUES('sale',?1,?2,?3,?4,?5,?6,?7,?8,?9,?10,?11,?12,?13,?14,"
                             "?15,?16,?17,?18,?19,?20,?21,?22,?23,?24,?25,?26,?27,?28,?29,?30)"));
    bill_st.bind(1, draft.outlet_id)
        .bind(2, draft.counter)
        .bind(3, session_id)
        .bind(4, number.number)
        .bind(5, number.fy)
        .bind(6, number.seq)
        .bind(7, draft.date)
        .bind(8, user.name)
        .bind(9, draft.customer_id)
        .bind(10, name)
        .bind(11, phone)
        .bind(12, gstin)
        .bind(13, q.place_of_supply)
        .bind(14, tax_mode_text(q.tax_mode))
        .bind(15, q.gross)
        .bind(16, q.discount)
        .bind(17, q.taxable)
        .bind(18, q.cgst)
        .bind(19, q.sgst)
        .bind(20, q.igst)
        .bind(21, q.cess)
        .bind(22, q.round_off)
        .bind(23, q.total)
        .bind(24, q.cash_tendered)
        .bind(25, q.change)
        .bind(26, *cost)
        .bind(27, q.points_earn)
        .bind(28, q.points_needed)
        .bind(29, trim(draft.note))
        .bind(30, rx_ref);
    ZPOS_TRY(bill_st.run());
    const std::int64_t bill_id = shop.db.last_insert_rowid();

    std::int64_t line_no = 0;
    for (const auto& l : q.lines) {
        const bool service = reads.services[static_cast<std::size_t>(line_no)];
        ++line_no;
        ZPOS_LET(auto st, shop.db.prepare("INSERT INTO bill_lines(bill_id,line_no,item_id,variant_id,batch_id,name,hsn,"
                                          "unit,qty,factor,base_qty,price,mrp,gross,discount,taxable,tax_bp,cess_bp,"
                                          "cgst,sgst,igst,cess,total,cost,serial) VALUES(?1,?2,?3,?4,?5,?6,?7,?8,?9,"
                                          "?10,?11,?12,?13,?14,?15,?16,?17,?18,?19,?20,?21,?22,?23,?24,?25)"));
        st.bind(1, bill_id)
            .bind(2, line_no)
            .bind(3, l.item_id)
            .bind(4, l.variant_id.value_or(0))
            .bind(5, l.batch_id.value_or(0))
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
            .bind(25, l.serial);
        ZPOS_TRY(st.run());
        if (!service) {
            ZPOS_TRY(write_stock_move(shop, draft.outlet_id, l.item_id, l.variant_id, l.batch_id, -l.base_qty, l.cost,
                                      "sale", bill_id, draft.date, ""));
        }
    }

    // The cash rows together keep no more than the cash the bill keeps after
    // change, however many cash payments the draft has.
    std::int64_t cash_left = q.cash_applied;
    for (const auto& p : draft.payments) {
        std::int64_t amount = p.amount;
        if (p.mode == "cash") {
            amount = std::min(amount, cash_left);
            cash_left -= amount;
        }
        if (amount == 0) continue;
        const std::string reference = trim(p.reference);
        ZPOS_LET(auto st, shop.db.prepare("INSERT INTO payments(bill_id,mode,amount,reference) VALUES(?1,?2,?3,?4)"));
        st.bind(1, bill_id).bind(2, p.mode).bind(3, amount).bind(4, reference);
        ZPOS_TRY(st.run());
        if (p.mode == "voucher") {
            ZPOS_LET(auto up, shop.db.prepare("UPDATE store_credits SET used=used+?1 WHERE code=?2"));
            up.bind(1, amount).bind(2, reference);
            ZPOS_TRY(up.run());
        } else if (p.mode == "credit") {
            ZPOS_LET(auto txn, shop.db.prepare("INSERT INTO customer_txns(customer_id,date,kind,amount,mode,ref_id,"
                                               "session_id,note) VALUES(?1,?2,'sale',?3,'credit',?4,?5,?6)"));
            txn.bind(1, *draft.customer_id)
                .bind(2, draft.date)
                .bind(3, amount)
                .bind(4, bill_id)
                .bind(5, session_id)
                .bind(6, fmt::format("Bill {}", number.number));
            ZPOS_TRY(txn.run());
        }
    }

    if (draft.customer_id) {
        ZPOS_LET(auto st, shop.db.prepare("UPDATE customers SET points=points+?1-?2 WHERE id=?3"));
        st.bind(1, q.points_earn).bind(2, q.points_needed).bind(3, *draft.customer_id);
        ZPOS_TRY(st.run());
    }

    // A day whose figures no longer fit a 64-bit count could never be
    // summarised or closed, so the bill that would do that is refused.
    if (session_id > 0) {
        // The bound is only a short cut: any doubt, even a failure to read
        // it, leaves the answer to the summary.
        auto surely = day_surely_countable(shop, *day);
        if (!surely || !*surely) {
            auto summary = day_summary(shop, session_id);
            if (!summary) {
                if (is_overflow(summary.error())) return fail("amount is too large");
                return std::unexpected(summary.error());
            }
        }
    }

    // The audit row and the bill as answered are made before the commit:
    // once the sale is saved nothing left can fail the call, so the cashier
    // never rings up again a bill that is already in the file.
    ZPOS_TRY(write_audit(shop, "create", "bill", bill_id, fmt::format("{} total {}", number.number, q.total)));
    ZPOS_LET(auto saved, load_bill(shop, bill_id));
    ZPOS_TRY(tx.commit());

    live_post_hook(shop);
    return saved;
}

}  // namespace zpos
