/*
 * Reads a whole shop file back through SQL and compares its rows with one another and with the
 * laid-out shop, so that a save written in part shows up as a line of text. FileCheck::faults
 * opens the file and hands its connection to a Reading, which loads the rows into maps and then
 * goes through them document by document. Each document takes the stock moves, account rows and
 * audit rows it should have made out of those maps, and what remains at the end is itself a fault.
 * The checks share state and run in a fixed order: days before documents, documents before the
 * sums across them, leftovers last. Audit row ids serve as the clock that orders saves,
 * cancellations and the opening and closing of days. The ids and marks found go back to the caller
 * as Facts, to be compared with what the till said.
 */
#include "crash/file_check.h"

#include <sqlite3.h>

#include <algorithm>
#include <cstdlib>
#include <optional>
#include <utility>

#include <fmt/format.h>
#include <fmt/ranges.h>

#include "base/tax.h"
#include "billing/draft.h"
#include "crash/crash_shop.h"
#include "shop/shop_file.h"
#include "shop/test_fixture.h"

namespace zpos::crash_check {

namespace {

using namespace crash_shop;
using test::must;

// Hands each row of the query to the callback. The same statement is passed every time and moves
// on with the next step, so a callback must take the values out of it and not keep the reference.
template <typename F>
void for_rows(db::Connection& db, std::string_view sql, F&& row) {
    auto st = must(db.prepare(sql));
    while (must(st.step())) row(st);
}
std::int64_t int_at(const db::Stmt& st, int column) { return must(st.int64(column)); }
std::optional<std::int64_t> opt_int_at(const db::Stmt& st, int column) { return must(st.opt_int64(column)); }
std::string text_at(const db::Stmt& st, int column) { return must(st.text(column)); }
// NULL reads as an empty string, so a day with no closing user can be tested with empty().
std::string opt_text_at(const db::Stmt& st, int column) { return must(st.opt_text(column)).value_or(""); }

// Reads the integer columns from `first` on into the fields, in order.
void read_ints(const db::Stmt& st, int first, std::initializer_list<std::int64_t*> fields) {
    // The fields must stand in the order of the SELECT's columns. For bills first is 14, so gross
    // comes from column 14 and points_used, the fourteenth field, from column 27; a column added
    // in the middle of the SELECT shifts everything after it without an error.
    for (auto* field : fields) *field = int_at(st, first++);
}

// Also used as a running sum: a value-initialised SavedLine collects the money of several lines
// through add_to, and its ids and price then mean nothing.
struct SavedLine {
    std::int64_t id, line_no, item, variant, batch, qty, factor, base_qty, price, gross, discount, taxable, cgst, sgst,
        igst, cess, total, cost, original_line;
};

// For a sale paid by voucher, reference holds the code of the store credit, which
// check_store_credits looks up.
struct SavedPayment {
    std::string mode;
    std::int64_t amount;
    std::string reference;
};

// A stock move as its document asks for it: outlet, item, variant, batch,
// quantity, cost, date.
using Move =
    std::tuple<std::int64_t, std::int64_t, std::int64_t, std::int64_t, std::int64_t, std::int64_t, std::string>;

// The sign of amount is the direction: for a customer, positive is owed to the shop and negative
// is paid or given back; for a supplier, positive is owed by the shop. A session of 0 means the
// row counts in no day.
struct AccountRow {
    std::int64_t id, party, amount, session;
    std::string kind, mode, note, date;
};

// The columns are filled by read_bills, but saved_at and cancelled_at come later, when the checks
// find the bill's audit rows. They stay empty when no such row is found, and comparisons that need
// them are then skipped.
struct SavedBill {
    std::int64_t id = 0, outlet = 0, session = 0, seq = 0;
    std::string kind, status, counter, number, fy, date, tax_mode, cancel_reason;
    std::optional<std::int64_t> customer, original;
    std::int64_t gross = 0, discount = 0, taxable = 0, cgst = 0, sgst = 0, igst = 0, cess = 0, round_off = 0, total = 0,
                 tendered = 0, change_due = 0, cost = 0, points_earned = 0, points_used = 0;
    std::vector<SavedLine> lines;
    std::vector<SavedPayment> payments;
    // Compared with the audit ids of the day's opening and closing, never with dates.
    std::optional<std::int64_t> saved_at, cancelled_at;  // audit ids: the order of the commits
};

// Unlike a bill line, it carries its tax rates, so check_purchase can work the taxes out again
// instead of only adding them up.
struct PurchaseLine {
    std::int64_t item, variant, batch, qty, factor, base_qty, rate, discount, taxable, tax_bp, cess_bp, cgst, sgst,
        igst, cess, total;
};

// paid is what was paid along with the purchase; paid_mode is compared with a supplier row only
// when paid is not 0.
struct SavedPurchase {
    std::int64_t id = 0, outlet = 0, supplier = 0, gross = 0, discount = 0, taxable = 0, cgst = 0, sgst = 0, igst = 0,
                 cess = 0, round_off = 0, total = 0, paid = 0;
    std::string kind, invoice, date, tax_mode, paid_mode;
    std::vector<PurchaseLine> lines;
    std::optional<std::int64_t> saved_at;
};

// expected, counted and closed_by belong to the close and must be unset on an open day. opened_at
// and closed_at are audit ids set by check_session_rows.
struct SavedSession {
    std::int64_t id = 0, outlet = 0, opening_cash = 0;
    std::string counter, date, status, closed_by;
    std::optional<std::int64_t> expected, counted;
    std::optional<std::int64_t> opened_at, closed_at;
};

// amount is positive for both kinds; kind says whether the cash came in or went out.
struct CashMove {
    std::int64_t id = 0, session = 0, amount = 0;
    std::string kind, reason, date;
};

// The detail text is part of the match, so a row counts for its document only if the figures
// written in it are the document's own.
struct AuditRow {
    std::int64_t id;
    std::string detail;
};

// inclusive decides whether a sale line's net must equal its total or its taxable amount; service
// items move no stock when sold.
struct ItemKind {
    bool inclusive = false;
    bool service = false;
};

// The entities whose audit rows name a document the suite checks.
bool is_document_entity(std::string_view entity) {
    // Audit rows of other entities are not loaded. If they were, check_leftovers would report
    // them, since no check here takes them. An entity added to this list therefore needs a check
    // that takes its rows.
    return entity == "bill" || entity == "return" || entity == "customer_receipt" || entity == "purchase" ||
           entity == "pay_in" || entity == "pay_out" || entity == "day";
}

// The file as its rows say, and everything wrong with it. Each check takes
// the stock moves, account rows and audit rows its document should have
// made; whatever no document takes was written by a save that did not
// finish.
class Reading {
public:
    // Keeps references only, so the connection and the Before must outlive the Reading.
    Reading(db::Connection& db, const Before& before) : db_(db), before_(before) {}

    // To be run once: the checks empty the maps as they go, and the fault list is moved out at the
    // end.
    std::vector<std::string> check() {
        integrity();
        read();
        // Days come first because check_day compares a document's audit id with opened_at and
        // closed_at, which are set here. Without them it would skip that comparison for each
        // document.
        for (auto& [id, s] : sessions_) check_session_rows(s);
        // The map goes by ascending id, so a sale with a lower id than its return has filled
        // own_moves_ before check_return reads it to learn which goods left the stock.
        for (auto& [id, b] : bills_) {
            // The laid-out bills were inserted by plain SQL, without lines or an audit row, and
            // would fail the checks made on a saved document. They still count in check_series and
            // in the facts.
            if (before_.bills.contains(id)) continue;
            if (b.kind == "sale") {
                check_sale_lines(b);
                check_sale_payments(b);
                check_sale_rows(b);
            } else {
                check_return(b);
            }
            // Needs own_moves_ from the sale or return check just before it, since a cancellation
            // must mirror those moves.
            check_cancel(b);
        }
        check_returned_lines();
        // Purchases and receipts add to cash_paid_ and cash_received_, so they have to be done
        // before check_closes works out the cash a day should have expected.
        for (auto& [id, p] : purchases_) check_purchase(p);
        for (const auto& r : receipts_) check_receipt(r);
        for (const auto& m : cash_moves_) check_cash_move(m);
        check_closes();
        check_open_days();
        check_series();
        check_store_credits();
        check_points();
        check_stock();
        check_running_totals();
        // Has to stay after the document checks: rows that a later check would still take would be
        // reported as belonging to no document.
        check_leftovers();
        // One broken document can upset many sums, so the list is cut to its first 20 entries.
        if (faults_.size() > 20) faults_.resize(20);
        return std::move(faults_);
    }

