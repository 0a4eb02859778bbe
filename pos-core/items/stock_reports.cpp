#include "items/stock_reports.h"

#include <algorithm>

#include "base/rows.h"
#include "base/tax.h"
#include "items/item.h"

namespace zpos {

namespace {

// One row of the stock report's query, before its label, value and flag
// are worked out.
struct StockQueryRow {
    std::int64_t item_id = 0;
    std::int64_t variant_id = 0;
    std::string code;
    std::string name;
    std::string size;
    std::string colour;
    std::string unit;
    std::int64_t cost = 0;
    std::int64_t reorder_level = 0;
    std::int64_t qty = 0;
};

}  // namespace

}  // namespace zpos

template <>
struct zpos::rec::Describe<zpos::StockQueryRow> {
    using S = zpos::StockQueryRow;
    static constexpr std::string_view name = "StockQueryRow";
    static constexpr auto fields = std::make_tuple(
        field("item_id", &S::item_id), field("variant_id", &S::variant_id), field("code", &S::code),
        field("name", &S::name), field("size", &S::size), field("colour", &S::colour), field("unit", &S::unit),
        field("cost", &S::cost), field("reorder_level", &S::reorder_level), field("qty", &S::qty));
};

namespace zpos {

Result<std::vector<StockRow>> stock_report(Shop& shop, std::int64_t outlet_id, bool low_only) {
    // An item with active variants is stocked by variant, so it has no row
    // of its own; stock left on it without variant, or on a variant since
    // deactivated, is not shown.
    ZPOS_LET(auto st,
             shop.db.prepare("SELECT i.id,COALESCE(v.id,0),i.code,i.name,COALESCE(v.size,''),COALESCE(v.colour,''),"
                             "i.unit,i.cost,i.reorder_level,(SELECT COALESCE(SUM(qty),0) FROM stock_moves m WHERE "
                             "m.item_id=i.id AND m.variant_id=COALESCE(v.id,0) AND (?1=0 OR m.outlet_id=?1)) "
                             "FROM items i LEFT JOIN variants v ON v.item_id=i.id AND v.active=1 "
                             "WHERE i.active=1 AND i.is_service=0 ORDER BY i.name, v.id"));
    st.bind(1, outlet_id);
    ZPOS_LET(auto rows, db::read_all<StockQueryRow>(st));
    std::vector<StockRow> out;
    out.reserve(rows.size());
    for (auto& r : rows) {
        // Stock sold beyond what was there is worth nothing, not a debt.
        auto value = checked_line_value(std::max<std::int64_t>(r.qty, 0), r.cost);
        // A value past 64 bits is refused as the ledger's own sums are,
        // never shown cut to a wrong (even negative) figure.
        if (!value) return db_fail("integer overflow");
        StockRow row{
            .outlet_id = outlet_id,
            .item_id = r.item_id,
            .variant_id = r.variant_id,
            .code = std::move(r.code),
            .name = std::move(r.name),
            .variant = variant_label(r.size, r.colour),
            .unit = std::move(r.unit),
            .qty = r.qty,
            .value = *value,
            .reorder_level = r.reorder_level,
            // A reorder level of 0 means the item is not reordered by level.
            .low = r.reorder_level > 0 && r.qty <= r.reorder_level,
        };
        if (low_only && !row.low) continue;
        out.push_back(std::move(row));
    }
    return out;
}

Result<std::vector<ExpiryRow>> expiry_report(Shop& shop, std::int64_t outlet_id, std::string_view today,
                                             std::string_view until) {
    // Batches of one expiry come by id, so the list reads the same each time.
    ZPOS_LET(auto st, shop.db.prepare("SELECT i.id,i.name,b.batch_no,b.expiry,(SELECT COALESCE(SUM(qty),0) FROM "
                                      "stock_moves m WHERE m.batch_id=b.id AND (?1=0 OR m.outlet_id=?1)) q "
                                      "FROM batches b JOIN items i ON i.id=b.item_id "
                                      "WHERE b.expiry<>'' AND b.expiry<=?2 ORDER BY b.expiry, b.id"));
    st.bind(1, outlet_id).bind(2, until);
    ZPOS_LET(auto rows, db::read_all<ExpiryRow>(st));
    // Only what is still on the shelf can expire on it.
    std::erase_if(rows, [](const ExpiryRow& r) { return r.qty < 1; });
    // A batch expiring today may still be sold today.
    for (auto& r : rows) r.expired = r.expiry < today;
    return rows;
}

}  // namespace zpos
