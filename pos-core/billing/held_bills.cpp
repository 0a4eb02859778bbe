#include "billing/held_bills.h"

#include <optional>
#include <string>

#include <fmt/format.h>

#include "base/rows.h"
#include "base/text.h"
#include "shop/audit.h"
#include "shop/counter_day.h"
#include "shop/rights.h"

namespace zpos {

namespace {

// A row of the list's query (id, label, user, at, draft): a column of the
// wrong type fails the whole list; a draft that does not read is counted as
// no lines, so the row still shows and can be discarded.
Result<HeldBillRow> map_held_bill_row(const db::Stmt& st) {
    ZPOS_LET(auto row, db::read_row<HeldBillRow>(st));
    ZPOS_LET(const auto text, st.text(4));
    if (auto draft = parse_draft_json(text)) row.lines = draft->lines.size();
    return row;
}

}  // namespace

Result<std::int64_t> hold_bill(Shop& shop, const Draft& draft, std::string_view label) {
    ZPOS_TRY(require_role(shop, Action::CounterWork));
    if (draft.lines.empty()) return fail("nothing to hold");
    // The count and the insert under one write lock: two counters of an
    // outlet parking at the same moment get two different labels.
    ZPOS_LET(auto tx, db::Transaction::begin(shop.db));
    std::string name = trim(label);
    if (name.empty()) {
        ZPOS_LET(auto st, shop.db.prepare("SELECT COUNT(*)+1 FROM held_bills WHERE outlet_id=?1"));
        st.bind(1, draft.outlet_id);
        ZPOS_LET(auto n, st.one_int64());
        name = fmt::format("Hold {}", n);
    }
    ZPOS_LET(auto st,
             shop.db.prepare("INSERT INTO held_bills(outlet_id,counter,label,draft,user) VALUES(?1,?2,?3,?4,?5)"));
    st.bind(1, draft.outlet_id)
        .bind(2, counter_name(draft.counter))
        .bind(3, name)
        .bind(4, draft_to_json(draft))
        .bind(5, current_user_name(shop));
    ZPOS_TRY(st.run());
    const std::int64_t id = shop.db.last_insert_rowid();
    ZPOS_TRY(tx.commit());
    return id;
}

Result<std::vector<HeldBillRow>> held_bills(Shop& shop, std::int64_t outlet_id, std::string_view counter) {
    static const std::string sql = fmt::format(
        "SELECT {},draft FROM held_bills WHERE outlet_id=?1 AND counter=?2 ORDER BY id", db::columns<HeldBillRow>());
    ZPOS_LET(auto st, shop.db.prepare(sql));
    st.bind(1, outlet_id).bind(2, counter_name(counter));
    std::vector<HeldBillRow> out;
    for (;;) {
        ZPOS_LET(bool row, st.step());
        if (!row) break;
        ZPOS_LET(auto held, map_held_bill_row(st));
        out.push_back(std::move(held));
    }
    return out;
}

Result<Draft> recall_bill(Shop& shop, std::int64_t id) {
    ZPOS_TRY(require_role(shop, Action::CounterWork));
    // Read, then delete, under one write lock: the row goes only with a
    // draft that reads, and two counters cannot both take up one bill.
    ZPOS_LET(auto tx, db::Transaction::begin(shop.db));
    std::optional<std::string> text;
    {
        ZPOS_LET(auto st, shop.db.prepare("SELECT draft FROM held_bills WHERE id=?1"));
        st.bind(1, id);
        ZPOS_LET(text, st.maybe_text());
    }
    if (!text) return not_found("held bill");
    auto draft = parse_draft_json(*text);
    if (!draft) return fail("the held bill cannot be read: its saved text is damaged");
    ZPOS_LET(auto del, shop.db.prepare("DELETE FROM held_bills WHERE id=?1"));
    del.bind(1, id);
    ZPOS_TRY(del.run());
    ZPOS_TRY(tx.commit());
    return std::move(*draft);
}

Result<void> discard_held(Shop& shop, std::int64_t id) {
    ZPOS_TRY(require_role(shop, Action::CounterWork));
    ZPOS_LET(auto tx, db::Transaction::begin(shop.db));
    ZPOS_LET(auto st, shop.db.prepare("DELETE FROM held_bills WHERE id=?1"));
    st.bind(1, id);
    ZPOS_TRY(st.run());
    ZPOS_TRY(write_audit(shop, "discard", "held_bill", id, ""));
    return tx.commit();
}

}  // namespace zpos