    // Valid only after check(), which does the reading. The maps used here are not emptied by the
    // checks, unlike the moves, account rows and audit rows.
    Facts facts() const {
        Facts f;
        auto& ids = f.ids;
        for (const auto& [id, b] : bills_) {
            ids[std::string(b.kind == "sale" ? kSale : kReturn)].insert(id);
            // A cancelled bill is named twice, as a sale or return and as a cancel. The
            // cancellation is a save of its own, so it must appear as a new id even though the
            // bill was known before.
            if (b.status == "cancelled") ids[std::string(kCancel)].insert(id);
        }
        for (const auto& [id, mark] : held_) ids[std::string(kHeld)].insert(id);
        for (const auto& r : receipts_) ids[std::string(kReceipt)].insert(r.id);
        for (const auto& [id, p] : purchases_) ids[std::string(kPurchase)].insert(id);
        for (const auto& m : cash_moves_) ids[std::string(kCashMove)].insert(m.id);
        for (const auto& [id, s] : sessions_) {
            ids[std::string(kOpen)].insert(id);
            // A closed day likewise stays under kOpen and is added under kClose.
            if (s.status == "closed") ids[std::string(kClose)].insert(id);
        }
        f.held_marks = held_;
        return f;
    }

private:
    template <typename... Args>
    void fault(fmt::format_string<Args...> f, Args&&... args) {
        // The format string is checked against its arguments when compiling. As fault returns
        // nothing, a check can leave with `return fault(...)`.
        faults_.push_back(fmt::format(f, std::forward<Args>(args)...));
    }

    // SQLite answers integrity_check with the single row "ok" for a sound file and with one row
    // per problem otherwise, so the whole list is compared. foreign_key_check gives a row per
    // broken reference, with the table's name in its first column, and no rows when all is well.
    void integrity() {
        std::vector<std::string> integrity;
        for_rows(db_, "PRAGMA integrity_check", [&](const db::Stmt& st) { integrity.push_back(text_at(st, 0)); });
        if (integrity != std::vector<std::string>{"ok"}) fault("integrity_check: {}", fmt::join(integrity, "; "));
        for_rows(db_, "PRAGMA foreign_key_check",
                 [&](const db::Stmt& st) { fault("a {} row points at a missing row", text_at(st, 0)); });
    }

    // A row that names a bill the file does not have: a save written in part.
    SavedBill* bill_of(std::int64_t id, std::string_view what) {
        // The pointer handed out stays good while other bills are added, because a std::map does
        // not move its elements. check_return relies on this to hold the sale while it works on
        // the return.
        auto found = bills_.find(id);
        if (found != bills_.end()) return &found->second;
        fault("{} of bill {}, which is not in the file", what, id);
        return nullptr;
    }

    // Fills the maps without judging the documents; only rows that name a missing bill or
    // purchase, or a draft that does not parse, are faults already here.
    void read() {
        for_rows(db_, "SELECT id,price_includes_tax,is_service FROM items", [&](const db::Stmt& st) {
            items_[int_at(st, 0)] = ItemKind{int_at(st, 1) == 1, int_at(st, 2) == 1};
        });
        for_rows(db_, "SELECT id,name,points FROM customers", [&](const db::Stmt& st) {
            customer_names_[int_at(st, 0)] = text_at(st, 1);
            points_now_[int_at(st, 0)] = int_at(st, 2);
        });
        for_rows(db_, "SELECT id,name FROM suppliers",
                 [&](const db::Stmt& st) { supplier_names_[int_at(st, 0)] = text_at(st, 1); });
        // The first prefix is for sales and the second for returns; check_series builds the
        // expected numbers from them.
        for_rows(db_, "SELECT id,bill_prefix,return_prefix FROM outlets", [&](const db::Stmt& st) {
            prefixes_[int_at(st, 0)] = {text_at(st, 1), text_at(st, 2)};
        });
        read_bills();
        read_purchases();
        read_sessions();
        // Grouped by kind and document, so the moves of sale 7 lie under {"sale", 7} and can be
        // taken in one step.
        for_rows(db_, "SELECT id,kind,ref_id,outlet_id,item_id,variant_id,batch_id,qty,cost,date FROM stock_moves",
                 [&](const db::Stmt& st) {
                     moves_[{text_at(st, 1), int_at(st, 2)}].emplace_back(int_at(st, 3), int_at(st, 4), int_at(st, 5),
                                                                          int_at(st, 6), int_at(st, 7), int_at(st, 8),
                                                                          text_at(st, 9));
                 });
        read_accounts(
            db_, "SELECT id,customer_id,amount,session_id,kind,mode,note,date,ref_id FROM customer_txns ORDER BY id",
            customer_rows_);
        read_accounts(
            db_, "SELECT id,supplier_id,amount,session_id,kind,mode,note,date,ref_id FROM supplier_txns ORDER BY id",
            supplier_rows_);
        // A receipt is itself the document and is stored with a ref_id of 0, so all receipts lie
        // under one key. Taking them out here leaves them to check_receipt and keeps them from
        // check_leftovers; a receipt row with another ref_id stays behind and is reported there.
        auto receipts = customer_rows_.extract({"receipt", 0});
        if (!receipts.empty()) receipts_ = std::move(receipts.mapped());
        for_rows(db_, "SELECT code,bill_id,amount,used FROM store_credits", [&](const db::Stmt& st) {
            credits_[text_at(st, 0)] = {int_at(st, 1), int_at(st, 2), int_at(st, 3)};
        });
        // The draft's note is the mark that tells one held bill from a later one with the same id.
        // A draft that does not parse is a fault, but its id is still kept, with an empty mark, so
        // the bill does not also vanish from the facts.
        for_rows(db_, "SELECT id,draft FROM held_bills", [&](const db::Stmt& st) {
            const auto draft = parse_draft_json(text_at(st, 1));
            if (!draft) fault("held bill {} does not read", int_at(st, 0));
            held_[int_at(st, 0)] = draft ? draft->note : "";
        });
        // Rows come in id order, so among rows with the same key and text take_audit takes the
        // oldest first. A NULL entity_id is filed under 0.
        for_rows(db_, "SELECT id,action,entity,entity_id,detail FROM audit_log ORDER BY id", [&](const db::Stmt& st) {
            const auto entity = text_at(st, 2);
            if (!is_document_entity(entity)) return;
            audit_[{text_at(st, 1), entity, opt_int_at(st, 3).value_or(0)}].push_back(
                AuditRow{int_at(st, 0), text_at(st, 4)});
        });
    }

    // Bills are read before lines and payments, as each of those is attached to its bill through
    // bill_of and is a fault if the bill is not there.
    void read_bills() {
        for_rows(db_,
                 "SELECT id,kind,status,outlet_id,counter,session_id,number,fy,seq,date,customer_id,original_bill_id,"
                 "tax_mode,cancel_reason,gross,discount,taxable,cgst,sgst,igst,cess,round_off,total,tendered,"
                 "change_due,cost,points_earned,points_used FROM bills",
                 [&](const db::Stmt& st) {
                     SavedBill b;
                     b.id = int_at(st, 0);
                     b.kind = text_at(st, 1);
                     b.status = text_at(st, 2);
                     b.outlet = int_at(st, 3);
                     b.counter = text_at(st, 4);
                     b.session = int_at(st, 5);
                     b.number = text_at(st, 6);
                     b.fy = text_at(st, 7);
                     b.seq = int_at(st, 8);
                     b.date = text_at(st, 9);
                     b.customer = opt_int_at(st, 10);
                     b.original = opt_int_at(st, 11);
                     b.tax_mode = text_at(st, 12);
                     b.cancel_reason = text_at(st, 13);
                     read_ints(st, 14,
                               {&b.gross, &b.discount, &b.taxable, &b.cgst, &b.sgst, &b.igst, &b.cess, &b.round_off,
                                &b.total, &b.tendered, &b.change_due, &b.cost, &b.points_earned, &b.points_used});
                     bills_[b.id] = std::move(b);
                 });
        // The order by line_no matters: the checks expect the line at position i to be numbered i
        // + 1, so a missing or doubled line shows as a wrong number.
        for_rows(db_,
                 "SELECT id,line_no,item_id,variant_id,batch_id,qty,factor,base_qty,price,gross,discount,taxable,"
                 "cgst,sgst,igst,cess,total,cost,original_line_id,bill_id FROM bill_lines ORDER BY bill_id,line_no",
                 [&](const db::Stmt& st) {
                     SavedLine l{};
                     read_ints(st, 0,
                               {&l.id, &l.line_no, &l.item, &l.variant, &l.batch, &l.qty, &l.factor, &l.base_qty,
                                &l.price, &l.gross, &l.discount, &l.taxable, &l.cgst, &l.sgst, &l.igst, &l.cess,
                                &l.total, &l.cost, &l.original_line});
                     const auto bill_id = int_at(st, 19);
                     // Only a line whose bill exists enters line_bill_, so check_returned_lines
                     // can look up the bill of any line it finds there.
                     if (auto* b = bill_of(bill_id, "a line")) {
                         b->lines.push_back(l);
                         line_bill_[l.id] = bill_id;
                     }
                 });
        // Payments keep their id order, because the amounts of the credit payments are compared in
        // sequence with account rows that are also read by id.
        for_rows(db_, "SELECT bill_id,mode,amount,reference FROM payments ORDER BY id", [&](const db::Stmt& st) {
            if (auto* b = bill_of(int_at(st, 0), "a payment"))
                b->payments.push_back(SavedPayment{text_at(st, 1), int_at(st, 2), text_at(st, 3)});
        });
    }

