#include "billing/quote.h"

#include <algorithm>
#include <array>
#include <limits>
#include <map>
#include <string_view>
#include <tuple>

#include <fmt/format.h>
#include <fmt/ranges.h>

#include "base/dates.h"
#include "base/rows.h"
#include "base/text.h"
#include "items/item.h"
#include "items/stock.h"
#include "parties/parties.h"
#include "shop/outlets.h"
#include "shop/settings.h"

namespace zpos {

namespace {

__extension__ typedef unsigned __int128 UInt128;

// The payment modes a bill takes, compared byte for byte.
constexpr std::array<std::string_view, 6> kPaymentModes = {"cash", "upi", "card", "credit", "voucher", "points"};

// The value when it has a 64-bit form. An amount cut to 64 bits would be a
// plainly wrong figure on a bill, so anything beyond is refused instead.
std::optional<std::int64_t> narrow(Int128 value) {
    if (value < std::numeric_limits<std::int64_t>::min() || value > std::numeric_limits<std::int64_t>::max())
        return std::nullopt;
    return static_cast<std::int64_t>(value);
}

// round_div's rule (nearest, an exact half away from zero) without the cut
// to 64 bits, for the products whose range is checked afterwards. The
// numerator's magnitude stays below 2^127 for every product formed here.
Int128 wide_round_div(Int128 numerator, Int128 divisor) {
    const UInt128 n = numerator < 0 ? UInt128(0) - static_cast<UInt128>(numerator) : static_cast<UInt128>(numerator);
    const UInt128 d = divisor < 0 ? UInt128(0) - static_cast<UInt128>(divisor) : static_cast<UInt128>(divisor);
    const Int128 q = static_cast<Int128>((n + d / 2) / d);
    return (numerator < 0) != (divisor < 0) ? -q : q;
}

// apply_bp, or nothing when the result has no 64-bit value.
std::optional<std::int64_t> checked_apply_bp(std::int64_t amount, std::int64_t rate_bp) {
    return narrow(wide_round_div(static_cast<Int128>(amount) * rate_bp, 10000));
}

// split_line_tax of the amount, or nothing when one of its figures would
// leave 64 bits: the same steps taken in 128 bits, each figure checked.
std::optional<LineTax> checked_split(std::int64_t amount, std::int64_t tax_bp, std::int64_t cess_bp, bool inclusive,
                                     TaxMode mode) {
    if ((tax_bp == 0 && cess_bp == 0) || mode == TaxMode::NoTax)
        return split_line_tax(amount, tax_bp, cess_bp, inclusive, mode);
    Int128 taxable = amount;
    Int128 cess = 0;
    Int128 tax = 0;
    if (inclusive) {
        const Int128 divisor = Int128(10000) + tax_bp + cess_bp;
        taxable = divisor == 0 ? 0 : wide_round_div(static_cast<Int128>(amount) * 10000, divisor);
        if (!narrow(taxable)) return std::nullopt;
        // The cess is formed in 64 bits before it is capped, so it must fit
        // even where the cap would bring it back into range.
        cess = wide_round_div(taxable * cess_bp, 10000);
        if (!narrow(cess)) return std::nullopt;
        const Int128 room = amount - taxable;
        cess = amount >= 0 ? std::min(cess, room) : std::max(cess, room);
        tax = room - cess;
    } else {
        tax = wide_round_div(static_cast<Int128>(amount) * tax_bp, 10000);
        cess = wide_round_div(static_cast<Int128>(amount) * cess_bp, 10000);
    }
    if (!narrow(cess) || !narrow(tax) || !narrow(taxable + tax + cess)) return std::nullopt;
    return split_line_tax(amount, tax_bp, cess_bp, inclusive, mode);
}

// The place of supply a walk-in buyer's GSTIN names: its first two bytes,
// when both are ASCII. A GSTIN that begins otherwise names no Indian state,
// and half a character would be no text at all.
std::string gstin_place(std::string_view gstin) {
    if (gstin.size() < 2) return "";
    if (static_cast<unsigned char>(gstin[0]) > 0x7F || static_cast<unsigned char>(gstin[1]) > 0x7F) return "";
    return std::string(gstin.substr(0, 2));
}

// Which stock a line draws on: its batch, or the item and variant.
using StockKey = std::tuple<bool, std::int64_t, std::int64_t>;

// What pricing a draft carries from line to line.
struct Pricing {
    Shop& shop;
    const Settings& settings;
    const CountryProfile& profile;
    const Draft& draft;
    std::string date;
    std::optional<Customer> customer;
    // Base quantity taken from each stock by the lines so far, so two lines
    // of one item cannot both sell the same last units.
    std::map<StockKey, Int128> taken;
};

// What the bill's steps need of a line beyond its QuoteLine.
struct LineBasis {
    std::int64_t net = 0;  // gross less the line's own discount: its weight in the bill discount
    bool inclusive = false;
    bool service = false;  // the item's is_service: a service moves no stock
};

std::unexpected<PosError> line_too_large(std::size_t number) {
    return fail("line {}: the amount is too large", number);
}

// The price of a variant or an item from the customer's price list: the
// variant's own row beats the item's row (variant 0).
Result<std::optional<std::int64_t>> list_price_for(Shop& shop, std::int64_t list_id, std::int64_t item_id,
                                                   std::int64_t variant_id) {
    ZPOS_LET(auto st, shop.db.prepare("SELECT price FROM price_list_items WHERE list_id=?1 AND item_id=?2 AND "
                                      "variant_id IN (?3,0) ORDER BY variant_id DESC LIMIT 1"));
    st.bind(1, list_id).bind(2, item_id).bind(3, variant_id);
    return st.maybe_int64();
}

// The item as `item` loads it, through the same statements and strict
// reads, except that its variants and units are read only when it has
// some: most items have neither, and each read is a statement of its own.
Result<Item> item_to_price(Shop& shop, std::int64_t id) {
    static const std::string item_sql = fmt::format(
        "SELECT {},EXISTS(SELECT 1 FROM variants WHERE item_id=?1),EXISTS(SELECT 1 FROM units WHERE "
        "item_id=?1) FROM items WHERE id=?1",
        db::columns<Item>());
    // The two flags follow the item's own columns.
    static const int flags_column = static_cast<int>(std::ranges::count(db::columns<Item>(), ',')) + 1;
    static const std::string variants_sql =
        fmt::format("SELECT {} FROM variants WHERE item_id=?1 ORDER BY id", db::columns<Variant>());
    static const std::string units_sql =
        fmt::format("SELECT {} FROM units WHERE item_id=?1 ORDER BY id", db::columns<AltUnit>());
    Item out;
    bool variants = false;
    bool units = false;
    {
        ZPOS_LET(auto st, shop.db.prepare(item_sql));
        st.bind(1, id);
        ZPOS_LET(bool row, st.step());
        if (!row) return not_found("item {}", id);
        ZPOS_LET(out, db::read_row<Item>(st));
        ZPOS_LET(auto v, st.int64(flags_column));
        ZPOS_LET(auto u, st.int64(flags_column + 1));
        variants = v != 0;
        units = u != 0;
    }
    if (variants) {
        ZPOS_LET(auto st, shop.db.prepare(variants_sql));
        st.bind(1, id);
        ZPOS_LET(out.variants, db::read_all<Variant>(st));
    }
    if (units) {
        ZPOS_LET(auto st, shop.db.prepare(units_sql));
        st.bind(1, id);
        ZPOS_LET(out.units, db::read_all<AltUnit>(st));
    }
    return out;
}

Result<QuoteLine> price_line(Pricing& p, const DraftLine& in, std::size_t number, LineBasis& basis) {
    ZPOS_LET(const Item it, item_to_price(p.shop, in.item_id));
    if (in.qty < 1) return fail("line {}: quantity must be more than zero", number);

    const Variant* variant = nullptr;
    if (in.variant_id) {
        auto found = std::ranges::find(it.variants, *in.variant_id, &Variant::id);
        if (found == it.variants.end()) return fail("{}: unknown size/colour", it.name);
        variant = &*found;
    } else if (std::ranges::any_of(it.variants, &Variant::active)) {
        return fail("{}: choose a size/colour", it.name);
    }

    QuoteLine line;
    line.item_id = it.id;
    line.variant_id = in.variant_id;
    line.hsn = it.hsn;
    line.qty = in.qty;
    line.tax_bp = it.tax_bp;
    line.cess_bp = it.cess_bp;
    line.rx_required = it.rx_required;
    line.warranty_months = it.warranty_months;
    line.serial = trim(in.serial);

    // The unit is matched without regard to ASCII case but kept as typed.
    const std::string typed_unit = trim(in.unit);
    line.unit = typed_unit.empty() ? it.unit : typed_unit;
    std::optional<std::int64_t> unit_price;
    if (ascii_iequals(line.unit, it.unit)) {
        line.factor = 1000;
    } else {
        auto found = std::ranges::find_if(it.units, [&](const AltUnit& u) { return ascii_iequals(u.unit, line.unit); });
        if (found == it.units.end()) return fail("{} is not sold in '{}'", it.name, line.unit);
        line.factor = found->factor;
        unit_price = found->price;
    }
    if (!it.loose && in.qty % 1000 != 0) return fail("{} is sold in whole {}", it.name, line.unit);
    {
        auto base = checked_line_value(in.qty, line.factor);
        if (!base) return line_too_large(number);
        line.base_qty = *base;
    }

    std::optional<Batch> batch;
    if (it.track_batches) {
        if (in.batch_id) {
            ZPOS_LET(auto all, batches(p.shop, it.id, p.draft.outlet_id));
            std::optional<Batch> named;
            if (auto found = std::ranges::find(all, *in.batch_id, &Batch::id); found != all.end()) named = *found;
            ZPOS_LET(batch, require_batch(std::move(named), it.name));
        } else {
            ZPOS_LET(batch, pick_batch(p.shop, it.id, p.draft.outlet_id, line.base_qty, p.date));
            if (!batch) return fail("{}: no unexpired batch in stock", it.name);
        }
        line.batch_id = batch->id;
        line.batch_no = batch->batch_no;
        line.expiry = batch->expiry;
        // Byte order: a month-only expiry ("2025-06") sorts before every day
        // of that month, so it counts as expired from the month's first day.
        if (!batch->expiry.empty() && batch->expiry < p.date) {
            if (p.settings.block_expired)
                return fail("{} batch {} expired on {}", it.name, batch->batch_no, batch->expiry);
            line.warnings.push_back(fmt::format("batch {} expired on {}", batch->batch_no, batch->expiry));
        }
    }

    // Price (B) and MRP (M) per item unit, each later source overriding.
    std::int64_t b = it.price;
    std::int64_t m = it.mrp;
    if (variant && variant->price) b = *variant->price;
    if (variant && variant->mrp) m = *variant->mrp;
    if (batch) {
        if (batch->mrp > 0) m = batch->mrp;
        if (batch->price) b = *batch->price;
        else if (batch->mrp > 0) b = std::min(b, batch->mrp);
    }
    if (p.customer && p.customer->price_list_id) {
        ZPOS_LET(auto listed, list_price_for(p.shop, *p.customer->price_list_id, it.id, in.variant_id.value_or(0)));
        if (listed) b = *listed;
    }
    // An extra unit with a price of its own sells at that price alone.
    if (unit_price) {
        line.list_price = *unit_price;
    } else {
        auto list = checked_line_value(line.factor, b);
        if (!list) return line_too_large(number);
        line.list_price = *list;
    }
    line.price = in.price.value_or(line.list_price);
    if (line.price < 0) return fail("{}: price cannot be negative", it.name);
    {
        auto unit_mrp = checked_line_value(line.factor, m);
        if (!unit_mrp) return line_too_large(number);
        line.mrp = *unit_mrp;
    }
    if (p.profile.india_gst && m > 0 && line.price > line.mrp)
        return fail("{}: price {} is above MRP {}", it.name, line.price, line.mrp);

    if (batch) {
        line.stock = batch->stock;
    } else {
        ZPOS_LET(line.stock, stock_on_hand(p.shop, it.id, in.variant_id, p.draft.outlet_id));
    }
    {
        // What this line and the earlier lines of the same stock take from it.
        const StockKey key = batch ? StockKey{true, batch->id, 0} : StockKey{false, it.id, in.variant_id.value_or(0)};
        Int128& taken = p.taken[key];
        taken += line.base_qty;
        if (!narrow(taken)) return line_too_large(number);
        if (line.stock < taken && !it.is_service) {
            if (!p.settings.allow_negative_stock) return fail("{}: only {} in stock", it.name, qty_text(line.stock));
            line.warnings.push_back(fmt::format("only {} in stock", qty_text(line.stock)));
        }
    }

    {
        auto gross = checked_line_value(in.qty, line.price);
        auto by_rate = gross ? checked_apply_bp(*gross, in.discount_bp) : std::nullopt;
        auto own = by_rate ? narrow(static_cast<Int128>(in.discount) + *by_rate) : std::nullopt;
        if (!own) return line_too_large(number);
        line.gross = *gross;
        line.discount = clamp_amount(*own, line.gross);
    }

    line.cost = batch && batch->cost > 0 ? batch->cost : it.cost;
    {
        auto at_cost = checked_line_value(line.base_qty, line.cost);
        if (!at_cost) return line_too_large(number);
        if (line.price != 0 && line.cost > 0 && line.gross - line.discount < *at_cost)
            line.warnings.push_back("selling below cost");
    }

    line.name = variant ? fmt::format("{} ({})", it.name, variant_label(*variant)) : it.name;
    basis.net = line.gross - line.discount;
    basis.inclusive = it.price_includes_tax;
    basis.service = it.is_service;
    return line;
}

// The figures of the bill summed in 128 bits, checked when they are set.
struct Sums {
    Int128 taxable = 0, cgst = 0, sgst = 0, igst = 0, cess = 0;

