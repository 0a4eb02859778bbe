#include "purchase/purchases.h"

#include <algorithm>

#include <fmt/format.h>

#include "base/dates.h"
#include "base/tax.h"
#include "base/text.h"
#include "books/books.h"
#include "items/item.h"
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

// The largest rates an item may carry: 100 % tax and 500 % cess.
constexpr std::int64_t kMaxTaxBp = 10000;
constexpr std::int64_t kMaxCessBp = 50000;

// A figure that has no 64-bit form is refused as the database refuses such
// a sum, never cut to a believable wrong amount.
std::unexpected<PosError> overflow() { return db_fail("integer overflow"); }

// round_div of a numerator and divisor that are not negative, or nothing
// when the quotient has no 64-bit form.
std::optional<std::int64_t> checked_quotient(Int128 numerator, Int128 divisor) {
    const Int128 q = (numerator + divisor / 2) / divisor;
    if (q > INT64_MAX) return std::nullopt;
    return static_cast<std::int64_t>(q);
}

// Sums of the lines' figures, each addition checked.
struct Totals {
    std::int64_t discount = 0;
    std::int64_t taxable = 0;
    std::int64_t cgst = 0;
    std::int64_t sgst = 0;
    std::int64_t igst = 0;
    std::int64_t cess = 0;

    bool add(std::int64_t line_discount, const LineTax& t) {
        return !__builtin_add_overflow(discount, line_discount, &discount) &&
               !__builtin_add_overflow(taxable, t.taxable, &taxable) && !__builtin_add_overflow(cgst, t.cgst, &cgst) &&
               !__builtin_add_overflow(sgst, t.sgst, &sgst) && !__builtin_add_overflow(igst, t.igst, &igst) &&
               !__builtin_add_overflow(cess, t.cess, &cess);
    }
};

// A line as checked and priced, ready to be written.
struct PricedLine {
    std::int64_t item_id = 0;
    std::optional<std::int64_t> variant_id;
    std::optional<std::int64_t> batch_id;
    std::optional<std::int64_t> sell_price;
    std::string unit;
    std::int64_t qty = 0;
    std::int64_t factor = 0;
    std::int64_t base_qty = 0;
    std::int64_t rate = 0;
    std::int64_t discount = 0;
    std::int64_t tax_bp = 0;
    std::int64_t cess_bp = 0;
    LineTax tax;
    std::int64_t unit_cost = 0;  // paise per base unit
    std::int64_t mrp = 0;
};

// How the line's unit is reckoned against the base unit.
struct UnitUsed {
    std::string text;  // what the line records: as the line named it, or the base unit
    std::int64_t factor = 0;
};

Result<UnitUsed> unit_of(const Item& it, std::string_view sent) {
    UnitUsed out{trim(sent), 0};
    if (out.text.empty()) out.text = it.unit;
    if (ascii_iequals(out.text, it.unit)) {
        out.factor = 1000;
        return out;
    }
    for (const auto& u : it.units) {
        if (ascii_iequals(out.text, u.unit)) {
            out.factor = u.factor;
            return out;
        }
    }
    return fail("{} has no unit '{}'", it.name, out.text);
}

bool is_digit(char c) { return c >= '0' && c <= '9'; }

// A decimal number with an optional leading "+" (or "-" where allowed).
std::optional<int> signed_number(std::string_view text, bool minus_allowed) {
    bool negative = false;
    if (!text.empty() && (text[0] == '+' || (minus_allowed && text[0] == '-'))) {
        negative = text[0] == '-';
        text.remove_prefix(1);
    }
    if (text.empty()) return std::nullopt;
    int v = 0;
    for (char c : text) {
        if (!is_digit(c)) return std::nullopt;
        v = v * 10 + (c - '0');
    }
    return negative ? -v : v;
}