    // Purchases first, then their lines, for the same reason as with bills.
    void read_purchases() {
        for_rows(db_,
                 "SELECT id,kind,outlet_id,supplier_id,supplier_invoice,date,tax_mode,paid_mode,gross,discount,"
                 "taxable,cgst,sgst,igst,cess,round_off,total,paid FROM purchases",
                 [&](const db::Stmt& st) {
                     SavedPurchase p;
                     p.id = int_at(st, 0);
                     p.kind = text_at(st, 1);
                     p.outlet = int_at(st, 2);
                     p.supplier = int_at(st, 3);
                     p.invoice = text_at(st, 4);
                     p.date = text_at(st, 5);
                     p.tax_mode = text_at(st, 6);
                     p.paid_mode = text_at(st, 7);
                     read_ints(st, 8,
                               {&p.gross, &p.discount, &p.taxable, &p.cgst, &p.sgst, &p.igst, &p.cess, &p.round_off,
                                &p.total, &p.paid});
                     purchases_[p.id] = std::move(p);
                 });
        for_rows(db_,
                 "SELECT purchase_id,item_id,variant_id,batch_id,qty,factor,base_qty,rate,discount,taxable,tax_bp,"
                 "cess_bp,cgst,sgst,igst,cess,total FROM purchase_lines ORDER BY id",
                 [&](const db::Stmt& st) {
                     PurchaseLine l{};
                     // Starts at column 1, as column 0 is the purchase the line belongs to.
                     read_ints(st, 1,
                               {&l.item, &l.variant, &l.batch, &l.qty, &l.factor, &l.base_qty, &l.rate, &l.discount,
                                &l.taxable, &l.tax_bp, &l.cess_bp, &l.cgst, &l.sgst, &l.igst, &l.cess, &l.total});
                     auto found = purchases_.find(int_at(st, 0));
                     if (found == purchases_.end())
                         fault("a line of purchase {}, which is not in the file", int_at(st, 0));
                     else found->second.lines.push_back(l);
                 });
    }

    // Reads the days and the cash put into or taken from the drawer. The last three columns of a
    // day may be NULL and are read as optional, since an open day has none of them.
    void read_sessions() {
        for_rows(db_,
                 "SELECT id,outlet_id,counter,date,opening_cash,status,closed_by,expected_cash,counted_cash "
                 "FROM sessions",
                 [&](const db::Stmt& st) {
                     SavedSession s;
                     s.id = int_at(st, 0);
                     s.outlet = int_at(st, 1);
                     s.counter = text_at(st, 2);
                     s.date = text_at(st, 3);
                     s.opening_cash = int_at(st, 4);
                     s.status = text_at(st, 5);
                     s.closed_by = opt_text_at(st, 6);
                     s.expected = opt_int_at(st, 7);
                     s.counted = opt_int_at(st, 8);
                     sessions_[s.id] = std::move(s);
                 });
        for_rows(db_, "SELECT id,session_id,kind,amount,reason,date FROM cash_moves ORDER BY id",
                 [&](const db::Stmt& st) {
                     // The fields are not in column order: amount is column 3 and kind is column
                     // 2.
                     cash_moves_.push_back(CashMove{int_at(st, 0), int_at(st, 1), int_at(st, 3), text_at(st, 2),
                                                    text_at(st, 4), text_at(st, 5)});
                 });
    }

    using AccountRows = std::map<std::pair<std::string, std::int64_t>, std::vector<AccountRow>>;

    // Serves customers and suppliers alike; both queries must give the same nine columns, with
    // ref_id as the last.
    void read_accounts(db::Connection& db, std::string_view sql, AccountRows& rows) {
        for_rows(db, sql, [&](const db::Stmt& st) {
            AccountRow a{int_at(st, 0),  int_at(st, 1),  int_at(st, 2),  int_at(st, 3),
                         text_at(st, 4), text_at(st, 5), text_at(st, 6), text_at(st, 7)};
            // Opening balances belong to no document, so they are only counted, customers and
            // suppliers together, and check_leftovers compares the count with the one laid out.
            if (a.kind == "opening") ++opening_rows_;
            else rows[{a.kind, int_at(st, 8)}].push_back(std::move(a));
        });
    }

    // ---- what each document takes ----

    // The audit row the save of a document writes, taken; its id orders the
    // document among the others, as the commits did.
    std::optional<std::int64_t> take_audit(std::string_view action, std::string_view entity, std::int64_t id,
                                           const std::string& detail, std::string_view what) {
        // A sales return and a purchase return with the same id share the key {"create", "return",
        // id}, so the detail text must tell them apart. If the key fits but the text does not, the
        // row stays, and it shows up twice: as missing here and as a leftover at the end.
        auto found = audit_.find({std::string(action), std::string(entity), id});
        if (found != audit_.end()) {
            auto& rows = found->second;
            auto row = std::ranges::find(rows, detail, &AuditRow::detail);
            if (row != rows.end()) {
                // Copied before the erase, which ends the life of the row.
                const auto at = row->id;
                rows.erase(row);
                return at;
            }
        }
        fault("{}: no audit row '{} {} {}: {}'", what, action, entity, id, detail);
        return std::nullopt;
    }

    // Takes the moves out of moves_, so a second call for the same document gets an empty list.
    // They are sorted because the order in which a save writes them does not matter, while their
    // number does: two equal lines need two equal moves, and one is not enough.
    std::vector<Move> take_moves(std::string_view kind, std::int64_t ref) {
        auto found = moves_.extract({std::string(kind), ref});
        if (found.empty()) return {};
        auto moves = std::move(found.mapped());
        std::ranges::sort(moves);
        return moves;
    }

    // Leaves the rows in id order, unlike take_moves, because the callers compare amounts in the
    // order they were written.
    static std::vector<AccountRow> take_rows(AccountRows& rows, std::string_view kind, std::int64_t ref) {
        auto found = rows.extract({std::string(kind), ref});
        if (found.empty()) return {};
        return std::move(found.mapped());
    }

    // The day a document counts in was the open day of its counter when the
    // document was saved: opened before it and closed, if at all, after it.
    void check_day(std::string_view what, std::int64_t session, std::optional<std::int64_t> saved_at,
                   std::optional<std::pair<std::int64_t, std::string>> counter) {
        // A counter is given for documents that know their own outlet and counter; receipts and
        // cash moves pass nullopt, and for them only the order of the saves is checked. With a day
        // opened by audit row 10 and closed by row 40, a document saved by row 25 passes, while
        // rows 8 and 45 are faults.
        auto found = sessions_.find(session);
        if (found == sessions_.end()) return fault("{}: in day {}, which is not in the file", what, session);
        const auto& s = found->second;
        if (counter && (s.outlet != counter->first || s.counter != counter->second))
            fault("{}: at outlet {} counter {}, its day {} at outlet {} counter {}", what, counter->first,
                  counter->second, s.id, s.outlet, s.counter);
        // A missing audit row was already reported by take_audit, so it does not lead to a second
        // fault here.
        if (!saved_at || !s.opened_at) return;
        if (*saved_at < *s.opened_at) fault("{}: saved before its day {} was opened", what, s.id);
        if (s.closed_at && *s.closed_at < *saved_at) fault("{}: saved after its day {} was closed", what, s.id);
    }

    // ---- sales ----

