#include "gst/hsn.h"

#include "base/rows.h"
#include "shop/rights.h"

namespace zpos {

Result<std::vector<HsnRow>> hsn_summary(Shop& shop, std::string_view from, std::string_view to) {
    ZPOS_TRY(require_role(shop, Action::Reports));
    // Bills without GST charged none, so they have nothing to declare; a
    // cancelled bill was never a supply. The unit breaks the ties the other
    // keys leave, so the rows come in the same order every time.
    ZPOS_LET(auto st, shop.db.prepare("SELECT l.hsn,MAX(i.name),i.unit,l.tax_bp,"
                                      "SUM(CASE b.kind WHEN 'sale' THEN 1 ELSE -1 END*l.base_qty),"
                                      "SUM(CASE b.kind WHEN 'sale' THEN 1 ELSE -1 END*l.taxable),"
                                      "SUM(CASE b.kind WHEN 'sale' THEN 1 ELSE -1 END*l.cgst),"
                                      "SUM(CASE b.kind WHEN 'sale' THEN 1 ELSE -1 END*l.sgst),"
                                      "SUM(CASE b.kind WHEN 'sale' THEN 1 ELSE -1 END*l.igst),"
                                      "SUM(CASE b.kind WHEN 'sale' THEN 1 ELSE -1 END*l.cess),"
                                      "SUM(CASE b.kind WHEN 'sale' THEN 1 ELSE -1 END*l.total),"
                                      "b.customer_gstin<>'' "
                                      "FROM bill_lines l JOIN bills b ON b.id=l.bill_id JOIN items i ON i.id=l.item_id "
                                      "WHERE b.status='final' AND b.date BETWEEN ?1 AND ?2 AND b.tax_mode<>'no_tax' "
                                      "GROUP BY l.hsn,i.unit,l.tax_bp,b.customer_gstin<>'' "
                                      "ORDER BY 12 DESC,l.hsn,l.tax_bp,i.unit"));
    st.bind(1, from).bind(2, to);
    return db::read_all<HsnRow>(st);
}

}  // namespace zpos
