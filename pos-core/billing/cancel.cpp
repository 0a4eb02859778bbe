#include "billing/cancel.h"

#include <limits>
#include <optional>
#include <vector>

#include <fmt/format.h>

#include "base/text.h"
#include "billing/bill.h"
#include "books/books.h"
#include "items/stock.h"
#include "shop/audit.h"
#include "shop/rights.h"

namespace zpos {

namespace {

// One stock move of a bill, as written when the bill was saved.
struct Move {
    std::int64_t outlet_id = 0;
    std::int64_t item_id = 0;
    std::int64_t variant_id = 0;
    std::int64_t batch_id = 0;
    std::int64_t qty = 0;
    std::int64_t cost = 0;
};

// The moves the bill itself made (a sale's "sale" moves, a return's
// "return" moves), in the order written. Reversing these rather than the
// lines puts back exactly what left stock, whatever has become of the items
// since: a line of an item that was a service then moved nothing.
Result<std::vector<Move>> moves_of(Shop& shop, const Bill& bill) {
    ZPOS_LET(auto st, shop.db.prepare("SELECT outlet_id,item_id,variant_id,batch_id,qty,cost FROM stock_moves "
                                      "WHERE ref_id=?1 AND kind=?2 ORDER BY id"));
    st.bind(1, bill.id).bind(2, bill.kind);
    std::vector<Move> moves;
    for (;;) {
        ZPOS_LET(bool row, st.step());
        if (!row) break;
        Move m;
        ZPOS_LET(m.outlet_id, st.int64(0));
        ZPOS_LET(m.item_id, st.int64(1));
        ZPOS_LET(m.variant_id, st.int64(2));
        ZPOS_LET(m.batch_id, st.int64(3));
        ZPOS_LET(m.qty, st.int64(4));
        ZPOS_LET(m.cost, st.int64(5));
        moves.push_back(m);
    }
    return moves;
}

// s × value for a sign s of +1 or -1; nothing for the one value whose
// negation has no 64-bit form.
std::optional<std::int64_t> signed_by(int s, std::int64_t value) {
    if (s > 0) return value;
    if (value == std::numeric_limits<std::int64_t>::min()) return std::nullopt;
    return -value;
}

std::unexpected<PosError> too_large() { return fail("amount is too large"); }

}  // namespace

Result<void> cancel_bill(Shop& shop, std::int64_t bill_id, std::string_view reason) {
    // The checks read the bill under the file's write lock, so two counters
    // cannot both cancel it, nor a return slip in against a sale being
    // cancelled.
    ZPOS_LET(auto tx, db::Transaction::begin(shop.db));
    ZPOS_TRY(require_role(shop, Action::CancelBill));
    const std::string why = trim(reason);
    if (why.empty()) return fail("give a reason for cancelling");
    ZPOS_LET(const auto bill, load_bill(shop, bill_id));
    if (bill.status != "final") return fail("this bill is already cancelled");
    {
        ZPOS_LET(auto st, shop.db.prepare("SELECT COUNT(*) FROM bills WHERE original_bill_id=?1 AND status='final'"));
        st.bind(1, bill.id);
        ZPOS_LET(auto returns, st.one_int64());
        if (returns > 0) return fail("items from this bill were returned; cancel the return first");
    }
    if (bill.store_credit_code) {
        ZPOS_LET(auto st, shop.db.prepare("SELECT used FROM store_credits WHERE code=?1"));
        st.bind(1, *bill.store_credit_code);
        ZPOS_LET(auto used, st.maybe_int64());
        if (used.value_or(0) > 0)
            return fail("store credit {} from this return has already been used", *bill.store_credit_code);
    }
    // A sale took goods out and a return put them back; cancelling either
    // turns its effects the other way.
    const int s = bill.kind == "sale" ? 1 : -1;

    ZPOS_LET(const auto moves, moves_of(shop, bill));
    for (const auto& m : moves) {
        auto back = signed_by(-1, m.qty);
        if (!back) return too_large();
        ZPOS_TRY(write_stock_move(shop, m.outlet_id, m.item_id, m.variant_id, m.batch_id, *back, m.cost, "cancel",
                                  bill.id, bill.date, ""));
    }

    for (const auto& p : bill.payments) {
        if (p.mode == "voucher" && bill.kind == "sale") {
            ZPOS_LET(auto st, shop.db.prepare("UPDATE store_credits SET used=used-?1 WHERE code=?2"));
            st.bind(1, p.amount).bind(2, p.reference);
            ZPOS_TRY(st.run());
        } else if (p.mode == "credit") {
            auto amount = signed_by(-s, p.amount);
            if (!amount) return too_large();
            ZPOS_LET(auto st, shop.db.prepare("INSERT INTO customer_txns(customer_id,date,kind,amount,mode,ref_id,"
                                              "note) VALUES(?1,?2,'cancel',?3,'credit',?4,?5)"));
            st.bind(1, bill.customer_id)
                .bind(2, bill.date)
                .bind(3, *amount)
                .bind(4, bill.id)
                .bind(5, fmt::format("Cancelled {}", bill.number));
            ZPOS_TRY(st.run());
        }
    }

    if (bill.store_credit_code) {
        ZPOS_LET(auto st, shop.db.prepare("DELETE FROM store_credits WHERE bill_id=?1"));
        st.bind(1, bill.id);
        ZPOS_TRY(st.run());
    }

    if (bill.customer_id) {
        auto earned = signed_by(s, bill.points_earned);
        auto used = signed_by(s, bill.points_used);
        if (!earned || !used) return too_large();
        ZPOS_LET(auto st, shop.db.prepare("UPDATE customers SET points=points-?1+?2 WHERE id=?3"));
        st.bind(1, *earned).bind(2, *used).bind(3, *bill.customer_id);
        ZPOS_TRY(st.run());
    }

    {
        ZPOS_LET(auto st, shop.db.prepare("UPDATE bills SET status='cancelled',cancel_reason=?1 WHERE id=?2"));
        st.bind(1, why).bind(2, bill.id);
        ZPOS_TRY(st.run());
    }
    ZPOS_TRY(write_audit(shop, "cancel", "bill", bill.id, fmt::format("{} ({})", bill.number, why)));
    ZPOS_TRY(tx.commit());

    live_post_hook(shop);
    return {};
}

}  // namespace zpos