    // The lines make the bill: each line's figures hang together, and the
    // bill's figures are their sums, rounded once.
    void check_sale_lines(const SavedBill& b) {
        // Sums the lines as it checks them, then compares the sums with the bill. Each line is
        // first checked against itself, so a fault names the line and not just the bill.
        if (b.lines.empty()) fault("{} has no lines", b.number);
        SavedLine sum{};
        std::int64_t cost = 0;
        for (std::size_t i = 0; i < b.lines.size(); ++i) {
            const auto& l = b.lines[i];
            // An item that is not in the map gets the default kind, priced without tax and counted
            // as goods.
            const auto kind = items_[l.item];
            if (l.line_no != static_cast<std::int64_t>(i) + 1)
                fault("{} line {} is numbered {}", b.number, i + 1, l.line_no);
            // Worked out again from the stored quantity, factor and price with the program's own
            // line_value, so rounding cannot differ between the save and the check.
            if (l.base_qty != line_value(l.qty, l.factor) || l.gross != line_value(l.qty, l.price))
                fault("{} line {}: qty {} of factor {} at {} gives base {} and gross {}", b.number, l.line_no, l.qty,
                      l.factor, l.price, l.base_qty, l.gross);
            if (l.discount < 0 || l.discount > l.gross)
                fault("{} line {}: discount {} of {}", b.number, l.line_no, l.discount, l.gross);
            const std::int64_t net = l.gross - l.discount;
            // The total must be the taxable amount plus the taxes in either case; the item decides
            // which of the two equals the net. With taxable 1000 and taxes 90 + 90 the total is
            // 1180: an item whose price includes tax needs a net of 1180, another item a net of
            // 1000.
            if (l.total != l.taxable + l.cgst + l.sgst + l.igst + l.cess ||
                (kind.inclusive ? l.total : l.taxable) != net)
                fault("{} line {}: net {}, taxable {}, taxes {}+{}+{}+{}, amount {}", b.number, l.line_no, net,
                      l.taxable, l.cgst, l.sgst, l.igst, l.cess, l.total);
            check_tax_mode(b, l);
            add_to(sum, l);
            // Cost goes by the base quantity, not by the quantity in the unit sold, as the cost of
            // a line is that of the base unit.
            cost += line_value(l.base_qty, l.cost);
        }
        check_totals(b, sum);
        if (b.cost != cost) fault("{}: cost {}, its lines {}", b.number, b.cost, cost);
    }

    // An intra_state bill may carry only cgst and sgst, a bill of another mode only igst. Cess is
    // allowed in both, and a line without any tax passes in either.
    void check_tax_mode(const SavedBill& b, const SavedLine& l) {
        const bool intra = b.tax_mode == "intra_state";
        if ((intra && l.igst != 0) || (!intra && (l.cgst != 0 || l.sgst != 0)))
            fault("{} line {} is taxed unlike its {} bill", b.number, l.line_no, b.tax_mode);
    }

    // Adds only the money that check_totals compares. Quantities are left to check_returned_lines,
    // and total is not summed, as it follows from the others.
    static void add_to(SavedLine& sum, const SavedLine& l) {
        sum.gross += l.gross;
        sum.discount += l.discount;
        sum.taxable += l.taxable;
        sum.cgst += l.cgst;
        sum.sgst += l.sgst;
        sum.igst += l.igst;
        sum.cess += l.cess;
    }

    // Used for sales and returns, so both follow the same rounding rule.
    void check_totals(const SavedBill& b, const SavedLine& sum) {
        if (std::tie(b.gross, b.discount, b.taxable, b.cgst, b.sgst, b.igst, b.cess) !=
            std::tie(sum.gross, sum.discount, sum.taxable, sum.cgst, sum.sgst, sum.igst, sum.cess))
            fault("{}: gross {} discount {} taxable {} taxes {}+{}+{}+{}, its lines {} {} {} {}+{}+{}+{}", b.number,
                  b.gross, b.discount, b.taxable, b.cgst, b.sgst, b.igst, b.cess, sum.gross, sum.discount, sum.taxable,
                  sum.cgst, sum.sgst, sum.igst, sum.cess);
        const std::int64_t unrounded = sum.taxable + sum.cgst + sum.sgst + sum.igst + sum.cess;
        // Rounding happens once, on the bill, and goes to a nearest multiple of kRoundTo. If that
        // were 100, an unrounded 20430 must become 20400 with a round-off of -30; for 20450 both
        // 20400 and 20500 pass, as the test allows exactly half.
        if (b.total != unrounded + b.round_off || b.total % kRoundTo != 0 || 2 * std::abs(b.round_off) > kRoundTo)
            fault("{}: total {} from {} with round-off {}", b.number, b.total, unrounded, b.round_off);
    }

    // The payments pay the bill exactly, cash after change; points and
    // their earnings follow from the payments.
    void check_sale_payments(const SavedBill& b) {
        // Needs the bill's own figures only. A bill with a total of 0 passes without payments,
        // while a payment row of 0 or less is a fault.
        std::int64_t paid = 0, cash = 0, in_points = 0;
        for (const auto& p : b.payments) {
            if (p.amount <= 0) fault("{}: a {} payment of {}", b.number, p.mode, p.amount);
            paid += p.amount;
            if (p.mode == "cash") cash += p.amount;
            if (p.mode == "points") in_points += p.amount;
            if ((p.mode == "credit" || p.mode == "points") && !b.customer)
                fault("{}: a {} payment without a customer", b.number, p.mode);
        }
        if (paid != b.total) fault("{}: payments {} for a total of {}", b.number, paid, b.total);
        // A cash payment is recorded without the change: when 50000 is tendered and 4500 handed
        // back, the cash row must say 45500.
        if (b.change_due < 0 || cash != b.tendered - b.change_due)
            fault("{}: cash kept {}, tendered {}, change {}", b.number, cash, b.tendered, b.change_due);
        // Points are whole, so the number used is rounded up. If a point were worth 100, a payment
        // of 250 in points takes (250 + 99) / 100 = 3 of them.
        const std::int64_t needed = (in_points + kPointValue - 1) / kPointValue;
        // Nothing is earned on the part paid in points or without a customer, and the division
        // drops the rest. At a rate of 1, a total of 25000 with 3000 paid in points earns 22000 *
        // 1 / 10000 = 2 points.
        const std::int64_t earned =
            b.customer ? std::max<std::int64_t>(b.total - in_points, 0) * kPointsPer100 / 10000 : 0;
        if (b.points_used != needed || b.points_earned != earned)
            fault("{}: points used {} earned {}, the payments say {} and {}", b.number, b.points_used, b.points_earned,
                  needed, earned);
    }

    // The rows a sale writes beside its own: one sale move per line of
    // goods, one account row per credit payment and none for other bills,
    // one audit row; and the day it was sold in.
    void check_sale_rows(SavedBill& b) {
        // The audit text is rebuilt from the bill's row, so an audit row with another number or
        // total does not match.
        b.saved_at = take_audit("create", "bill", b.id, fmt::format("{} total {}", b.number, b.total), b.number);
        check_day(b.number, b.session, b.saved_at, std::pair{b.outlet, b.counter});
        std::vector<Move> wanted;
        // Goods leave the stock, hence the minus sign. Services are left out, so a move written
        // for one makes the lists differ.
        for (const auto& l : b.lines)
            if (!items_[l.item].service)
                wanted.emplace_back(b.outlet, l.item, l.variant, l.batch, -l.base_qty, l.cost, b.date);
        std::ranges::sort(wanted);
        // Kept for later: check_return, check_cancel and check_stock all work from it, and by then
        // the moves are no longer in moves_.
        own_moves_[b.id] = take_moves("sale", b.id);
        if (wanted != own_moves_[b.id])
            fault("{}: {} lines of goods, {} sale moves that differ", b.number, wanted.size(), own_moves_[b.id].size());

        std::vector<std::int64_t> credit, charged;
        for (const auto& p : b.payments)
            if (p.mode == "credit") credit.push_back(p.amount);
        for (const auto& a : take_rows(customer_rows_, "sale", b.id)) {
            charged.push_back(a.amount);
            // party is compared with an optional, and an empty optional equals no number, so an
            // account row for a bill without a customer is a fault too.
            if (a.party != b.customer || a.mode != "credit" || a.session != b.session || a.date != b.date ||
                a.note != fmt::format("Bill {}", b.number))
                fault("{}: account row of customer {} mode {} day {} date {} note '{}'", b.number, a.party, a.mode,
                      a.session, a.date, a.note);
        }
        // Compared as lists and not as sums, so a credit payment that was charged twice, or split
        // in two, is found even if another row makes up the difference.
        if (credit != charged)
            fault("{}: credit payments [{}], account rows [{}]", b.number, fmt::join(credit, ","),
                  fmt::join(charged, ","));
    }

    // ---- returns ----

