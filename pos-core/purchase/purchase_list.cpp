#include "purchase/purchase_list.h"

#include <fmt/format.h>

#include "base/rows.h"

namespace zpos {

namespace {

// The header with the supplier as it is now. The inner join leaves no
// purchase out: the file's foreign key keeps every purchase's supplier.
std::string select_headers(std::string_view rest) {
    return fmt::format(
        "SELECT p.id,p.kind,p.outlet_id,p.supplier_id,s.name,s.gstin,p.supplier_invoice,p.date,p.tax_mode,p.gross,"
        "p.discount,p.taxable,p.cgst,p.sgst,p.igst,p.cess,p.round_off,p.total,p.paid,p.paid_mode "
        "FROM purchases p JOIN suppliers s ON s.id=p.supplier_id {}",
        rest);
}

}  // namespace

Result<PurchaseDetail> load_purchase(Shop& shop, std::int64_t id) {
    PurchaseDetail out;
    {
        static const std::string sql = select_headers("WHERE p.id=?1");
        ZPOS_LET(auto st, shop.db.prepare(sql));
        st.bind(1, id);
        ZPOS_LET(bool row, st.step());
        if (!row) return not_found("purchase {}", id);
        ZPOS_LET(out, db::read_row<PurchaseDetail>(st));
    }
    // In the order the lines were saved.
    ZPOS_LET(auto st, shop.db.prepare("SELECT i.name,COALESCE(b.batch_no,''),COALESCE(b.expiry,''),l.unit,l.qty,"
                                      "l.rate,l.discount,l.taxable,l.tax_bp,l.cgst+l.sgst+l.igst+l.cess,l.total,"
                                      "i.hsn FROM purchase_lines l JOIN items i ON i.id=l.item_id "
                                      "LEFT JOIN batches b ON b.id=l.batch_id WHERE l.purchase_id=?1 ORDER BY l.id"));
    st.bind(1, id);
    ZPOS_LET(out.lines, db::read_all<PurchaseLine>(st));
    return out;
}

Result<std::vector<PurchaseDetail>> purchases(Shop& shop, std::string_view from, std::string_view to) {
    // One pass over the headers: a list of purchases never shows lines,
    // so their query is not run at all.
    static const std::string sql = select_headers("WHERE p.date BETWEEN ?1 AND ?2 ORDER BY p.date DESC,p.id DESC");
    ZPOS_LET(auto st, shop.db.prepare(sql));
    st.bind(1, from).bind(2, to);
    return db::read_all<PurchaseDetail>(st);
}

}  // namespace zpos
