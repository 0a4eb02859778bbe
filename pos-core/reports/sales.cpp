#include "reports/sales.h"

#include <optional>
#include <string>

#include <fmt/format.h>

#include "base/rows.h"
#include "shop/rights.h"

namespace zpos {

namespace {

// A sale counts as it is, a return against it.
constexpr std::string_view kSign = "CASE b.kind WHEN 'sale' THEN 1 ELSE -1 END";

// The bills of the period at the outlet: ?1 from, ?2 to, ?3 the outlet or 0.
constexpr std::string_view kFinalBills = "b.status='final' AND b.date BETWEEN ?1 AND ?2 AND (?3=0 OR b.outlet_id=?3)";

struct Figure {
    std::int64_t SalesSummary::*field;
    std::string_view sum;  // over the final bills of the period, `s` being the sign
};

// The summary's bill figures, read by one query in this order.
constexpr Figure kBillFigures[] = {
    {&SalesSummary::bills, "SUM(kind='sale')"}, {&SalesSummary::returns, "SUM(kind='return')"},
    {&SalesSummary::gross, "SUM(s*gross)"},     {&SalesSummary::discount, "SUM(s*discount)"},
    {&SalesSummary::taxable, "SUM(s*taxable)"}, {&SalesSummary::cgst, "SUM(s*cgst)"},
    {&SalesSummary::sgst, "SUM(s*sgst)"},       {&SalesSummary::igst, "SUM(s*igst)"},
    {&SalesSummary::cess, "SUM(s*cess)"},       {&SalesSummary::round_off, "SUM(s*round_off)"},
    {&SalesSummary::net_sales, "SUM(s*total)"}, {&SalesSummary::cost, "SUM(s*cost)"},
};

// The figures' query; an empty period sums to zeros.
const std::string& bill_figures_sql() {
    static const std::string sql = [] {
        std::string columns;
        for (const auto& f : kBillFigures)
            columns += fmt::format("{}COALESCE({},0)", columns.empty() ? "" : ",", f.sum);
        return fmt::format("SELECT {} FROM (SELECT b.*,{} AS s FROM bills b WHERE {})", columns, kSign, kFinalBills);
    }();
    return sql;
}

std::optional<std::int64_t> minus(std::int64_t a, std::int64_t b) {
    std::int64_t out = 0;
    if (__builtin_sub_overflow(a, b, &out)) return std::nullopt;
    return out;
}

// The group's key as text: text as it is, an integer in digits, anything
// else empty.
std::string key_of(const db::Stmt& st) {
    if (auto text = st.text(0)) return *text;
    if (auto number = st.int64(0)) return std::to_string(*number);
    return "";
}

}  // namespace

Result<SalesSummary> sales_summary(Shop& shop, std::string_view from, std::string_view to, std::int64_t outlet_id) {
    ZPOS_TRY(require_role(shop, Action::Reports));
    SalesSummary s;
    {
        ZPOS_LET(auto st, shop.db.prepare(bill_figures_sql()));
        st.bind(1, from).bind(2, to).bind(3, outlet_id);
        ZPOS_LET(bool row, st.step());
        if (!row) return db_fail("the sales summary found no row");
        int column = 0;
        for (const auto& f : kBillFigures) {
            ZPOS_LET(s.*(f.field), st.int64(column++));
        }
    }
    {
        ZPOS_LET(auto st, shop.db.prepare("SELECT COUNT(*) FROM bills WHERE status='cancelled' AND date BETWEEN ?1 AND "
                                          "?2 AND (?3=0 OR outlet_id=?3)"));
        st.bind(1, from).bind(2, to).bind(3, outlet_id);
        ZPOS_LET(s.cancelled, st.one_int64());
    }
    // The average sale leaves the returns out of the count, not the money.
    s.avg_bill = s.bills >= 1 ? s.net_sales / s.bills : 0;
    {
        // Modes with equal amounts come in the order of their names.
        ZPOS_LET(auto st, shop.db.prepare(fmt::format("SELECT p.mode, SUM(({})*p.amount) FROM payments p JOIN bills b "
                                                      "ON b.id=p.bill_id WHERE {} GROUP BY p.mode ORDER BY 2 DESC, 1",
                                                      kSign, kFinalBills)));
        st.bind(1, from).bind(2, to).bind(3, outlet_id);
        ZPOS_LET(s.by_mode, db::read_all<ModeTotal>(st));
    }
    auto profit = minus(s.taxable, s.cost);
    if (!profit) return db_fail("integer overflow");
    s.profit = *profit;
    return s;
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