    // A return takes back its share of lines of its sale, pays out its own
    // total once and puts back what the sale took out of stock.
    void check_return(SavedBill& b) {
        // If the sale is missing, bill_of reports that first. The early return on the next line
        // leaves the return's own rows untaken, so they are also listed as leftovers.
        const SavedBill* sale = b.original ? bill_of(*b.original, fmt::format("return {}", b.number)) : nullptr;
        if (!sale || sale->kind != "sale") return fault("{}: not against a sale", b.number);
        b.saved_at = take_audit("create", "return", b.id,
                                fmt::format("{} against {} total {}", b.number, sale->number, b.total), b.number);
        check_day(b.number, b.session, b.saved_at, std::pair{b.outlet, b.counter});
        // A return cannot be dated before its sale and must carry the same customer and tax mode,
        // since its lines and refund are shares of that sale.
        if (b.date < sale->date || b.customer != sale->customer || b.tax_mode != sale->tax_mode)
            fault("{} of {}: date {}, customer {}, {}; the sale's {}, {}, {}", b.number, sale->number, b.date,
                  b.customer.value_or(0), b.tax_mode, sale->date, sale->customer.value_or(0), sale->tax_mode);
        // A sale may be cancelled only when no final return stands against it; otherwise its goods
        // would come back into stock twice.
        if (b.status == "final" && sale->status != "final")
            fault("{} stands against {}, which is cancelled", b.number, sale->number);

        if (b.lines.empty()) fault("{} has no lines", b.number);
        SavedLine sum{};
        std::int64_t cost = 0;
        std::set<std::int64_t> moved_items;
        // What comes back is decided by what the sale moved, not by the item's service flag as it
        // is now.
        for (const auto& m : own_moves_[sale->id]) moved_items.insert(std::get<1>(m));
        std::vector<Move> wanted;
        for (std::size_t i = 0; i < b.lines.size(); ++i) {
            const auto& l = b.lines[i];
            if (l.line_no != static_cast<std::int64_t>(i) + 1)
                fault("{} line {} is numbered {}", b.number, i + 1, l.line_no);
            const auto of = std::ranges::find(sale->lines, l.original_line, &SavedLine::id);
            if (of == sale->lines.end()) {
                fault("{} line {} takes back line {}, which is not on {}", b.number, l.line_no, l.original_line,
                      sale->number);
                // Without its sale line there is nothing to compare with, and the line is left out
                // of the sums, so check_totals may well report the return too.
                continue;
            }
            // The unit, price and cost must be those of the sale line and not today's, or the
            // refund and the stock value would not undo the sale. The quantity may be smaller.
            if (std::tie(l.item, l.variant, l.batch, l.factor, l.price, l.cost) !=
                std::tie(of->item, of->variant, of->batch, of->factor, of->price, of->cost))
                fault("{} line {} is not a copy of its sale line", b.number, l.line_no);
            if (l.qty <= 0 || l.total != l.taxable + l.cgst + l.sgst + l.igst + l.cess)
                fault("{} line {}: qty {}, taxable {}, taxes {}+{}+{}+{}, amount {}", b.number, l.line_no, l.qty,
                      l.taxable, l.cgst, l.sgst, l.igst, l.cess, l.total);
            check_tax_mode(b, l);
            add_to(sum, l);
            cost += line_value(l.base_qty, l.cost);
            if (moved_items.contains(l.item))
                wanted.emplace_back(b.outlet, l.item, l.variant, l.batch, l.base_qty, l.cost, b.date);
        }
        check_totals(b, sum);
        if (b.cost != cost) fault("{}: cost {}, its lines {}", b.number, b.cost, cost);
        // A return is paid out, not tendered for. Its points_earned holds the points it takes
        // back, which the next check limits.
        if (b.tendered != 0 || b.change_due != 0 || b.points_used != 0)
            fault("{}: tendered {}, change {}, points used {}", b.number, b.tendered, b.change_due, b.points_used);
        // The points taken back may not pass the return's rounded share of those earned. For a
        // return of 10000 against a sale of 40000 that earned 40 points, the most is 10000 * 40 /
        // 40000 = 10. The product is made in 128 bits so that it cannot overflow, and the test of
        // the total keeps a sale of 0 from being a divisor.
        if (sale->total >= 1 &&
            b.points_earned > round_div(static_cast<Int128>(b.total) * sale->points_earned, sale->total))
            fault("{}: takes back {} points of the {} its sale earned", b.number, b.points_earned, sale->points_earned);

        std::ranges::sort(wanted);
        own_moves_[b.id] = take_moves("return", b.id);
        if (wanted != own_moves_[b.id])
            fault("{}: {} lines back in stock, {} return moves that differ", b.number, wanted.size(),
                  own_moves_[b.id].size());

        static constexpr std::string_view kRefunds[] = {"cash", "upi", "card", "credit", "voucher"};
        // One payment must carry the whole refund, with no reference. Testing the size first keeps
        // payments[0] from being read in an empty list; the return also spares the checks below,
        // which need that payment.
        if (b.payments.size() != 1 || std::ranges::find(kRefunds, b.payments[0].mode) == std::end(kRefunds) ||
            b.payments[0].amount != b.total || !b.payments[0].reference.empty())
            return fault("{}: {} payments for a refund of {}", b.number, b.payments.size(), b.total);
        const auto& refund = b.payments[0];
        std::vector<std::int64_t> owed;
        for (const auto& a : take_rows(customer_rows_, "return", b.id)) {
            owed.push_back(a.amount);
            if (a.party != b.customer || a.mode != "credit" || a.session != b.session || a.date != b.date ||
                a.note != fmt::format("Return {} against {}", b.number, sale->number))
                fault("{}: account row of customer {} mode {} day {} date {} note '{}'", b.number, a.party, a.mode,
                      a.session, a.date, a.note);
        }
        // Only a credit refund touches the account, with exactly one row that lowers what the
        // customer owes; a refund in another mode must have none.
        if (owed != (refund.mode == "credit" ? std::vector<std::int64_t>{-b.total} : std::vector<std::int64_t>{}))
            fault("{}: a {} refund of {}, account rows [{}]", b.number, refund.mode, b.total, fmt::join(owed, ","));

        // A store credit has the number of its return as its code. It must exist while a voucher
        // return is final and be gone once that return is cancelled.
        auto credit = credits_.find(b.number);
        const bool issued = refund.mode == "voucher" && b.status == "final";
        if (issued &&
            (credit == credits_.end() || std::get<0>(credit->second) != b.id || std::get<1>(credit->second) != b.total))
            fault("{}: no store credit of {}", b.number, b.total);
        if (!issued && credit != credits_.end())
            fault("{}: a {} {} return has a store credit", b.number, b.status, refund.mode);
    }

    // What the final returns of a line took back never passes the line, and
    // once all of it is back they add up to it exactly.
    void check_returned_lines() {
        // Works across returns, which check_return cannot do as it sees one at a time. Cancelled
        // returns are left out, as their lines may be taken back again.
        std::map<std::int64_t, SavedLine> back;            // by sale line
        std::map<std::int64_t, std::int64_t> points_back;  // by sale
        for (const auto& [id, b] : bills_) {
            if (b.kind != "return" || b.status != "final" || !b.original) continue;
            points_back[*b.original] += b.points_earned;
            for (const auto& l : b.lines) {
                auto& sum = back[l.original_line];
                sum.qty += l.qty;
                sum.base_qty += l.base_qty;
                add_to(sum, l);
            }
        }
        for (const auto& [line_id, sum] : back) {
            const auto bill = line_bill_.find(line_id);
            if (bill == line_bill_.end()) continue;
            const auto& sale = bills_.at(bill->second);
            const auto& l = *std::ranges::find(sale.lines, line_id, &SavedLine::id);
            if (sum.qty > l.qty) fault("{} line {}: {} sold, {} back", sale.number, l.line_no, l.qty, sum.qty);
            // A part return may be off by rounding, but the last one has to take what is left. For
            // three pieces with a gross of 1000, returns of 333, 333 and 334 pass, and three of
            // 333 do not.
            if (sum.qty == l.qty &&
                std::tie(sum.base_qty, sum.gross, sum.discount, sum.taxable, sum.cgst, sum.sgst, sum.igst, sum.cess) !=
                    std::tie(l.base_qty, l.gross, l.discount, l.taxable, l.cgst, l.sgst, l.igst, l.cess))
                fault("{} line {} is all back, but its returns add up to other amounts", sale.number, l.line_no);
        }
        // Each return is limited to its own rounded share in check_return; rounding up several
        // times could still pass the points earned, so their sum is held to the total here.
        for (const auto& [sale_id, points] : points_back)
            if (points > bills_.at(sale_id).points_earned)
                fault("{}: its returns take back {} points of {}", bills_.at(sale_id).number, points,
                      bills_.at(sale_id).points_earned);
    }