// The last day of a "YYYY-MM" expiry, or nothing when the text is not of
// that form. Packs are often labelled with the month alone, and such goods
// may be sold until the month is out.
std::optional<std::string> month_end(std::string_view text) {
    const auto year = signed_number(text.substr(0, 4), true);
    const auto month = signed_number(text.substr(5, 2), false);
    if (!year || !month || *month < 1 || *month > 12) return std::nullopt;
    static constexpr int kDays[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    const bool leap = (*year % 4 == 0 && *year % 100 != 0) || *year % 400 == 0;
    const int day = kDays[*month - 1] + (*month == 2 && leap ? 1 : 0);
    return fmt::format("{:04}-{:02}-{:02}", *year, *month, day);
}

// The expiry a batch keeps: empty, a month's last day, or a checked date.
// The month form is not a date check: a label reading 1999-12 is what the
// pack says, and is kept.
Result<std::string> batch_expiry(std::string_view sent) {
    std::string text = trim(sent);
    if (text.empty()) return text;
    if (text.size() == 7 && text[4] == '-') {
        auto end = month_end(text);
        if (!end) return fail("'{}' is not an expiry (YYYY-MM)", text);
        return std::move(*end);
    }
    ZPOS_TRY(check_date(text));
    return text;
}

// The item's cost after a purchase line of base_qty at unit_cost, averaged
// with the stock already held at every outlet. Stock below zero counts as
// none: a shortfall has no cost to average with.
Result<std::int64_t> averaged_cost(Shop& shop, std::int64_t item_id, std::int64_t base_qty, std::int64_t unit_cost) {
    ZPOS_LET(auto own, stock_on_hand(shop, item_id, std::nullopt, 0));
    ZPOS_LET(auto variants, variant_stock_total(shop, item_id));
    const Int128 held = Int128(std::max<std::int64_t>(own, 0)) + std::max<std::int64_t>(variants, 0);
    ZPOS_LET(auto st, shop.db.prepare("SELECT cost FROM items WHERE id=?1"));
    st.bind(1, item_id);
    ZPOS_LET(auto cost, st.one_int64());
    if (held <= 0 || cost <= 0) return unit_cost;
    const Int128 divisor = held + base_qty;
    if (divisor == 0) return 0;
    // Both products in 128 bits: the average lies between the two costs, so
    // only the intermediate figures are large.
    return round_div(Int128(cost) * held + Int128(base_qty) * unit_cost, divisor);
}

Result<void> set_item_column(Shop& shop, std::string_view sql, std::int64_t value, std::int64_t item_id) {
    ZPOS_LET(auto st, shop.db.prepare(sql));
    st.bind(1, value).bind(2, item_id);
    return st.run();
}

}  // namespace

Result<std::int64_t> sum_purchase_line_values(const std::vector<PurchaseLineIn>& lines) {
    std::int64_t sum = 0;
    for (const auto& line : lines) {
        auto value = checked_line_value(line.qty, line.rate);
        if (!value || __builtin_add_overflow(sum, *value, &sum)) return overflow();
    }
    return sum;
}

Result<std::optional<std::int64_t>> find_batch_id(Shop& shop, std::int64_t item_id, std::string_view batch_no) {
    ZPOS_LET(auto st, shop.db.prepare("SELECT id FROM batches WHERE item_id=?1 AND batch_no=?2"));
    st.bind(1, item_id).bind(2, batch_no);
    return st.maybe_int64();
}

Result<std::int64_t> variant_stock_total(Shop& shop, std::int64_t item_id) {
    ZPOS_LET(auto st,
             shop.db.prepare("SELECT COALESCE(SUM(qty),0) FROM stock_moves WHERE item_id=?1 AND variant_id<>0"));
    st.bind(1, item_id);
    return st.one_int64();
}

Result<std::int64_t> upsert_batch(Shop& shop, std::int64_t item_id, std::string_view batch_no_sent,
                                  std::string_view expiry_sent, std::int64_t mrp, std::int64_t cost) {
    const std::string batch_no = trim(batch_no_sent);
    if (batch_no.empty()) return fail("batch number is required for this item");
    ZPOS_LET(auto expiry, batch_expiry(expiry_sent));
    ZPOS_LET(auto found, find_batch_id(shop, item_id, batch_no));
    if (found) {
        // A later invoice that leaves a figure out does not erase it.
        ZPOS_LET(auto st, shop.db.prepare("UPDATE batches SET expiry=CASE WHEN ?2<>'' THEN ?2 ELSE expiry END, "
                                          "mrp=CASE WHEN ?3>0 THEN ?3 ELSE mrp END, "
                                          "cost=CASE WHEN ?4>0 THEN ?4 ELSE cost END WHERE id=?1"));
        st.bind(1, *found).bind(2, expiry).bind(3, mrp).bind(4, cost);
        ZPOS_TRY(st.run());
        return *found;
    }
    ZPOS_LET(auto st, shop.db.prepare("INSERT INTO batches(item_id,batch_no,expiry,mrp,cost) VALUES(?1,?2,?3,?4,?5)"));
    st.bind(1, item_id).bind(2, batch_no).bind(3, expiry).bind(4, mrp).bind(5, cost);
    ZPOS_TRY(st.run());
    return shop.db.last_insert_rowid();
}