    void add(const LineTax& t) {
        taxable += t.taxable;
        cgst += t.cgst;
        sgst += t.sgst;
        igst += t.igst;
        cess += t.cess;
    }
};

std::unexpected<PosError> bill_too_large() { return fail("the bill total is too large"); }

// Fills `out` with the narrowed value, or says it has none.
bool set(std::int64_t& out, Int128 value) {
    auto v = narrow(value);
    if (v) out = *v;
    return v.has_value();
}

}  // namespace

std::vector<std::int64_t> allocate_pro_rata(std::int64_t amount, std::span<const std::int64_t> weights) {
    std::vector<std::int64_t> shares(weights.size(), 0);
    Int128 sum = 0;
    for (auto w : weights) sum += w;
    if (weights.empty() || amount == 0 || sum == 0) return shares;
    Int128 given = 0;
    std::size_t largest = 0;
    for (std::size_t i = 0; i < weights.size(); ++i) {
        // Division of Int128 truncates toward zero.
        shares[i] = static_cast<std::int64_t>(static_cast<Int128>(amount) * weights[i] / sum);
        given += shares[i];
        if (weights[i] >= weights[largest]) largest = i;
    }
    shares[largest] = static_cast<std::int64_t>(shares[largest] + (amount - given));
    return shares;
}

std::optional<std::int64_t> sum_priced_line_values(std::span<const QuoteLine> lines) {
    Int128 sum = 0;
    for (const auto& line : lines) {
        auto value = checked_line_value(line.base_qty, line.cost);
        if (!value) return std::nullopt;
        sum += *value;
    }
    return narrow(sum);
}

namespace {

// One read of the file for a whole quote made outside a save: each of its
// many small reads would otherwise take and drop the file's read lock by
// itself, which costs more than most of the reads do. Inside a save's
// transaction the quote reads under that one. A snapshot that cannot be
// taken leaves the reads to take their own, as they did.
class ReadSnapshot {
public:
    explicit ReadSnapshot(Shop& shop)
        : db_(shop.db.in_transaction() ? nullptr : &shop.db), taken_(db_ && db_->exec("BEGIN")) {}
    ~ReadSnapshot() {
        // A read-only transaction always commits; were it ever refused, it
        // is rolled back rather than left holding the file.
        if (taken_ && db_->in_transaction() && !db_->exec("COMMIT")) (void)db_->exec("ROLLBACK");
    }
    ReadSnapshot(const ReadSnapshot&) = delete;
    ReadSnapshot& operator=(const ReadSnapshot&) = delete;

private:
    db::Connection* db_;
    bool taken_;
};

Result<Quote> price_draft(Shop& shop, const Draft& draft, const Settings& settings, const CountryProfile& profile,
                          PricingReads* reads);

}  // namespace

Result<Settings> current_settings(Shop& shop) {
    ZPOS_LET(auto st, shop.db.prepare("SELECT value FROM meta WHERE key='settings'"));
    ZPOS_LET(auto text, st.maybe_text());
    if (!text) return default_settings();
    struct Parsed {
        std::string text;
        Settings settings;
    };
    thread_local std::optional<Parsed> last;
    if (!last || last->text != *text) last = Parsed{*text, parse_settings_json(*text).value_or(default_settings())};
    return last->settings;
}

Result<Quote> quote(Shop& shop, const Draft& draft) {
    ReadSnapshot snapshot(shop);
    ZPOS_LET(const Settings settings, current_settings(shop));
    return price_draft(shop, draft, settings, country_profile(settings), nullptr);
}

Result<Quote> quote(Shop& shop, const Draft& draft, const Settings& settings, const CountryProfile& profile) {
    ReadSnapshot snapshot(shop);
    return price_draft(shop, draft, settings, profile, nullptr);
}

Result<Quote> quote(Shop& shop, const Draft& draft, const Settings& settings, const CountryProfile& profile,
                    PricingReads& reads) {
    ReadSnapshot snapshot(shop);
    reads = PricingReads{};
    return price_draft(shop, draft, settings, profile, &reads);
}

namespace {

Result<Quote> price_draft(Shop& shop, const Draft& draft, const Settings& settings, const CountryProfile& profile,
                          PricingReads* reads) {
    Pricing p{shop, settings, profile, draft, draft.date, std::nullopt, {}};
    if (p.date.empty()) {
        ZPOS_LET(p.date, shop_today(shop.db));
    }
    ZPOS_TRY(check_date(p.date));
    if (draft.customer_id) {
        ZPOS_LET(p.customer, customer(shop, *draft.customer_id));
    }

    // The place of supply asked for: the draft's, else the buyer's.
    std::string asked = trim(draft.place_of_supply);
    if (asked.empty()) asked = p.customer ? p.customer->state_code : gstin_place(trim(draft.customer_gstin));

    Quote q;
    ZPOS_LET(const std::string seller_state, outlet_state_code(shop, draft.outlet_id, settings));
    if (settings.composition || settings.unregistered) {
        q.tax_mode = TaxMode::NoTax;
        q.place_of_supply = asked.empty() ? seller_state : asked;
        q.bill_of_supply = profile.india_gst;
    } else if (!profile.india_gst) {
        q.tax_mode = TaxMode::Single;
    } else {
        q.place_of_supply = asked.empty() ? seller_state : asked;
        q.tax_mode = q.place_of_supply == seller_state ? TaxMode::IntraState : TaxMode::InterState;
    }

    std::vector<LineBasis> bases(draft.lines.size());
    q.lines.reserve(draft.lines.size());
    for (std::size_t i = 0; i < draft.lines.size(); ++i) {
        ZPOS_LET(auto line, price_line(p, draft.lines[i], i + 1, bases[i]));
        q.lines.push_back(std::move(line));
    }
    if (reads) {
        for (const auto& b : bases) reads->services.push_back(b.service);
        reads->customer = p.customer;
    }

    // The bill discount, spread over the lines by their nets.
    std::vector<std::int64_t> nets;
    nets.reserve(bases.size());
    Int128 net_sum = 0;
    for (const auto& b : bases) {
        nets.push_back(b.net);
        net_sum += b.net;
    }
    auto nets_total = narrow(net_sum);
    auto by_rate = nets_total ? checked_apply_bp(*nets_total, draft.bill_discount_bp) : std::nullopt;
    auto asked_discount = by_rate ? narrow(static_cast<Int128>(draft.bill_discount) + *by_rate) : std::nullopt;
    if (!asked_discount) return bill_too_large();
    const auto shares = allocate_pro_rata(clamp_amount(*asked_discount, *nets_total), nets);

    Int128 gross = 0;
    Int128 discount = 0;
    Sums bill;
    std::map<std::int64_t, Sums> by_rate_bp;
    for (std::size_t i = 0; i < q.lines.size(); ++i) {
        QuoteLine& line = q.lines[i];
        auto split = checked_split(bases[i].net - shares[i], line.tax_bp, line.cess_bp, bases[i].inclusive, q.tax_mode);
        if (!split || !set(line.discount, static_cast<Int128>(line.discount) + shares[i])) return line_too_large(i + 1);
        line.taxable = split->taxable;
        line.cgst = split->cgst;
        line.sgst = split->sgst;
        line.igst = split->igst;
        line.cess = split->cess;
        line.total = split->total;
        gross += line.gross;
        discount += line.discount;
        bill.add(*split);
        // Cess rates make no rows of their own; a bill without tax has one row.
        by_rate_bp[q.tax_mode == TaxMode::NoTax ? 0 : line.tax_bp].add(*split);
        if (!line.warnings.empty())
            q.warnings.push_back(fmt::format("{}: {}", line.name, fmt::join(line.warnings, ", ")));
    }
    for (const auto& [rate, sums] : by_rate_bp) {
        TaxRateRow& row = q.rates.emplace_back();
        row.rate_bp = rate;
        if (!set(row.taxable, sums.taxable) || !set(row.cgst, sums.cgst) || !set(row.sgst, sums.sgst) ||
            !set(row.igst, sums.igst) || !set(row.cess, sums.cess))
            return bill_too_large();
    }

    const Int128 unrounded = bill.taxable + bill.cgst + bill.sgst + bill.igst + bill.cess;
    const Int128 total =
        settings.round_to >= 2 ? wide_round_div(unrounded, settings.round_to) * settings.round_to : unrounded;
    if (!set(q.gross, gross) || !set(q.discount, discount) || !set(q.taxable, bill.taxable) ||
        !set(q.cgst, bill.cgst) || !set(q.sgst, bill.sgst) || !set(q.igst, bill.igst) || !set(q.cess, bill.cess) ||
        !set(q.total, total) || !set(q.round_off, total - unrounded))
        return bill_too_large();

    Int128 cash = 0;
    Int128 other = 0;
    Int128 in_points = 0;
    Int128 points_needed = 0;
    for (const auto& pay : draft.payments) {
        if (std::ranges::find(kPaymentModes, pay.mode) == kPaymentModes.end())
            return fail("'{}' is not a payment mode", pay.mode);
        if (pay.amount < 0) return fail("payment amounts cannot be negative");
        if (pay.mode == "cash") {
            cash += pay.amount;
            continue;
        }
        other += pay.amount;
        if (pay.mode != "points" || pay.amount == 0) continue;
        // Without a value of a point, points would pay for goods while
        // taking none from the customer.
        if (settings.point_value < 1)
            return fail("points cannot be used: set the value of a point in the settings first");
        in_points += pay.amount;
        // A part of a point counts as a whole point.
        points_needed += (static_cast<Int128>(pay.amount) + settings.point_value - 1) / settings.point_value;
    }
    if (!set(q.cash_tendered, cash) || !set(q.paid_other, other) || !set(q.points_needed, points_needed))
        return bill_too_large();
    const Int128 left = std::max<Int128>(0, static_cast<Int128>(q.total) - q.paid_other);
    q.cash_applied = static_cast<std::int64_t>(std::min<Int128>(q.cash_tendered, left));
    q.change = q.cash_tendered - q.cash_applied;
    Int128 earn = 0;
    if (p.customer && settings.points_per_100 > 0)
        earn = std::max<Int128>(0, static_cast<Int128>(q.total) - in_points) * settings.points_per_100 / 10000;
    if (!set(q.balance, static_cast<Int128>(q.total) - q.paid_other - q.cash_applied) || !set(q.points_earn, earn))
        return bill_too_large();
    return q;
}

}  // namespace

}  // namespace zpos