    // ---- cancellations ----

    // A cancelled bill keeps its rows and undoes, in rows of its own, what
    // it did to stock and the customer's account; a final bill has none.
    void check_cancel(SavedBill& b) {
        // Taken before the status is looked at, so cancel rows of a bill that is still final are
        // reported once, here, and not again as leftovers.
        auto undone = take_moves("cancel", b.id);
        auto rows = take_rows(customer_rows_, "cancel", b.id);
        if (b.status == "final") {
            if (!undone.empty() || !rows.empty())
                fault("{} is final but has {} cancel moves and {} cancel account rows", b.number, undone.size(),
                      rows.size());
            return;
        }
        if (b.status != "cancelled") return fault("{} is {}", b.number, b.status);
        // The cancellation of a return is audited under the entity "bill" as well, unlike its
        // creation.
        b.cancelled_at =
            take_audit("cancel", "bill", b.id, fmt::format("{} ({})", b.number, b.cancel_reason), b.number);
        if (b.cancel_reason.empty()) fault("{} was cancelled without a reason", b.number);
        if (b.saved_at && b.cancelled_at && *b.cancelled_at < *b.saved_at)
            fault("{} was cancelled before it was saved", b.number);
        std::vector<Move> wanted;
        // Each move is turned round with the same cost, and it is dated with the bill's day and
        // not the day of the cancellation.
        for (const auto& [outlet, item, variant, batch, qty, cost, date] : own_moves_[b.id])
            wanted.emplace_back(outlet, item, variant, batch, -qty, cost, b.date);
        std::ranges::sort(wanted);
        if (wanted != undone)
            fault("{}: {} moves of its own, {} cancel moves that differ", b.number, own_moves_[b.id].size(),
                  undone.size());
        // Payments are stored as positive amounts for both kinds. A credit sale of 500 was charged
        // as +500 and is undone by -500; a credit refund of 500 was booked as -500 and is undone
        // by +500.
        const std::int64_t sign = b.kind == "sale" ? -1 : 1;
        std::vector<std::int64_t> credit, reversed;
        for (const auto& p : b.payments)
            if (p.mode == "credit") credit.push_back(sign * p.amount);
        for (const auto& a : rows) {
            reversed.push_back(a.amount);
            // Cancel rows must have session 0: they belong to no counter day.
            if (a.party != b.customer || a.mode != "credit" || a.session != 0 || a.date != b.date ||
                a.note != fmt::format("Cancelled {}", b.number))
                fault("{}: cancel row of customer {} mode {} day {} date {} note '{}'", b.number, a.party, a.mode,
                      a.session, a.date, a.note);
        }
        if (credit != reversed)
            fault("{}: credit [{}] undone by [{}]", b.number, fmt::join(credit, ","), fmt::join(reversed, ","));
    }

    // ---- the back office ----

    void check_purchase(SavedPurchase& p) {
        const auto what = fmt::format("purchase {}", p.id);
        const bool back = p.kind == "return";
        if (!back && p.kind != "purchase") fault("{}: kind '{}'", what, p.kind);
        p.saved_at = take_audit("create", p.kind, p.id,
                                fmt::format("{} {} total {}", supplier_names_[p.supplier], p.invoice, p.total), what);
        if (p.lines.empty()) fault("{} has no lines", what);
        const auto mode = tax_mode_from_text(p.tax_mode);
        if (!mode) fault("{}: tax mode '{}'", what, p.tax_mode);
        PurchaseLine sum{};
        std::int64_t gross = 0;
        std::vector<Move> wanted;
        for (const auto& l : p.lines) {
            const std::int64_t line_gross = line_value(l.qty, l.rate);
            // The tax is split again from the stored rates with the program's own function. An
            // unknown mode was reported above and is then worked out as untaxed.
            const LineTax tax =
                split_line_tax(line_gross - l.discount, l.tax_bp, l.cess_bp, false, mode.value_or(TaxMode::NoTax));
            if (l.base_qty != line_value(l.qty, l.factor) || l.discount < 0 || l.discount > line_gross ||
                std::tie(l.taxable, l.cgst, l.sgst, l.igst, l.cess, l.total) !=
                    std::tie(tax.taxable, tax.cgst, tax.sgst, tax.igst, tax.cess, tax.total))
                fault("{}: a line of item {} that does not add up", what, l.item);
            gross += line_gross;
            sum.discount += l.discount;
            sum.taxable += l.taxable;
            sum.cgst += l.cgst;
            sum.sgst += l.sgst;
            sum.igst += l.igst;
            sum.cess += l.cess;
            // The cost of a thousand base units, so for a taxable amount of 18000 and a base
            // quantity of 12000 it is 18000 * 1000 / 12000 = 1500. Tax is not part of the cost,
            // and a base quantity below 1 gives 0 instead of a division by zero.
            const std::int64_t unit_cost =
                l.base_qty >= 1 ? round_div(static_cast<Int128>(l.taxable) * 1000, l.base_qty) : 0;
            wanted.emplace_back(p.outlet, l.item, l.variant, l.batch, back ? -l.base_qty : l.base_qty, unit_cost,
                                p.date);
        }
        const std::int64_t unrounded = sum.taxable + sum.cgst + sum.sgst + sum.igst + sum.cess;
        // The same rounding rule as for bills in check_totals.
        if (std::tie(p.gross, p.discount, p.taxable, p.cgst, p.sgst, p.igst, p.cess) !=
                std::tie(gross, sum.discount, sum.taxable, sum.cgst, sum.sgst, sum.igst, sum.cess) ||
            p.total != unrounded + p.round_off || p.total % kRoundTo != 0 || 2 * std::abs(p.round_off) > kRoundTo)
            fault("{}: totals that are not its lines'", what);
        std::ranges::sort(wanted);
        if (wanted != take_moves(back ? "purchase_return" : "purchase", p.id))
            fault("{}: {} lines, stock moves that differ", what, p.lines.size());

        const auto rows = take_rows(supplier_rows_, p.kind, p.id);
        // A purchase raises what the shop owes the supplier and a return lowers it, each with
        // exactly one row, which counts in no day.
        const auto note = fmt::format("{} {}", back ? "Return" : "Invoice", p.invoice);
        if (rows.size() != 1 || rows[0].party != p.supplier || rows[0].amount != (back ? -p.total : p.total) ||
            rows[0].date != p.date || rows[0].note != note || rows[0].session != 0)
            fault("{}: {} supplier rows for its total of {}", what, rows.size(), p.total);
        const auto paid = take_rows(supplier_rows_, "purchase_paid", p.id);
        if (p.paid == 0) {
            if (!paid.empty()) fault("{}: paid nothing but has {} payment rows", what, paid.size());
            return;
        }
        if (paid.size() != 1 || paid[0].party != p.supplier || paid[0].amount != -p.paid ||
            paid[0].mode != p.paid_mode || paid[0].date != p.date || paid[0].note != "Paid with purchase")
            return fault("{}: {} payment rows for {} paid", what, paid.size(), p.paid);
        // Cash has to come out of an open day, at the purchase's outlet and counter kCounter.
        // Another mode may have session 0, but if it names a day, that day is checked too.
        if (paid[0].session != 0)
            check_day(what, paid[0].session, p.saved_at, std::pair{p.outlet, std::string(kCounter)});
        else if (p.paid_mode == "cash") fault("{}: cash paid in no day", what);
        // Only cash changes what the drawer should hold; a payment in another mode adds 0.
        cash_paid_[paid[0].session] += p.paid_mode == "cash" ? p.paid : 0;
    }

    // A receipt lowers what the customer owes, so its amount must be negative. The audit text
    // gives it as a positive number, hence the turned sign below.
    void check_receipt(const AccountRow& r) {
        const auto what = fmt::format("receipt {}", r.id);
        static constexpr std::string_view kModes[] = {"cash", "upi", "card", "bank"};
        if (r.amount >= 0 || std::ranges::find(kModes, r.mode) == std::end(kModes) || r.note != "part payment")
            fault("{}: amount {} mode '{}' note '{}'", what, r.amount, r.mode, r.note);
        const auto at = take_audit("create", "customer_receipt", r.id,
                                   fmt::format("{} {} {}", customer_names_[r.party], -r.amount, r.mode), what);
        if (r.session != 0) check_day(what, r.session, at, std::nullopt);
        else if (r.mode == "cash") fault("{}: cash received in no day", what);
        // The amount is negative, so subtracting it adds the cash to the day: -500 makes the day's
        // cash 500 larger.
        if (r.mode == "cash") cash_received_[r.session] -= r.amount;
    }

