#include "items/adjust.h"

#include <string>

#include <fmt/format.h>

#include "base/dates.h"
#include "base/text.h"
#include "items/item.h"
#include "items/stock.h"
#include "shop/audit.h"
#include "shop/outlets.h"
#include "shop/rights.h"
#include "shop/settings.h"

namespace zpos {

namespace {

// Stock may only land where a list shows it: on the item itself or on one
// of its own variants. A deactivated variant still counts, so its stock can
// be corrected or moved away.
Result<void> check_variant(const Item& item, std::optional<std::int64_t> variant_id) {
    if (!variant_id || *variant_id == 0) return {};
    for (const auto& v : item.variants)
        if (v.id == *variant_id) return {};
    return not_found("variant {}", *variant_id);
}

// The cost of the item's batch; a batch of another item is none of this
// item's, so its stock is never touched through this line.
Result<std::int64_t> batch_cost(Shop& shop, std::int64_t batch_id, std::int64_t item_id) {
    ZPOS_LET(auto st, shop.db.prepare("SELECT cost FROM batches WHERE id=?1 AND item_id=?2"));
    st.bind(1, batch_id).bind(2, item_id);
    ZPOS_LET(auto cost, st.maybe_int64());
    if (!cost) return not_found("batch");
    return *cost;
}

Result<std::int64_t> batch_stock_at(Shop& shop, std::int64_t batch_id, std::int64_t outlet_id) {
    ZPOS_LET(auto st,
             shop.db.prepare("SELECT COALESCE(SUM(qty),0) FROM stock_moves WHERE batch_id=?1 AND outlet_id=?2"));
    st.bind(1, batch_id).bind(2, outlet_id);
    return st.one_int64();
}

}  // namespace

Result<void> adjust_stock(Shop& shop, std::int64_t outlet_id, const StockLineIn& line, std::string_view date,
                          std::string_view reason_text) {
    ZPOS_TRY(require_role(shop, Action::StockAdjustments));
    ZPOS_TRY(check_date(date));
    const std::string reason = trim(reason_text);
    if (reason.empty()) return fail("give a reason for the adjustment");
    if (line.qty == 0) return fail("the change is zero");

    ZPOS_LET(auto tx, db::Transaction::begin(shop.db));
    ZPOS_LET(auto it, item(shop, line.item_id));
    ZPOS_TRY(check_variant(it, line.variant_id));
    if (it.track_batches && !line.batch_id) return fail("choose the batch to adjust");
    std::int64_t cost = it.cost;
    if (line.batch_id) {
        ZPOS_LET(cost, batch_cost(shop, *line.batch_id, it.id));
    }
    // The outlet is not looked up: the move's foreign key refuses one that
    // does not exist. No stock check either: a count that finds less than
    // the books say must be recorded whatever the books say.
    ZPOS_TRY(write_stock_move(shop, outlet_id, it.id, line.variant_id, line.batch_id, line.qty, cost, "adjust", 0, date,
                              reason));
    ZPOS_TRY(write_audit(shop, "adjust", "stock", it.id,
                         fmt::format("{} {}{} ({})", it.name, line.qty > 0 ? "+" : "", qty_text(line.qty), reason)));
    return tx.commit();
}

Result<std::int64_t> transfer_stock(Shop& shop, std::int64_t from_outlet, std::int64_t to_outlet, std::string_view date,
                                    const std::vector<StockLineIn>& lines, std::string_view note) {
    ZPOS_TRY(require_role(shop, Action::StockAdjustments));
    ZPOS_TRY(check_date(date));
    if (from_outlet == to_outlet) return fail("choose two different outlets");

    // Every stock check reads under the write lock, so a sale at another
    // counter cannot take the stock between the check and the move.
    ZPOS_LET(auto tx, db::Transaction::begin(shop.db));
    ZPOS_TRY(get_outlet(shop, from_outlet));
    ZPOS_TRY(get_outlet(shop, to_outlet));
    if (lines.empty()) return fail("add at least one item to transfer");
    ZPOS_LET(auto settings, load_settings(shop));

    std::int64_t transfer_id = 0;
    {
        ZPOS_LET(auto st, shop.db.prepare("INSERT INTO transfers(from_outlet,to_outlet,date,note,user) "
                                          "VALUES(?1,?2,?3,?4,?5)"));
        st.bind(1, from_outlet).bind(2, to_outlet).bind(3, date).bind(4, trim(note)).bind(5, current_user_name(shop));
        ZPOS_TRY(st.run());
        transfer_id = shop.db.last_insert_rowid();
    }

    for (const auto& line : lines) {
        if (line.qty <= 0) return fail("transfer quantities must be more than zero");
        ZPOS_LET(auto it, item(shop, line.item_id));
        ZPOS_TRY(check_variant(it, line.variant_id));
        if (it.track_batches && !line.batch_id) return fail("choose the batch of {} to transfer", it.name);
        // Read inside the transaction, so the lines already moved count: two
        // lines of one item cannot each send the same stock.
        std::int64_t stock = 0;
        if (line.batch_id) {
            ZPOS_TRY(batch_cost(shop, *line.batch_id, it.id));
            ZPOS_LET(stock, batch_stock_at(shop, *line.batch_id, from_outlet));
        } else {
            ZPOS_LET(stock, stock_on_hand(shop, it.id, line.variant_id, from_outlet));
        }
        if (stock < line.qty && !settings.allow_negative_stock)
            return fail("only {} of {} in stock at the sending outlet", qty_text(stock), it.name);
        ZPOS_TRY(write_stock_move(shop, from_outlet, it.id, line.variant_id, line.batch_id, -line.qty, it.cost,
                                  "transfer_out", transfer_id, date, ""));
        ZPOS_TRY(write_stock_move(shop, to_outlet, it.id, line.variant_id, line.batch_id, line.qty, it.cost,
                                  "transfer_in", transfer_id, date, ""));
    }

    ZPOS_TRY(write_audit(shop, "create", "transfer", transfer_id,
                         fmt::format("{} lines from outlet {} to {}", lines.size(), from_outlet, to_outlet)));
    ZPOS_TRY(tx.commit());
    return transfer_id;
}

}  // namespace zpos
