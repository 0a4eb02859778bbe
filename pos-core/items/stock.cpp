#include "items/stock.h"

#include "base/rows.h"

namespace zpos {

Result<void> write_stock_move(Shop& shop, std::int64_t outlet_id, std::int64_t item_id,
                              std::optional<std::int64_t> variant_id, std::optional<std::int64_t> batch_id,
                              std::int64_t qty, std::int64_t cost, std::string_view kind, std::int64_t ref_id,
                              std::string_view date, std::string_view note) {
    ZPOS_LET(auto st, shop.db.prepare("INSERT INTO stock_moves(outlet_id,item_id,variant_id,batch_id,qty,cost,kind,"
                                      "ref_id,date,note) VALUES(?1,?2,?3,?4,?5,?6,?7,?8,?9,?10)"));
    st.bind(1, outlet_id).bind(2, item_id).bind(3, variant_id.value_or(0)).bind(4, batch_id.value_or(0));
    st.bind(5, qty).bind(6, cost).bind(7, kind).bind(8, ref_id).bind(9, date).bind(10, note);
    return st.run();
}

Result<std::int64_t> stock_on_hand(Shop& shop, std::int64_t item_id, std::optional<std::int64_t> variant_id,
                                   std::int64_t outlet_id) {
    // At one outlet its running total answers, unless it is unknown (see
    // shop_file.cpp) or there is none (no moves): then that outlet's own
    // moves are summed, from their own part of the ledger's stock index.
    if (outlet_id != 0) {
        {
            ZPOS_LET(auto st, shop.db.prepare("SELECT up+down FROM stock_levels WHERE item_id=?1 AND variant_id=?2 "
                                              "AND outlet_id=?3 AND up IS NOT NULL"));
            st.bind(1, item_id).bind(2, variant_id.value_or(0)).bind(3, outlet_id);
            ZPOS_LET(auto total, st.maybe_int64());
            if (total) return *total;
        }
        ZPOS_LET(auto st, shop.db.prepare("SELECT COALESCE(SUM(qty),0) FROM stock_moves WHERE item_id=?1 AND "
                                          "variant_id=?2 AND outlet_id=?3"));
        st.bind(1, item_id).bind(2, variant_id.value_or(0)).bind(3, outlet_id);
        return st.one_int64();
    }
    ZPOS_LET(auto st, shop.db.prepare("SELECT COALESCE(SUM(qty),0) FROM stock_moves WHERE item_id=?1 AND "
                                      "variant_id=?2 AND (?3=0 OR outlet_id=?3)"));
    st.bind(1, item_id).bind(2, variant_id.value_or(0)).bind(3, outlet_id);
    return st.one_int64();
}

Result<std::vector<Batch>> batches(Shop& shop, std::int64_t item_id, std::int64_t outlet_id) {
    // The columns in the order of Batch's fields, the stock last.
    ZPOS_LET(auto st, shop.db.prepare("SELECT b.id,b.item_id,b.batch_no,b.expiry,b.mrp,b.price,b.cost,"
                                      "(SELECT COALESCE(SUM(qty),0) FROM stock_moves m WHERE m.batch_id=b.id AND "
                                      "(?2=0 OR m.outlet_id=?2)) FROM batches b WHERE b.item_id=?1 "
                                      "ORDER BY CASE WHEN b.expiry='' THEN 1 ELSE 0 END, b.expiry, b.id"));
    st.bind(1, item_id).bind(2, outlet_id);
    return db::read_all<Batch>(st);
}

Result<std::optional<Batch>> pick_batch(Shop& shop, std::int64_t item_id, std::int64_t outlet_id, std::int64_t qty,
                                        std::string_view date) {
    ZPOS_LET(auto all, batches(shop, item_id, outlet_id));
    // A batch expiring on the day of the sale may still be sold that day.
    std::erase_if(all, [&](const Batch& b) { return !b.expiry.empty() && b.expiry < date; });
    for (const auto& b : all)
        if (b.stock >= qty) return b;
    // No batch covers the line: the first that has anything at all, so the
    // sale takes what the shelf holds rather than a batch already sold out.
    for (const auto& b : all)
        if (b.stock > 0) return b;
    return std::nullopt;
}

Result<Batch> require_batch(std::optional<Batch> batch, std::string_view name) {
    if (!batch) return fail("{}: unknown batch", name);
    return std::move(*batch);
}

}  // namespace zpos