    // Unlike a receipt, a cash move must belong to a day whatever it is, and it carries that day's
    // date.
    void check_cash_move(const CashMove& m) {
        const auto what = fmt::format("{} {}", m.kind, m.id);
        if ((m.kind != "pay_in" && m.kind != "pay_out") || m.amount <= 0 || m.reason.empty())
            fault("{}: amount {} reason '{}'", what, m.amount, m.reason);
        const auto at = take_audit("create", m.kind, m.id, fmt::format("{} {}", m.amount, m.reason), what);
        check_day(what, m.session, at, std::nullopt);
        const auto day = sessions_.find(m.session);
        if (day != sessions_.end() && m.date != day->second.date)
            fault("{}: dated {} in a day of {}", what, m.date, day->second.date);
    }

    // ---- the counter days ----

    void check_session_rows(SavedSession& s) {
        // Sets the two audit ids that the later checks use as the limits of the day. Both stay
        // empty if their audit rows are missing.
        const auto what = fmt::format("day {}", s.id);
        s.opened_at = take_audit("open", "day", s.id,
                                 fmt::format("counter {}, opening cash {}", s.counter, s.opening_cash), what);
        // The close is one save, so its fields are either all unset on an open day or all set on a
        // closed one; a mix means that only part of it was written.
        if (s.status == "open") {
            if (s.expected || s.counted || !s.closed_by.empty()) fault("{} is open with a close written", what);
            return;
        }
        if (s.status != "closed" || !s.expected || !s.counted || s.closed_by != kOwner)
            return fault("{} is {} with a close written in part", what, s.status);
        s.closed_at =
            take_audit("close", "day", s.id, fmt::format("expected {} counted {}", *s.expected, *s.counted), what);
        if (s.opened_at && s.closed_at && *s.closed_at < *s.opened_at) fault("{} was closed before it opened", what);
    }

    // A closed day expected the cash its documents brought as they stood
    // when it closed: the bills final then, whatever was cancelled since.
    void check_closes() {
        // Rebuilds each closed day's cash from its documents. It depends on cash_received_ and
        // cash_paid_, filled by the receipt and purchase checks.
        std::map<std::int64_t, std::int64_t> cash;  // by day
        for (const auto& [id, b] : bills_) {
            const auto day = sessions_.find(b.session);
            if (day == sessions_.end() || !day->second.closed_at) continue;
            // Audit ids decide: if a day was closed by row 40, a bill cancelled by row 30 no
            // longer counted then, while one cancelled by row 50 was still in the expected cash
            // and must be counted here.
            if (b.status == "cancelled" && (!b.cancelled_at || *b.cancelled_at < *day->second.closed_at)) continue;
            for (const auto& p : b.payments)
                if (p.mode == "cash") cash[b.session] += b.kind == "sale" ? p.amount : -p.amount;
        }
        for (const auto& m : cash_moves_) cash[m.session] += m.kind == "pay_in" ? m.amount : -m.amount;
        for (const auto& [id, s] : sessions_) {
            if (!s.closed_at || !s.expected) continue;
            // With an opening cash of 1000, bills and cash moves of 4500, receipts of 300 and
            // purchases paid with 800, the day must have expected 1000 + 4500 + 300 - 800 = 5000.
            const std::int64_t expected = s.opening_cash + cash[id] + cash_received_[id] - cash_paid_[id];
            if (expected != *s.expected)
                fault("day {} closed expecting {}, its documents make {}", id, *s.expected, expected);
        }
    }

    // The test for exactly 2 gives one fault per counter, however many days are open on it.
    void check_open_days() {
        std::map<std::pair<std::int64_t, std::string>, int> open;
        for (const auto& [id, s] : sessions_)
            if (s.status == "open" && ++open[{s.outlet, s.counter}] == 2)
                fault("outlet {} counter {} has two days open", s.outlet, s.counter);
    }

    // ---- across documents ----

    // Each outlet counts its sales and returns of a year 1, 2, 3 … with no
    // number missing or given twice.
    void check_series() {
        // Cancelled bills are included on purpose: they keep their numbers, and leaving them out
        // would show gaps. The laid-out return counts as well.
        std::map<std::tuple<std::int64_t, std::string, std::string>, std::vector<std::int64_t>> series;
        for (const auto& [id, b] : bills_) {
            series[{b.outlet, b.kind, b.fy}].push_back(b.seq);
            const auto& prefix = b.kind == "sale" ? prefixes_[b.outlet].first : prefixes_[b.outlet].second;
            // The number must follow from the outlet's prefix, the year and the sequence padded to
            // five digits: prefix "S2/", year 2526 and seq 7 give "S2/2526/00007".
            if (b.number != fmt::format("{}{}/{:05}", prefix, b.fy, b.seq))
                fault("bill {} numbered {} for seq {} of {}", id, b.number, b.seq, b.fy);
        }
        for (auto& [key, seqs] : series) {
            // Once sorted, position i must hold i + 1, which finds gaps and doubles alike: 1, 2, 4
            // has 4 where 3 comes, and 1, 2, 2 has 2 where 3 comes. The loop stops at the first,
            // since one gap would make every later number look wrong.
            std::ranges::sort(seqs);
            for (std::size_t i = 0; i < seqs.size(); ++i) {
                if (seqs[i] == static_cast<std::int64_t>(i) + 1) continue;
                fault("outlet {} {} {}: {} where {} comes", std::get<0>(key), std::get<1>(key), std::get<2>(key),
                      seqs[i], i + 1);
                break;
            }
        }
    }

    // Each store credit has been used by exactly the final sales it paid.
    void check_store_credits() {
        // Counts by the code in the payment's reference, starting from what was already used in
        // the laid-out shop. A cancelled sale is left out, as it must have given its part back; a
        // credit that no sale has used is expected to stand at 0.
        std::map<std::string, std::int64_t> used;
        used[kStoreCredit] = before_.store_credit_used;
        for (const auto& [id, b] : bills_) {
            if (b.kind != "sale" || b.status != "final") continue;
            for (const auto& p : b.payments) {
                if (p.mode != "voucher") continue;
                if (!credits_.contains(p.reference))
                    fault("{}: store credit '{}' that the shop does not have", b.number, p.reference);
                used[p.reference] += p.amount;
            }
        }
        for (const auto& [code, credit] : credits_) {
            const auto& [bill_id, amount, now_used] = credit;
            if (now_used != used[code]) fault("store credit {} used {}, the bills used {}", code, now_used, used[code]);
            if (now_used > amount) fault("store credit {} of {} used {}", code, amount, now_used);
        }
    }

    // What the customers' points are is where they started plus what the
    // final bills did to them: a cancelled bill gave back all it did.
    void check_points() {
        // points_earned of a return is what it took back, so it is subtracted. The maps are
        // compared whole, so a customer found on one side only is also a difference.
        std::map<std::int64_t, std::int64_t> points = before_.points;
        for (const auto& [id, b] : bills_) {
            if (!b.customer || b.status != "final") continue;
            points[*b.customer] += b.kind == "sale" ? b.points_earned - b.points_used : -b.points_earned;
        }
        if (points != points_now_) fault("customers' points {}, their bills make {}", points_now_, points);
    }

    // The stock on hand is the stock before and what the final documents
    // moved.
    void check_stock() {
        // Starts from the laid-out stock. Cancelled bills can be skipped because check_cancel has
        // already matched their own moves with opposite ones, which add up to 0. Purchases have no
        // cancellation here and count in full.
        std::map<StockKey, std::int64_t> expected = before_.stock;
        for (const auto& [id, b] : bills_) {
            if (b.status != "final" || before_.bills.contains(id)) continue;
            for (const auto& [outlet, item, variant, batch, qty, cost, date] : own_moves_[id])
                expected[{outlet, item, variant, batch}] += qty;
        }
        for (const auto& [id, p] : purchases_)
            for (const auto& l : p.lines)
                expected[{p.outlet, l.item, l.variant, l.batch}] += p.kind == "return" ? -l.base_qty : l.base_qty;
        std::map<StockKey, std::int64_t> on_hand;
        for_rows(db_, "SELECT outlet_id,item_id,variant_id,batch_id,SUM(qty) FROM stock_moves GROUP BY 1,2,3,4",
                 [&](const db::Stmt& st) {
                     on_hand[{int_at(st, 0), int_at(st, 1), int_at(st, 2), int_at(st, 3)}] = int_at(st, 4);
                 });
        // Comparing the maps compares their keys as well, so an expected 0 with no move behind it
        // is dropped first, or it would count as a difference.
        std::erase_if(expected, [&](const auto& e) { return e.second == 0 && !on_hand.contains(e.first); });
        if (expected != on_hand) {
            for (const auto& [key, qty] : expected) {
                const auto found = on_hand.find(key);
                const std::int64_t have = found == on_hand.end() ? 0 : found->second;
                if (have != qty)
                    fault("stock of item {} variant {} batch {} at outlet {}: {}, the documents leave {}",
                          std::get<1>(key), std::get<2>(key), std::get<3>(key), std::get<0>(key), have, qty);
            }
            for (const auto& [key, qty] : on_hand)
                if (!expected.contains(key)) fault("stock of item {} appeared from nowhere", std::get<1>(key));
        }
    }

