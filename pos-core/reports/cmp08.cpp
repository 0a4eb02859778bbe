#include "reports/cmp08.h"

#include "base/tax.h"
#include "shop/rights.h"
#include "shop/settings.h"

namespace zpos {

Result<Cmp08Summary> cmp08_summary(Shop& shop, std::string_view from, std::string_view to) {
    ZPOS_TRY(require_role(shop, Action::Reports));
    ZPOS_LET(const Settings settings, load_settings(shop));
    Cmp08Summary c;
    c.from = from;
    c.to = to;
    c.rate_bp = settings.composition_rate_bp;
    {
        ZPOS_LET(auto st, shop.db.prepare("SELECT COALESCE(SUM(CASE kind WHEN 'sale' THEN total ELSE -total END),0) "
                                          "FROM bills WHERE status='final' AND date BETWEEN ?1 AND ?2"));
        st.bind(1, from).bind(2, to);
        ZPOS_LET(c.turnover, st.one_int64());
    }
    // The exact product, rounded as a magnitude with the sign put back, so a
    // quarter of net returns owes the mirror of the same sales.
    const Int128 product = static_cast<Int128>(c.turnover) * c.rate_bp;
    const Int128 magnitude = product < 0 ? -product : product;
    const Int128 rounded = (magnitude + 5000) / 10000;
    if (rounded > static_cast<Int128>(INT64_MAX)) return db_fail("integer overflow");
    c.total_tax = round_div(product, 10000);
    c.cgst = c.total_tax / 2;
    c.sgst = c.total_tax - c.cgst;
    return c;
}

}  // namespace zpos
