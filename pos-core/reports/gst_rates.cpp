#include "reports/gst_rates.h"

#include <fmt/format.h>

#include "base/rows.h"
#include "shop/rights.h"

namespace zpos {

namespace {

// One row per rate of the lines below, each with its rate and sign.
constexpr std::string_view kByRate =
    "SELECT rate,SUM(s*taxable),SUM(s*cgst),SUM(s*sgst),SUM(s*igst),SUM(s*cess) FROM ({}) GROUP BY 1 ORDER BY 1";

// Output tax: the lines of final bills, a return subtracting.
constexpr std::string_view kSalesLines =
    "SELECT CASE WHEN b.tax_mode='no_tax' THEN 0 ELSE l.tax_bp END AS rate,"
    "CASE b.kind WHEN 'sale' THEN 1 ELSE -1 END AS s,l.taxable,l.cgst,l.sgst,l.igst,l.cess "
    "FROM bill_lines l JOIN bills b ON b.id=l.bill_id WHERE b.status='final' AND b.date BETWEEN ?1 AND ?2";

// Input tax: purchases have no status; a purchase return subtracts.
constexpr std::string_view kPurchaseLines =
    "SELECT l.tax_bp AS rate,CASE p.kind WHEN 'purchase' THEN 1 ELSE -1 END AS s,l.taxable,l.cgst,l.sgst,l.igst,"
    "l.cess FROM purchase_lines l JOIN purchases p ON p.id=l.purchase_id WHERE p.date BETWEEN ?1 AND ?2";

Result<std::vector<RateRow>> rate_summary_rows(Shop& shop, std::string_view lines, std::string_view from,
                                               std::string_view to) {
    ZPOS_LET(auto st, shop.db.prepare(fmt::format(fmt::runtime(kByRate), lines)));
    st.bind(1, from).bind(2, to);
    return db::read_all<RateRow>(st);
}

}  // namespace

Result<GstRateSummary> gst_rate_summary(Shop& shop, std::string_view from, std::string_view to) {
    ZPOS_TRY(require_role(shop, Action::Reports));
    GstRateSummary out;
    ZPOS_LET(out.sales, rate_summary_rows(shop, kSalesLines, from, to));
    ZPOS_LET(out.purchases, rate_summary_rows(shop, kPurchaseLines, from, to));
    return out;
}

}  // namespace zpos
