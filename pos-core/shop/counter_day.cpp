#include "shop/counter_day.h"

#include "base/dates.h"
#include "base/rows.h"
#include "base/text.h"
#include "books/books.h"
#include "shop/audit.h"
#include "shop/outlets.h"
#include "shop/rights.h"
#include "shop/settings.h"
#include "shop/users.h"

namespace zpos {

std::string counter_name(std::string_view text) {
    std::string name = trim(text);
    return name.empty() ? "1" : name;
}

namespace {

// Every read of a day names the described columns, so one reader serves
// them all.
std::string select_sessions(std::string_view rest) {
    return fmt::format("SELECT {} FROM sessions {}", db::columns<Session>(), rest);
}

// A one-value query over a day's rows; a sum over no rows counts as 0.
Result<std::int64_t> day_figure(Shop& shop, std::string_view sql, std::int64_t session_id) {
    ZPOS_LET(auto st, shop.db.prepare(sql));
    st.bind(1, session_id);
    ZPOS_LET(bool row, st.step());
    if (!row) return 0;
    ZPOS_LET(auto value, st.opt_int64(0));
    return value.value_or(0);
}

struct Figure {
    std::int64_t DaySummary::*field;
    std::string_view sql;
};

// The day's bills; only final bills count, except in `cancelled`.
constexpr Figure kBillFigures[] = {
    {&DaySummary::bills, "SELECT COUNT(*) FROM bills WHERE session_id=?1 AND kind='sale' AND status='final'"},
    {&DaySummary::returns, "SELECT COUNT(*) FROM bills WHERE session_id=?1 AND kind='return' AND status='final'"},
    {&DaySummary::cancelled, "SELECT COUNT(*) FROM bills WHERE session_id=?1 AND status='cancelled'"},
    {&DaySummary::sales_total, "SELECT SUM(total) FROM bills WHERE session_id=?1 AND kind='sale' AND status='final'"},
    {&DaySummary::returns_total,
     "SELECT SUM(total) FROM bills WHERE session_id=?1 AND kind='return' AND status='final'"},
    {&DaySummary::taxable,
     "SELECT SUM(CASE kind WHEN 'sale' THEN taxable ELSE -taxable END) FROM bills "
     "WHERE session_id=?1 AND status='final'"},
    {&DaySummary::tax,
     "SELECT SUM(CASE kind WHEN 'sale' THEN 1 ELSE -1 END*(cgst+sgst+igst+cess)) FROM bills "
     "WHERE session_id=?1 AND status='final'"},
    {&DaySummary::discount,
     "SELECT SUM(CASE kind WHEN 'sale' THEN discount ELSE -discount END) FROM bills "
     "WHERE session_id=?1 AND status='final'"},
};

// Every way cash went through the till. Receipts and supplier payments are
// stored as negative amounts on the party's account, so the cash they moved
// is their negated sum.
constexpr Figure kCashFigures[] = {
    {&DaySummary::cash_sales,
     "SELECT SUM(p.amount) FROM payments p JOIN bills b ON b.id=p.bill_id "
     "WHERE b.session_id=?1 AND b.status='final' AND b.kind='sale' AND p.mode='cash'"},
    {&DaySummary::cash_refunds,
     "SELECT SUM(p.amount) FROM payments p JOIN bills b ON b.id=p.bill_id "
     "WHERE b.session_id=?1 AND b.status='final' AND b.kind='return' AND p.mode='cash'"},
    {&DaySummary::cash_received,
     "SELECT -SUM(amount) FROM customer_txns WHERE session_id=?1 AND mode='cash' AND kind='receipt'"},
    {&DaySummary::cash_paid_suppliers,
     "SELECT -SUM(amount) FROM supplier_txns WHERE session_id=?1 AND mode='cash' "
     "AND kind IN ('payment','purchase_paid')"},
    {&DaySummary::pay_in, "SELECT SUM(amount) FROM cash_moves WHERE session_id=?1 AND kind='pay_in'"},
    {&DaySummary::pay_out, "SELECT SUM(amount) FROM cash_moves WHERE session_id=?1 AND kind='pay_out'"},
};

Result<std::vector<ModeTotal>> mode_totals(Shop& shop, std::int64_t session_id) {
    ZPOS_LET(auto st, shop.db.prepare("SELECT p.mode, SUM(CASE b.kind WHEN 'sale' THEN p.amount ELSE -p.amount END) "
                                      "FROM payments p JOIN bills b ON b.id=p.bill_id "
                                      "WHERE b.session_id=?1 AND b.status='final' GROUP BY p.mode ORDER BY p.mode"));
    st.bind(1, session_id);
    return db::read_all<ModeTotal>(st);
}

// opening + cash sales + received + pay-ins - pay-outs - refunds - paid to
// suppliers, or nothing when a step of it does not fit in a 64-bit count.
std::optional<std::int64_t> expected_cash_of(const DaySummary& d) {
    std::int64_t expected = d.opening_cash;
    bool overflow = __builtin_add_overflow(expected, d.cash_sales, &expected) ||
                    __builtin_add_overflow(expected, d.cash_received, &expected) ||
                    __builtin_add_overflow(expected, d.pay_in, &expected) ||
                    __builtin_sub_overflow(expected, d.pay_out, &expected) ||
                    __builtin_sub_overflow(expected, d.cash_refunds, &expected) ||
                    __builtin_sub_overflow(expected, d.cash_paid_suppliers, &expected);
    if (overflow) return std::nullopt;
    return expected;
}

}  // namespace

Result<std::optional<Session>> current_session(Shop& shop, std::int64_t outlet_id, std::string_view counter) {
    ZPOS_LET(auto st, shop.db.prepare(select_sessions(
                          "WHERE outlet_id=?1 AND counter=?2 AND status='open' ORDER BY id DESC LIMIT 1")));
    st.bind(1, outlet_id).bind(2, counter_name(counter));
    ZPOS_LET(bool row, st.step());
    if (!row) return std::optional<Session>();
    ZPOS_LET(auto s, db::read_row<Session>(st));
    return std::optional<Session>(std::move(s));
}

Result<std::int64_t> open_day(Shop& shop, std::int64_t outlet_id, std::string_view counter, std::string_view date,
                              std::int64_t opening_cash) {
    ZPOS_TRY(require_role(shop, Action::CounterWork));
    ZPOS_TRY(check_date(date));
    // Another copy of the program may be opening the same till right now:
    // the checks that read the file and the insert hold its write lock
    // together, so of two openings only the first finds the counter free.
    ZPOS_LET(auto tx, db::Transaction::begin(shop.db));
    ZPOS_TRY(get_outlet(shop, outlet_id));
    const std::string name = counter_name(counter);
    if (opening_cash < 0) return fail("opening cash cannot be negative");
    ZPOS_LET(auto open, current_session(shop, outlet_id, name));
    if (open) return fail("counter {} is already open since {} (opened by {})", name, open->opened_at, open->opened_by);

    ZPOS_LET(
        auto st,
        shop.db.prepare("INSERT INTO sessions(outlet_id,counter,date,opened_by,opening_cash) VALUES(?1,?2,?3,?4,?5)"));
    st.bind(1, outlet_id).bind(2, name).bind(3, date).bind(4, current_user_name(shop)).bind(5, opening_cash);
    ZPOS_TRY(st.run());
    const std::int64_t id = shop.db.last_insert_rowid();
    ZPOS_TRY(write_audit(shop, "open", "day", id, fmt::format("counter {}, opening cash {}", name, opening_cash)));
    ZPOS_TRY(tx.commit());
    return id;
}

Result<std::vector<Session>> sessions(Shop& shop, std::string_view from, std::string_view to) {
    ZPOS_LET(auto st, shop.db.prepare(select_sessions("WHERE date BETWEEN ?1 AND ?2 ORDER BY id DESC")));
    st.bind(1, from).bind(2, to);
    return db::read_all<Session>(st);
}

Result<std::int64_t> cash_move(Shop& shop, std::int64_t outlet_id, std::string_view counter, std::string_view kind,
                               std::int64_t amount, std::string_view reason) {
    ZPOS_TRY(require_role(shop, Action::CounterWork));
    if (kind != "pay_in" && kind != "pay_out") return fail("choose pay in or pay out");
    if (amount <= 0) return fail("amount must be more than zero");
    const std::string why = trim(reason);
    if (why.empty()) return fail("give a reason");
    // The day is looked up under the file's write lock, so a close made at
    // another counter meanwhile is seen and no cash lands in a closed day.
    ZPOS_LET(auto tx, db::Transaction::begin(shop.db));
    ZPOS_LET(auto open, current_session(shop, outlet_id, counter));
    if (!open) return fail("open the day at this counter first");
    // A move the day's figures could not add up would leave the day unable
    // to summarise or close for good, so it is refused before it is written.
    {
        ZPOS_LET(auto day, day_summary(shop, open->id));
        std::int64_t& moves = kind == "pay_in" ? day.pay_in : day.pay_out;
        if (__builtin_add_overflow(moves, amount, &moves) || !expected_cash_of(day)) return fail("amount is too large");
    }

    // The move belongs to the day's business date, not the calendar date it
    // was keyed in, so a day left open past midnight keeps its cash together.
    ZPOS_LET(auto st, shop.db.prepare(
                          "INSERT INTO cash_moves(session_id,kind,amount,reason,date,user) VALUES(?1,?2,?3,?4,?5,?6)"));
    st.bind(1, open->id)
        .bind(2, kind)
        .bind(3, amount)
        .bind(4, why)
        .bind(5, open->date)
        .bind(6, current_user_name(shop));
    ZPOS_TRY(st.run());
    const std::int64_t id = shop.db.last_insert_rowid();
    ZPOS_TRY(write_audit(shop, "create", kind, id, fmt::format("{} {}", amount, why)));
    ZPOS_TRY(tx.commit());

    // The move is saved: whatever the posting does now cannot undo that, so
    // the answer is the saved move either way.
    live_post_hook(shop);
    return id;
}

Result<std::int64_t> cash_session_id(Shop& shop, std::int64_t outlet_id, std::string_view counter,
                                     std::string_view mode) {
    ZPOS_LET(auto open, current_session(shop, outlet_id, counter));
    if (open) return open->id;
    if (mode == "cash") {
        ZPOS_LET(auto settings, load_settings(shop));
        if (settings.require_day_open) return fail("open the day at this counter first (Day → Open)");
    }
    return 0;
}

Result<Session> get_session(Shop& shop, std::int64_t session_id) {
    ZPOS_LET(auto st, shop.db.prepare(select_sessions("WHERE id=?1")));
    st.bind(1, session_id);
    ZPOS_LET(bool row, st.step());
    if (!row) return not_found("day {}", session_id);
    return db::read_row<Session>(st);
}

Result<DaySummary> day_summary(Shop& shop, std::int64_t session_id) {
    ZPOS_LET(auto session, get_session(shop, session_id));
    DaySummary d;
    d.session_id = session.id;
    d.opening_cash = session.opening_cash;
    for (const auto& f : kBillFigures) {
        ZPOS_LET(d.*(f.field), day_figure(shop, f.sql, session.id));
    }
    ZPOS_LET(d.by_mode, mode_totals(shop, session.id));
    for (const auto& f : kCashFigures) {
        ZPOS_LET(d.*(f.field), day_figure(shop, f.sql, session.id));
    }
    // Amounts keyed at the counter may be as large as a 64-bit count holds;
    // a figure beyond that is refused, as the database refuses such a sum,
    // rather than wrapped round into a believable wrong amount.
    auto expected = expected_cash_of(d);
    if (!expected) return db_fail("integer overflow");
    d.expected_cash = *expected;
    // A closed day keeps being measured against what was expected when it
    // was counted, even after later changes to its documents.
    if (session.counted_cash) {
        d.counted_cash = session.counted_cash;
        std::int64_t difference = 0;
        if (__builtin_sub_overflow(*session.counted_cash, session.expected_cash.value_or(d.expected_cash), &difference))
            return db_fail("integer overflow");
        d.difference = difference;
    }
    return d;
}

Result<DaySummary> close_day(Shop& shop, std::int64_t session_id, std::int64_t counted_cash,
                             std::string_view denominations, std::string_view note) {
    ZPOS_TRY(require_role(shop, Action::CloseDay));
    // Two counters closing one day: the first to take the file's write lock
    // closes it, the other then finds it closed.
    ZPOS_LET(auto tx, db::Transaction::begin(shop.db));
    ZPOS_LET(auto session, get_session(shop, session_id));
    if (session.status != "open") return fail("this day is already closed");
    if (counted_cash < 0) return fail("counted cash cannot be negative");
    {
        ZPOS_LET(auto st, shop.db.prepare("SELECT COUNT(*) FROM held_bills WHERE outlet_id=?1 AND counter=?2"));
        st.bind(1, session.outlet_id).bind(2, session.counter);
        ZPOS_LET(auto held, st.one_int64());
        if (held > 0) return fail("{} bill(s) are on hold at this counter; finish or discard them first", held);
    }

    // The close, its audit row, the summary it answers and the settings it
    // posts by are all taken before the commit: once the day is closed,
    // nothing left can fail the call.
    ZPOS_LET(auto before, day_summary(shop, session.id));
    // The day's summary answers counted minus expected; a count that
    // difference cannot hold would close a day no summary could show.
    if (std::int64_t difference = 0; __builtin_sub_overflow(counted_cash, before.expected_cash, &difference))
        return fail("amount is too large");
    ZPOS_LET(auto st, shop.db.prepare("UPDATE sessions SET status='closed',closed_at=datetime('now','localtime'),"
                                      "closed_by=?1,expected_cash=?2,counted_cash=?3,denominations=?4,note=?5 "
                                      "WHERE id=?6"));
    st.bind(1, current_user_name(shop))
        .bind(2, before.expected_cash)
        .bind(3, counted_cash)
        .bind(4, trim(denominations))
        .bind(5, trim(note))
        .bind(6, session.id);
    ZPOS_TRY(st.run());
    ZPOS_TRY(write_audit(shop, "close", "day", session.id,
                         fmt::format("expected {} counted {}", before.expected_cash, counted_cash)));
    ZPOS_LET(auto summary, day_summary(shop, session.id));
    ZPOS_LET(auto settings, load_settings(shop));
    ZPOS_TRY(tx.commit());

    // Both "live" and "manual" post at close; a failed posting is only a
    // note, since the day itself is closed.
    if (settings.books_mode != "off" && !settings.books_path.empty()) {
        auto run = books_post(shop, settings.books_path);
        summary.books_note = run ? fmt::format("Posted {} document(s) to ZAVRELO Books", run->posted)
                                 : fmt::format("Could not post to ZAVRELO Books: {}", run.error().text());
    }
    return summary;
}

}  // namespace zpos
