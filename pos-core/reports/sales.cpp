#include "reports/sales.h"

#include <algorithm>
#include <charconv>
#include <iterator>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include <fmt/format.h>

#include "base/rows.h"
#include "base/tax.h"
#include "shop/rights.h"
#include "shop/shop_file.h"

namespace zpos {

namespace {

// A sale counts as it is, a return against it.
constexpr std::string_view kSign = "CASE b.kind WHEN 'sale' THEN 1 ELSE -1 END";

// The bills of the period at the outlet: ?1 from, ?2 to, ?3 the outlet or 0.
constexpr std::string_view kFinalBills = "b.status='final' AND b.date BETWEEN ?1 AND ?2 AND (?3=0 OR b.outlet_id=?3)";

// The money figures of the summary, each the signed sum of one column of
// the final bills: a table read by one loop, so no figure can be left out.
struct Figure {
    std::int64_t SalesSummary::*field;
    std::string_view column;
};
constexpr Figure kMoneyFigures[] = {
    {&SalesSummary::gross, "gross"}, {&SalesSummary::discount, "discount"},   {&SalesSummary::taxable, "taxable"},
    {&SalesSummary::cgst, "cgst"},   {&SalesSummary::sgst, "sgst"},           {&SalesSummary::igst, "igst"},
    {&SalesSummary::cess, "cess"},   {&SalesSummary::round_off, "round_off"}, {&SalesSummary::net_sales, "total"},
    {&SalesSummary::cost, "cost"},
};
constexpr std::size_t kMoney = std::size(kMoneyFigures);
static_assert(
    [] {
        if (std::size(kDailySummedColumns) != kMoney) return false;
        for (std::size_t k = 0; k < kMoney; ++k)
            if (kDailySummedColumns[k] != kMoneyFigures[k].column) return false;
        return true;
    }(),
    "the file keeps the daily sums of exactly the summary's money columns");

// The period's bills at the outlet, in one statement so that both parts
// see the same bills even while other counters sell. Each row starts with
// what it is:
//   0  the final sales, summed by the database: 0, how many, their ids as
//      one text (digits, comma-separated), a null, then the sum of each
//      money column above (a sum past 64 bits fails as "integer overflow");
//   1  a return or a cancelled bill: 1, its id, whether it is final,
//      whether it is cancelled, then its money columns.
// The final sales are read from their own index (shop_file.cpp,
// bills_sale_sums), which holds every column asked for here and no other
// bill and gives the bills of one day in the order of their ids; the others,
// a few in a hundred, from the index of the returns and the cancelled bills
// (bills_other_sums). Summing the sales in the database and taking their ids
// as one text spares stepping through hundreds of thousands of rows here.
const std::string& period_bills_sql() {
    static const std::string sql = [] {
        std::string sums;
        std::string columns;
        for (const auto& f : kMoneyFigures) {
            sums += fmt::format(",COALESCE(SUM({}),0)", f.column);
            columns += fmt::format(",{}", f.column);
        }
        constexpr std::string_view period = "date BETWEEN ?1 AND ?2 AND (?3=0 OR outlet_id=?3)";
        return fmt::format(
            "SELECT 0,COUNT(*),group_concat(id),NULL{0} FROM bills WHERE status='final' AND kind='sale' AND {2} "
            "UNION ALL SELECT 1,id,status='final',status='cancelled'{1} FROM bills "
            "WHERE (kind='return' OR status='cancelled') AND {2}",
            sums, columns, period);
    }();
    return sql;
}

// The period's figures from the daily totals (shop_file.cpp, sales_days),
// in one statement so that every part sees the same bills even while other
// counters sell. Each row starts with what it is, then a kind of bill:
//   0  a day's bills of that kind, whatever their status: how many, then the
//      positive and the negative sum of each money column above (null when
//      unknown);
//   1  those bills' payments in one mode: the mode, how many, the positive
//      and the negative sum of their amounts;
//   2  a bill of the period that is not final: whether it is cancelled,
//      then its money columns;
//   3  a payment of such a bill: its mode, then its amount.
// The few bills that are not final come from their own index
// (bills_not_final) and are taken back out here.
const std::string& period_totals_sql() {
    static const std::string sql = [] {
        constexpr int kWidth = 4 + 2 * static_cast<int>(kMoney);
        auto nulls = [](int from) {
            std::string out;
            for (int i = from; i < kWidth; ++i) out += ",NULL";
            return out;
        };
        std::string sums;
        std::string columns;
        for (const auto& f : kMoneyFigures) {
            sums += fmt::format(",{0}_up,{0}_down", f.column);
            columns += fmt::format(",b.{}", f.column);
        }
        constexpr std::string_view period = "date BETWEEN ?1 AND ?2 AND (?3=0 OR outlet_id=?3)";
        constexpr std::string_view bill_period =
            "b.status<>'final' AND b.date BETWEEN ?1 AND ?2 AND (?3=0 OR b.outlet_id=?3)";
        return fmt::format(
            "SELECT 0,kind,NULL,bills{0} FROM sales_days WHERE {2} "
            "UNION ALL SELECT 1,kind,mode,payments,up,down{3} FROM sales_day_modes WHERE {2} "
            "UNION ALL SELECT 2,b.kind,b.status='cancelled',NULL{1}{4} FROM bills b WHERE {5} "
            "UNION ALL SELECT 3,b.kind,p.mode,NULL,p.amount{6} FROM bills b JOIN payments p ON p.bill_id=b.id "
            "WHERE {5}",
            sums, columns, period, nulls(6), nulls(4 + static_cast<int>(kMoney)), bill_period, nulls(5));
    }();
    return sql;
}

// A payment mode's count and signed sum over the period.
struct ModeSum {
    std::string mode;
    std::int64_t payments = 0;
    Int128 sum = 0;
};

ModeSum& mode_sum(std::vector<ModeSum>& modes, std::string mode) {
    auto m = std::find_if(modes.begin(), modes.end(), [&](const ModeSum& e) { return e.mode == mode; });
    if (m == modes.end()) m = modes.insert(modes.end(), ModeSum{std::move(mode)});
    return *m;
}

struct Counted {
    std::int64_t id;
    bool sale;
};

// The ids of the text above, added to `to` in their order.
Result<void> read_ids(std::string_view text, std::vector<Counted>& to) {
    const char* at = text.data();
    const char* const end = at + text.size();
    while (at < end) {
        std::int64_t id = 0;
        const auto [past, ec] = std::from_chars(at, end, id);
        if (ec != std::errc() || (past != end && *past != ',')) return db_fail("a bill id list is not readable");
        to.push_back({id, true});
        at = past + 1;
    }
    return {};
}

// A 128-bit sum has a 64-bit figure only when it fits, as the database
// refuses a sum that does not.
Result<std::int64_t> figure(Int128 sum) {
    if (sum > INT64_MAX || sum < INT64_MIN) return db_fail("integer overflow");
    return static_cast<std::int64_t>(sum);
}

std::optional<std::int64_t> minus(std::int64_t a, std::int64_t b) {
    std::int64_t out = 0;
    if (__builtin_sub_overflow(a, b, &out)) return std::nullopt;
    return out;
}

// The figures that follow from the sums: the average sale, which leaves the
// returns out of the count but not the money, and the profit. False when
// the profit does not fit 64 bits.
bool derive_figures(SalesSummary& s) {
    s.avg_bill = s.bills >= 1 ? s.net_sales / s.bills : 0;
    auto profit = minus(s.taxable, s.cost);
    if (!profit) return false;
    s.profit = *profit;
    return true;
}

// Largest amount first; equal amounts in the order of their modes' names.
void order_modes(std::vector<ModeTotal>& modes) {
    std::sort(modes.begin(), modes.end(), [](const ModeTotal& a, const ModeTotal& b) {
        return a.amount != b.amount ? a.amount > b.amount : a.mode < b.mode;
    });
}

// The group's key as text: text as it is, an integer in digits, anything
// else empty.
std::string key_of(const db::Stmt& st) {
    if (auto text = st.text(0)) return *text;
    if (auto number = st.int64(0)) return std::to_string(*number);
    return "";
}

}  // namespace

// The summary where the daily totals cannot give it (see below): one read
// of the period's bills, then the payments of their range of ids
// read in bill order and matched bill by bill. The sales are summed by the
// database, the other bills (a few in a hundred) here, in 128 bits, so a
// figure is refused when the sales' sum or the whole does not fit in 64
// bits. A year holds hundreds of thousands of bills: reading each bill's
// row from the table, stepping through each sale's money here, looking up
// each bill's payments on its own, sorting the payments by mode in the
// database, and summing with a sign per row in the query each took longer
// than these reads together.
Result<SalesSummary> sales_summary_by_bills(Shop& shop, std::string_view from, std::string_view to,
                                            std::int64_t outlet_id) {
    ZPOS_TRY(require_role(shop, Action::Reports));
    SalesSummary s;
    Int128 sums[kMoney] = {};
    std::vector<Counted> sales;
    std::vector<Counted> returns;
    {
        ZPOS_LET(auto st, shop.db.prepare(period_bills_sql()));
        st.bind(1, from).bind(2, to).bind(3, outlet_id);
        for (;;) {
            ZPOS_LET(bool row, st.step());
            if (!row) break;
            ZPOS_LET(const std::int64_t what, st.int64(0));
            const bool sale = what == 0;
            if (sale) {
                ZPOS_LET(s.bills, st.int64(1));
                if (s.bills > 0) {
                    ZPOS_LET(const std::string ids, st.text(2));
                    sales.reserve(static_cast<std::size_t>(s.bills));
                    ZPOS_TRY(read_ids(ids, sales));
                }
            } else {
                ZPOS_LET(const std::int64_t id, st.int64(1));
                ZPOS_LET(const bool final, st.flag(2));
                ZPOS_LET(const bool cancelled, st.flag(3));
                if (cancelled) ++s.cancelled;
                if (!final) continue;
                ++s.returns;
                returns.push_back({id, false});
            }
            for (std::size_t k = 0; k < kMoney; ++k) {
                ZPOS_LET(const std::int64_t v, st.int64(4 + static_cast<int>(k)));
                sums[k] += sale ? Int128{v} : -Int128{v};
            }
        }
    }
    for (std::size_t k = 0; k < kMoney; ++k) {
        ZPOS_LET(s.*(kMoneyFigures[k].field), figure(sums[k]));
    }
    if (!derive_figures(s)) return db_fail("integer overflow");

    if (sales.empty() && returns.empty()) return s;
    // Each part gives its bills in the order of their dates and, within a
    // day, of their ids, which is nearly always the order of their ids;
    // putting the two together here costs far less than asking the database
    // to sort them.
    const auto by_id = [](const Counted& a, const Counted& b) { return a.id < b.id; };
    for (auto* part : {&sales, &returns})
        if (!std::is_sorted(part->begin(), part->end(), by_id)) std::sort(part->begin(), part->end(), by_id);
    std::vector<Counted> final_bills(sales.size() + returns.size());
    std::merge(sales.begin(), sales.end(), returns.begin(), returns.end(), final_bills.begin(), by_id);
    std::vector<ModeSum> modes;
    {
        ZPOS_LET(auto st, shop.db.prepare("SELECT bill_id,mode,amount FROM payments WHERE bill_id BETWEEN ?1 AND ?2 "
                                          "ORDER BY bill_id"));
        st.bind(1, final_bills.front().id).bind(2, final_bills.back().id);
        auto bill = final_bills.begin();
        for (;;) {
            ZPOS_LET(bool row, st.step());
            if (!row) break;
            ZPOS_LET(const std::int64_t bill_id, st.int64(0));
            while (bill != final_bills.end() && bill->id < bill_id) ++bill;
            if (bill == final_bills.end()) break;
            if (bill->id != bill_id) continue;  // a bill not counted
            ZPOS_LET(std::string mode, st.text(1));
            ZPOS_LET(const std::int64_t amount, st.int64(2));
            ModeSum& m = mode_sum(modes, std::move(mode));
            ++m.payments;
            m.sum += bill->sale ? Int128{amount} : -Int128{amount};
        }
    }
    for (auto& m : modes) {
        ZPOS_LET(const std::int64_t amount, figure(m.sum));
        s.by_mode.push_back(ModeTotal{std::move(m.mode), amount});
    }
    order_modes(s.by_mode);
    return s;
}

namespace {

// The period's summary from the daily totals; nothing when the totals
// cannot give exactly what reading the bills gives: a total of the period
// is unknown, or the final sales' sums are not plainly within 64 bits
// (the database's sum of the sales, which reading the bills takes, might
// then overflow). Any failure to read them is nothing too, and reading the
// bills then says what it is.
std::optional<SalesSummary> summary_from_totals(Shop& shop, std::string_view from, std::string_view to,
                                                std::int64_t outlet_id) {
    SalesSummary s;
    Int128 up[kMoney] = {};    // the final sales' positive amounts
    Int128 down[kMoney] = {};  // and their negative ones
    Int128 returned[kMoney] = {};
    std::vector<ModeSum> modes;
    auto st = shop.db.prepare(period_totals_sql());
    if (!st) return std::nullopt;
    st->bind(1, from).bind(2, to).bind(3, outlet_id);
    for (;;) {
        auto row = st->step();
        if (!row) return std::nullopt;
        if (!*row) break;
        auto what = st->int64(0);
        auto kind = st->text(1);
        if (!what || !kind || (*kind != "sale" && *kind != "return")) return std::nullopt;
        const bool sale = *kind == "sale";
        switch (*what) {
            case 0: {
                auto bills = st->int64(3);
                if (!bills) return std::nullopt;
                (sale ? s.bills : s.returns) += *bills;
                for (std::size_t k = 0; k < kMoney; ++k) {
                    auto u = st->int64(4 + 2 * static_cast<int>(k));
                    auto d = st->int64(5 + 2 * static_cast<int>(k));
                    if (!u || !d) return std::nullopt;  // unknown
                    if (sale) {
                        up[k] += *u;
                        down[k] += *d;
                    } else {
                        returned[k] += Int128{*u} + *d;
                    }
                }
                break;
            }
            case 1: {
                auto mode = st->text(2);
                auto payments = st->int64(3);
                auto u = st->int64(4);
                auto d = st->int64(5);
                if (!mode || !payments || !u || !d) return std::nullopt;
                ModeSum& m = mode_sum(modes, std::move(*mode));
                m.payments += *payments;
                m.sum += sale ? Int128{*u} + *d : -(Int128{*u} + *d);
                break;
            }
            case 2: {
                auto cancelled = st->flag(2);
                if (!cancelled) return std::nullopt;
                if (*cancelled) ++s.cancelled;
                --(sale ? s.bills : s.returns);
                for (std::size_t k = 0; k < kMoney; ++k) {
                    auto v = st->int64(4 + static_cast<int>(k));
                    if (!v) return std::nullopt;
                    if (!sale) returned[k] -= *v;
                    else if (*v > 0) up[k] -= *v;
                    else down[k] -= *v;
                }
                break;
            }
            case 3: {
                auto mode = st->text(2);
                auto amount = st->int64(4);
                if (!mode || !amount) return std::nullopt;
                ModeSum& m = mode_sum(modes, std::move(*mode));
                --m.payments;
                m.sum -= sale ? Int128{*amount} : -Int128{*amount};
                break;
            }
            default: return std::nullopt;
        }
    }
    for (std::size_t k = 0; k < kMoney; ++k) {
        if (up[k] > INT64_MAX || down[k] < INT64_MIN) return std::nullopt;
        auto value = figure(up[k] + down[k] - returned[k]);
        if (!value) return std::nullopt;
        s.*(kMoneyFigures[k].field) = *value;
    }
    if (!derive_figures(s)) return std::nullopt;
    for (auto& m : modes) {
        if (m.payments <= 0) continue;  // a mode only of bills that are not final
        auto amount = figure(m.sum);
        if (!amount) return std::nullopt;
        s.by_mode.push_back(ModeTotal{std::move(m.mode), *amount});
    }
    order_modes(s.by_mode);
    return s;
}

}  // namespace

Result<SalesSummary> sales_summary(Shop& shop, std::string_view from, std::string_view to, std::int64_t outlet_id) {
    ZPOS_TRY(require_role(shop, Action::Reports));
    if (auto s = summary_from_totals(shop, from, to, outlet_id)) return *s;
    return sales_summary_by_bills(shop, from, to, outlet_id);
}

Result<std::vector<GroupedRow>> grouped(Shop& shop, std::string_view from, std::string_view to, std::int64_t outlet_id,
                                        const Grouping& by) {
    ZPOS_TRY(require_role(shop, Action::Reports));
    // A line's cost is its quantity at the unit cost, rounded to the paisa
    // on its own before the sign, so a return's cost mirrors its sale's.
    ZPOS_LET(auto st, shop.db.prepare(
                          fmt::format("SELECT {1},{2},SUM(({0})*l.base_qty),COUNT(DISTINCT b.id),SUM(({0})*l.taxable),"
                                      "SUM(({0})*(l.cgst+l.sgst+l.igst+l.cess)),SUM(({0})*l.total),"
                                      "SUM(({0})*CAST(ROUND(l.base_qty*l.cost/1000.0) AS INTEGER)) "
                                      "FROM bill_lines l JOIN bills b ON b.id=l.bill_id JOIN items i ON i.id=l.item_id "
                                      "WHERE {3} GROUP BY 1 ORDER BY {4}",
                                      kSign, by.key, by.label, kFinalBills, by.order)));
    st.bind(1, from).bind(2, to).bind(3, outlet_id);
    std::vector<GroupedRow> rows;
    for (;;) {
        ZPOS_LET(bool row, st.step());
        if (!row) break;
        GroupedRow r;
        r.key = key_of(st);
        ZPOS_LET(r.label, st.text(1));
        ZPOS_LET(r.qty, st.int64(2));
        ZPOS_LET(r.bills, st.int64(3));
        ZPOS_LET(r.taxable, st.int64(4));
        ZPOS_LET(r.tax, st.int64(5));
        ZPOS_LET(r.total, st.int64(6));
        ZPOS_LET(r.cost, st.int64(7));
        auto profit = minus(r.taxable, r.cost);
        if (!profit) return db_fail("integer overflow");
        r.profit = *profit;
        rows.push_back(std::move(r));
    }
    return rows;
}

}  // namespace zpos