Result<std::int64_t> save_purchase(Shop& shop, const PurchaseInput& in) {
    // Everything is read under the file's write lock: the supplier, the
    // stock and costs the average is taken over, and the counter's day, so
    // nothing another counter does meanwhile is missed; and a refusal at any
    // step, even the last, leaves no batch behind.
    ZPOS_LET(auto tx, db::Transaction::begin(shop.db));
    ZPOS_TRY(require_role(shop, Action::Purchases));
    ZPOS_TRY(check_date(in.date));
    if (!in.kind.empty() && in.kind != "purchase" && in.kind != "return")
        return fail("kind must be purchase or return");
    const bool is_return = in.kind == "return";
    const std::string_view kind = is_return ? "return" : "purchase";
    const std::int64_t sign = is_return ? -1 : 1;
    if (in.lines.empty()) return fail("add at least one item");
    ZPOS_LET(auto supplier, supplier_by_id(shop, in.supplier_id));
    ZPOS_LET(auto settings, load_settings(shop));
    const CountryProfile& profile = country_profile(settings);
    ZPOS_LET(auto outlet_state, outlet_state_code(shop, in.outlet_id, settings));

    // Where the goods come from decides the tax, not how the shop itself is
    // registered: a composition shop still pays its supplier's GST.
    TaxMode mode = TaxMode::Single;
    if (profile.india_gst)
        mode = supplier.state_code.empty() || supplier.state_code == outlet_state ? TaxMode::IntraState
                                                                                  : TaxMode::InterState;

    if (in.paid < 0) return fail("paid amount cannot be negative");
    if (in.paid != 0 && in.paid_mode != "cash" && in.paid_mode != "upi" && in.paid_mode != "card" &&
        in.paid_mode != "bank")
        return fail("choose how the supplier was paid");
    if (is_return && in.paid != 0) return fail("record the supplier's refund as a separate payment");

    // A shop that cannot claim the tax back carries it in its cost.
    const bool tax_in_cost = settings.composition || settings.unregistered;

    std::vector<PricedLine> priced;
    priced.reserve(in.lines.size());
    Totals totals;
    for (std::size_t n = 1; n <= in.lines.size(); ++n) {
        const PurchaseLineIn& line = in.lines[n - 1];
        ZPOS_LET(auto it, item(shop, line.item_id));
        if (line.qty < 1 || line.rate < 0)
            return fail("line {}: quantity must be more than zero and rate cannot be negative", n);
        // The catalogue refuses a negative price, and a purchase must not
        // be the way round that.
        if (line.sell_price.value_or(0) < 0 || line.mrp < 0) return fail("line {}: prices cannot be negative", n);

        PricedLine p;
        p.item_id = it.id;
        // 0 is the item itself, as in every stock move.
        if (line.variant_id.value_or(0) != 0) p.variant_id = line.variant_id;
        const bool has_active_variant =
            std::any_of(it.variants.begin(), it.variants.end(), [](const Variant& v) { return v.active; });
        if (has_active_variant && !p.variant_id) return fail("{}: choose a size/colour", it.name);
        // Stock may only land where a list shows it: on one of the item's
        // own variants, active or not, never on another item's.
        if (p.variant_id && std::none_of(it.variants.begin(), it.variants.end(),
                                         [&](const Variant& v) { return v.id == *p.variant_id; }))
            return not_found("variant {}", *p.variant_id);

        ZPOS_LET(auto unit, unit_of(it, line.unit));
        p.unit = std::move(unit.text);
        p.factor = unit.factor;
        p.qty = line.qty;
        p.rate = line.rate;
        auto base_qty = checked_line_value(line.qty, p.factor);
        auto gross = checked_line_value(line.qty, line.rate);
        if (!base_qty || !gross) return overflow();
        p.base_qty = *base_qty;
        p.discount = clamp_amount(line.discount, *gross);

        p.tax_bp = line.tax_bp.value_or(it.tax_bp);
        p.cess_bp = line.cess_bp.value_or(it.cess_bp);
        // The rates the catalogue allows: a negative or a 150 % rate would
        // write a wrong tax and a wrong supplier balance.
        if (p.tax_bp < 0 || p.tax_bp > kMaxTaxBp || p.cess_bp < 0 || p.cess_bp > kMaxCessBp)
            return fail("line {}: tax rate is out of range", n);

        // Purchase rates never include tax. The line's total must have a
        // 64-bit form before it is split, or its parts would be cut.
        const std::int64_t amount = *gross - p.discount;
        const Int128 tax_part = (Int128(amount) * p.tax_bp + 5000) / 10000;
        const Int128 cess_part = (Int128(amount) * p.cess_bp + 5000) / 10000;
        if (Int128(amount) + tax_part + cess_part > INT64_MAX) return overflow();
        p.tax = split_line_tax(amount, p.tax_bp, p.cess_bp, false, mode);

        if (p.base_qty >= 1) {
            const std::int64_t cost_base = tax_in_cost ? p.tax.total : p.tax.taxable;
            auto unit_cost = checked_quotient(Int128(cost_base) * 1000, p.base_qty);
            if (!unit_cost) return overflow();
            p.unit_cost = *unit_cost;
        }
        p.mrp = line.mrp;
        p.sell_price = line.sell_price;

        if (it.track_batches) {
            if (!is_return) {
                ZPOS_LET(p.batch_id, upsert_batch(shop, it.id, line.batch_no, line.expiry, line.mrp, p.unit_cost));
            } else {
                // Goods go back from a batch the shop holds; a number the
                // item has never had is a typing mistake, not a new batch.
                const std::string batch_no = trim(line.batch_no);
                ZPOS_LET(p.batch_id, find_batch_id(shop, it.id, batch_no));
                if (!p.batch_id) return fail("{}: batch '{}' not found", it.name, batch_no);
            }
        }
        if (!totals.add(p.discount, p.tax)) return overflow();
        priced.push_back(std::move(p));
    }

    ZPOS_LET(auto gross, sum_purchase_line_values(in.lines));
    std::int64_t before_rounding = 0;
    for (std::int64_t part : {totals.taxable, totals.cgst, totals.sgst, totals.igst, totals.cess})
        if (__builtin_add_overflow(before_rounding, part, &before_rounding)) return overflow();
    std::int64_t total = before_rounding;
    if (settings.round_to > 1 &&
        __builtin_mul_overflow(round_div(before_rounding, settings.round_to), settings.round_to, &total))
        return overflow();
    const std::int64_t round_off = total - before_rounding;

    std::int64_t session_id = 0;
    if (in.paid != 0) {
        ZPOS_LET(session_id, cash_session_id(shop, in.outlet_id, in.counter, in.paid_mode));
    }

    const std::string invoice = trim(in.supplier_invoice);
    std::int64_t purchase_id = 0;
    {
        ZPOS_LET(auto st, shop.db.prepare("INSERT INTO purchases(kind,outlet_id,supplier_id,supplier_invoice,date,"
                                          "tax_mode,gross,discount,taxable,cgst,sgst,igst,cess,round_off,total,paid,"
                                          "paid_mode,user) VALUES(?1,?2,?3,?4,?5,?6,?7,?8,?9,?10,?11,?12,?13,?14,"
                                          "?15,?16,?17,?18)"));
        st.bind(1, kind).bind(2, in.outlet_id).bind(3, in.supplier_id).bind(4, invoice).bind(5, in.date);
        st.bind(6, tax_mode_text(mode)).bind(7, gross).bind(8, totals.discount).bind(9, totals.taxable);
        st.bind(10, totals.cgst).bind(11, totals.sgst).bind(12, totals.igst).bind(13, totals.cess);
        st.bind(14, round_off).bind(15, total).bind(16, in.paid).bind(17, in.paid_mode);
        st.bind(18, current_user_name(shop));
        ZPOS_TRY(st.run());
        purchase_id = shop.db.last_insert_rowid();
    }

    for (const auto& p : priced) {
        {
            ZPOS_LET(auto st, shop.db.prepare("INSERT INTO purchase_lines(purchase_id,item_id,variant_id,batch_id,"
                                              "unit,qty,factor,base_qty,rate,discount,taxable,tax_bp,cess_bp,cgst,"
                                              "sgst,igst,cess,total) VALUES(?1,?2,?3,?4,?5,?6,?7,?8,?9,?10,?11,"
                                              "?12,?13,?14,?15,?16,?17,?18)"));
            st.bind(1, purchase_id).bind(2, p.item_id).bind(3, p.variant_id.value_or(0));
            st.bind(4, p.batch_id.value_or(0)).bind(5, p.unit).bind(6, p.qty).bind(7, p.factor);
            st.bind(8, p.base_qty).bind(9, p.rate).bind(10, p.discount).bind(11, p.tax.taxable);
            st.bind(12, p.tax_bp).bind(13, p.cess_bp).bind(14, p.tax.cgst).bind(15, p.tax.sgst);
            st.bind(16, p.tax.igst).bind(17, p.tax.cess).bind(18, p.tax.total);
            ZPOS_TRY(st.run());
        }
        // Goods sent back leave the cost, price and MRP as they were: the
        // return is priced at what they cost, not a new offer.
        if (!is_return) {
            // Averaged before this line's own move, over the stock that
            // includes the purchase's earlier lines.
            ZPOS_LET(auto cost, averaged_cost(shop, p.item_id, p.base_qty, p.unit_cost));
            ZPOS_TRY(set_item_column(shop, "UPDATE items SET cost=?1 WHERE id=?2", cost, p.item_id));
            if (p.sell_price)
                ZPOS_TRY(set_item_column(shop, "UPDATE items SET price=?1 WHERE id=?2", *p.sell_price, p.item_id));
            // A variant's MRP and a batch's are their own; only a plain
            // line speaks for the item.
            if (p.mrp > 0 && !p.batch_id && !p.variant_id)
                ZPOS_TRY(set_item_column(shop, "UPDATE items SET mrp=?1 WHERE id=?2", p.mrp, p.item_id));
        }
        ZPOS_TRY(write_stock_move(shop, in.outlet_id, p.item_id, p.variant_id, p.batch_id, sign * p.base_qty,
                                  p.unit_cost, is_return ? "purchase_return" : "purchase", purchase_id, in.date, ""));
    }

    {
        ZPOS_LET(auto st, shop.db.prepare("INSERT INTO supplier_txns(supplier_id,date,kind,amount,ref_id,note) "
                                          "VALUES(?1,?2,?3,?4,?5,?6)"));
        st.bind(1, in.supplier_id).bind(2, in.date).bind(3, kind).bind(4, sign * total).bind(5, purchase_id);
        st.bind(6, fmt::format("{} {}", is_return ? "Return" : "Invoice", invoice));
        ZPOS_TRY(st.run());
    }
    if (in.paid != 0) {
        ZPOS_LET(auto st, shop.db.prepare("INSERT INTO supplier_txns(supplier_id,date,kind,amount,mode,ref_id,"
                                          "session_id,note) VALUES(?1,?2,'purchase_paid',?3,?4,?5,?6,"
                                          "'Paid with purchase')"));
        st.bind(1, in.supplier_id).bind(2, in.date).bind(3, -in.paid).bind(4, in.paid_mode).bind(5, purchase_id);
        st.bind(6, session_id);
        ZPOS_TRY(st.run());
    }

    ZPOS_TRY(
        write_audit(shop, "create", kind, purchase_id, fmt::format("{} {} total {}", supplier.name, invoice, total)));
    ZPOS_TRY(tx.commit());

    // The goods are in: whatever the posting does now cannot undo that, so
    // the answer is the saved purchase either way.
    live_post_hook(shop);
    return purchase_id;
}

}  // namespace zpos