    // The balances, stock levels and daily sales that the file's triggers
    // keep beside the ledgers and bills, in the transaction of every row,
    // are their sums; none is unknown here, where no sum comes near 64 bits.
    void check_running_totals() {
        // Each entry pairs what is kept with the query that adds it up afresh. Both must build the
        // key in the same format, as the rows are matched by that text, and GROUP BY 1 groups by
        // it.
        static constexpr struct {
            std::string_view name;
            std::string_view kept;    // key, up + down
            std::string_view summed;  // key, the ledger's sum
        } kTotals[] = {
            {"customer balance", "SELECT format('%d',customer_id),up+down FROM customer_balances",
             "SELECT format('%d',customer_id),SUM(amount) FROM customer_txns GROUP BY 1"},
            {"supplier balance", "SELECT format('%d',supplier_id),up+down FROM supplier_balances",
             "SELECT format('%d',supplier_id),SUM(amount) FROM supplier_txns GROUP BY 1"},
            {"stock level", "SELECT format('%d/%d/%d',item_id,variant_id,outlet_id),up+down FROM stock_levels",
             "SELECT format('%d/%d/%d',item_id,variant_id,outlet_id),SUM(qty) FROM stock_moves GROUP BY 1"},
            {"day's bills", "SELECT format('%d/%s/%s',outlet_id,date,kind),bills FROM sales_days",
             "SELECT format('%d/%s/%s',outlet_id,date,kind),COUNT(*) FROM bills GROUP BY 1"},
            {"day's total", "SELECT format('%d/%s/%s',outlet_id,date,kind),total_up+total_down FROM sales_days",
             "SELECT format('%d/%s/%s',outlet_id,date,kind),SUM(total) FROM bills GROUP BY 1"},
            {"day's tax",
             "SELECT format('%d/%s/%s',outlet_id,date,kind),cgst_up+cgst_down+igst_up+igst_down FROM sales_days",
             "SELECT format('%d/%s/%s',outlet_id,date,kind),SUM(cgst+igst) FROM bills GROUP BY 1"},
            {"day's payments",
             "SELECT format('%d/%s/%s/%s',outlet_id,date,kind,mode),up+down FROM sales_day_modes WHERE payments>0",
             "SELECT format('%d/%s/%s/%s',b.outlet_id,b.date,b.kind,p.mode),SUM(p.amount) FROM payments p "
             "JOIN bills b ON b.id=p.bill_id GROUP BY 1"},
        };
        for (const auto& t : kTotals) {
            // A kept total may be NULL, which stands for unknown. It is held as an empty optional,
            // which equals no sum, so it is reported and does not pass for 0.
            std::map<std::string, std::optional<std::int64_t>> kept;
            std::map<std::string, std::int64_t> summed;
            for_rows(db_, t.kept, [&](const db::Stmt& st) { kept[must(st.text(0))] = opt_int_at(st, 1); });
            for_rows(db_, t.summed, [&](const db::Stmt& st) { summed[must(st.text(0))] = int_at(st, 1); });
            for (const auto& [key, sum] : summed) {
                const auto found = kept.find(key);
                if (found == kept.end() || found->second != sum)
                    fault("{} {}: kept {}, its ledger sums to {}", t.name, key,
                          found == kept.end() || !found->second ? "none" : std::to_string(*found->second), sum);
            }
            // A kept row may outlive its ledger rows only if it has come down to 0.
            for (const auto& [key, total] : kept)
                if (!summed.contains(key) && total != 0)
                    fault("{} {}: kept {} of no ledger row", t.name, key, total.value_or(0));
        }
    }

    // Rows that no document took were written by a save that never
    // finished.
    void check_leftovers() {
        // Moves of a document were taken out by its check, so what is left points to a document
        // that is missing or failed its check early. Adjustments come from the laid-out shop and
        // are compared by number instead.
        for (const auto& [key, moves] : moves_)
            if (key.first != "adjust")
                fault("{} {} stock moves of {}, which no document made", moves.size(), key.first, key.second);
        if (moves_.contains({"adjust", 0}) &&
            static_cast<std::int64_t>(moves_[{"adjust", 0}].size()) != before_.adjust_moves)
            fault("{} stock adjustments, {} laid out", moves_[{"adjust", 0}].size(), before_.adjust_moves);
        for (const auto& [key, rows] : customer_rows_)
            fault("{} {} customer account rows of {}, which no document made", rows.size(), key.first, key.second);
        for (const auto& [key, rows] : supplier_rows_)
            fault("{} {} supplier account rows of {}, which no document made", rows.size(), key.first, key.second);
        // The tills add no opening balances, so the count must still be the one from the laying
        // out.
        if (opening_rows_ != before_.opening_rows)
            fault("{} opening balances, {} laid out", opening_rows_, before_.opening_rows);
        // A row also ends up here when its document exists but its text does not match, next to
        // the fault from take_audit.
        for (const auto& [key, rows] : audit_)
            for (const auto& row : rows)
                fault("audit row {} '{} {} {}: {}' of no document in the file", row.id, std::get<0>(key),
                      std::get<1>(key), std::get<2>(key), row.detail);
    }

    db::Connection& db_;
    const Before& before_;
    std::map<std::int64_t, ItemKind> items_;
    std::map<std::int64_t, std::string> customer_names_, supplier_names_;
    std::map<std::int64_t, std::int64_t> points_now_;
    std::map<std::int64_t, std::pair<std::string, std::string>> prefixes_;
    std::map<std::int64_t, SavedBill> bills_;
    std::map<std::int64_t, std::int64_t> line_bill_;       // a bill line's bill
    // Filled by the sale and return checks and, unlike moves_, kept to the end.
    std::map<std::int64_t, std::vector<Move>> own_moves_;  // a bill's sale or return moves
    std::map<std::int64_t, SavedPurchase> purchases_;
    std::map<std::int64_t, SavedSession> sessions_;
    std::vector<CashMove> cash_moves_;
    // Shrinks as documents take their moves; after the checks only adjustments should be left. The
    // account and audit maps work the same way.
    std::map<std::pair<std::string, std::int64_t>, std::vector<Move>> moves_;  // by kind and document
    AccountRows customer_rows_, supplier_rows_;                                // by kind and document
    std::vector<AccountRow> receipts_;
    std::int64_t opening_rows_ = 0;
    // Positive sums of cash by session id, added up while receipts and purchases are checked and
    // read by check_closes.
    std::map<std::int64_t, std::int64_t> cash_received_, cash_paid_;                       // by day
    std::map<std::string, std::tuple<std::int64_t, std::int64_t, std::int64_t>> credits_;  // bill, amount, used
    std::map<std::int64_t, std::string> held_;                                             // by id, the mark of each
    std::map<std::tuple<std::string, std::string, std::int64_t>, std::vector<AuditRow>> audit_;
    std::vector<std::string> faults_;
};

}  // namespace

// Opens the file as the program does, so a journal left by the killed till is brought in by SQLite
// before anything is read.
std::vector<std::string> FileCheck::faults(const std::filesystem::path& file, Facts& facts) {
    Shop shop = must(open_shop_file(file.string()));
    // The program's own connection checkpoints the journal into the file
    // as it grows, while saving; this one leaves it as it found it, so the
    // till's checkpoints stay among the moments a kill can fall on.
    sqlite3_db_config(shop.db.raw(), SQLITE_DBCONFIG_NO_CKPT_ON_CLOSE, 1, nullptr);
    // If this fails, facts is left as the caller passed it, since nothing has been read.
    if (auto used = start_using(shop); !used)
        return {fmt::format("cannot put the file into use: {}", used.error().text())};
    // reading refers to shop.db, so it must not outlive shop. check() comes before facts(),
    // because it is check() that loads the rows.
    Reading reading(shop.db, before_);
    auto faults = reading.check();
    facts = reading.facts();
    return faults;
}

}  // namespace zpos::crash_check
