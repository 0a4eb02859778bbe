// A shop whose documents are written straight into the file, row by row as
// the savers leave them, so a test states each document's figures; and
// Books companies made through the real create_company beside it. For the
// tests of the Books link.
#pragma once

#include <cstdint>
#include <optional>
#include <ostream>
#include <stdexcept>
#include <string>
#include <string_view>
#include <tuple>
#include <vector>

#include <fmt/format.h>
#include <gtest/gtest.h>

#include "books/drafts.h"
#include "shop/audit.h"
#include "shop/settings.h"
#include "shop/test_fixture.h"
#include "tq/company.h"

namespace tq {
// googletest finds PrintTo by argument-dependent lookup, so each overload has to stand in the
// namespace of the type it prints; that is why this one is in tq and the others are in zpos.
inline void PrintTo(const Entry& e, std::ostream* os) { *os << "{" << e.ledger << ", " << e.amount << "}"; }
}  // namespace tq

namespace zpos {
inline void PrintTo(const LedgerDraft& l, std::ostream* os) {
    *os << "{" << l.name << ", " << l.group << ", " << l.gstin << "}";
}
inline void PrintTo(const DocRef& d, std::ostream* os) { *os << d.doc << " " << d.doc_id; }
// Prints what a failed comparison of plans is usually about. cancel_number and ledgers_to_ensure
// are left out, so a difference in those does not show in the message.
inline void PrintTo(const VoucherDraft& d, std::ostream* os) {
    *os << (d.action == DraftAction::Cancel ? "cancel " : "new ") << d.cancel_id << " " << d.date << " "
        << d.voucher.type_name << " '" << d.voucher.narration << "' party '" << d.voucher.party << "' docs";
    for (const auto& doc : d.docs) *os << " " << doc.doc << ":" << doc.doc_id;
    *os << " entries";
    for (const auto& e : d.voucher.entries) *os << " " << e.ledger << "=" << e.amount;
}
}  // namespace zpos

namespace zpos::test {

// A step that must work, or an exception carrying its error's text.
inline void ok(Result<void> done) {
    // Throwing ends the whole test from any depth of helper calls, and googletest reports the text
    // as the failure. An ASSERT macro would only leave the function it stands in.
    if (!done) throw std::runtime_error(done.error().text());
}
// Converts to the shop's own Result and hands on to the overload above, so the error text takes
// the same route.
inline void ok(sql::Result<void> done) { ok(Result<void>(std::move(done))); }
inline void ok(tq::Result<void> done) {
    if (!done) throw std::runtime_error(done.error().text());
}
// Takes the result by value and moves the content out, so move-only things such as statements and
// file handles can be unwrapped in one expression.
template <typename T>
T must(tq::Result<T> result) {
    if (!result) throw std::runtime_error(result.error().text());
    return std::move(*result);
}

// make_company passes this as the company's guid_prefix, which books_post reads back as the
// target. Rows that set_posting writes by default therefore belong to the default company.
inline constexpr const char* kTarget = "tqk-test";
// The first date of the default company. The default document date in the specs below lies after
// it, so a document is skipped as too early only when a test dates it so.
inline constexpr const char* kBooksFrom = "2024-04-01";

// One line's figures: a rate and the amounts it was taxed with.
struct LineSpec {
    // The rate and the taxes are stored as given and nothing is derived from the rate, so a test
    // must state figures that agree: {1800, 10000, 900, 900, 0, 0} is an 18% line of 10000 with
    // two halves of 900, 11800 in all.
    std::int64_t tax_bp = 0;
    std::int64_t taxable = 0;
    std::int64_t cgst = 0;
    std::int64_t sgst = 0;
    std::int64_t igst = 0;
    std::int64_t cess = 0;
};

// One payments row of a bill. The sum of a bill's payments is not compared with its total, so a
// test has to make them match itself.
struct PaySpec {
    std::string mode{};
    std::int64_t amount = 0;
};

// A bill's row; its taxable value, taxes and total are summed from the
// lines (the total with the round-off).
struct BillSpec {
    // Tests fill this with designated initialisers, which must follow the order of declaration;
    // moving a field breaks the calls that name it together with one it has changed places with.
    std::string kind = "sale";
    std::string status = "final";
    std::int64_t outlet_id = 1;
    std::string counter = "1";
    std::string number{};  // "S1/{seq}" when empty
    std::string date = "2024-04-10";
    std::string user = "Asha";
    // Left empty for a sale to nobody in particular. With an id from add_customer the planner can
    // post to that customer's own ledger.
    std::optional<std::int64_t> customer_id{};
    std::string customer_gstin{};
    std::string tax_mode = "intra_state";
    std::optional<std::int64_t> original_bill_id{};
    std::vector<LineSpec> lines{};
    std::vector<PaySpec> payments{};
    // Goes into the bill's total only; the taxable value, the taxes and the line totals stay
    // without it.
    std::int64_t round_off = 0;
    std::string cancel_reason{};
    // Not tied to add_session: a bill belongs to a counter day made by a test only if the test
    // passes that id here.
    std::int64_t session_id = 0;
};

struct PurchaseSpec {
    std::string kind = "purchase";
    // A test has to set this from add_supplier, since SQLite numbers rows from 1 and 0 names no
    // supplier.
    std::int64_t supplier_id = 0;
    // The same for each purchase unless set, so a test with several purchases that must be told
    // apart should give its own.
    std::string invoice = "INV-1";
    std::string date = "2024-04-10";
    std::string tax_mode = "intra_state";
    std::vector<LineSpec> lines{};
    std::int64_t round_off = 0;
};

// Base fixture for the Books tests: a fresh shop plus helpers that insert one document each and
// return its row id. The helpers go round the savers, so neither totals nor states are checked on
// the way in, and live_post_hook runs only when a test calls it.
class BooksTest : public ShopTest {
protected:
    explicit BooksTest(const NewShop& form = india_shop()) : ShopTest(form) {
        exec("INSERT INTO items(code,name,tax_bp) VALUES('I1','Soap',1800)");
        // Must be read right after the insert, as the next insert on this connection replaces it.
        // All bill and purchase lines refer to this one item.
        item_id = shop.db.last_insert_rowid();
    }

    // Returns void because ASSERT_TRUE needs it. A failure is reported and leaves exec, but the
    // calling test goes on with its next statement.
    void exec(std::string_view sql) {
        Result<void> done = shop.db.exec(sql);
        ASSERT_TRUE(done) << done.error().text() << "\n" << sql;
    }

    // Loads the settings, lets the caller alter them and saves the lot, so whatever the caller
    // does not touch keeps its value.
    template <typename F>
    void change_settings(F&& change) {
        Settings s = must(load_settings(shop));
        change(s);
        ASSERT_TRUE(save_settings_json(shop, s));
    }
    // Sets all three values on each call: after "daily", a call that leaves out `detail` puts
    // "per_bill" back.
    void set_books(std::string_view mode, std::string_view path, std::string_view detail = "per_bill") {
        change_settings([&](Settings& s) {
            s.books_mode = mode;
            s.books_path = path;
            s.books_detail = detail;
        });
    }

    // The name comes first in the arguments but the code is bound first. Both end up in the
    // customer's ledger name, "Ravi Kumar" with "C7" giving "Ravi Kumar [C7]".
    std::int64_t add_customer(std::string_view name, std::string_view code, std::string_view gstin = "") {
        auto st = must(shop.db.prepare("INSERT INTO customers(code,name,gstin) VALUES(?1,?2,?3)"));
        st.bind(1, code).bind(2, name).bind(3, gstin);
        ok(st.run());
        return shop.db.last_insert_rowid();
    }
    std::int64_t add_supplier(std::string_view name, std::string_view code, std::string_view gstin = "") {
        auto st = must(shop.db.prepare("INSERT INTO suppliers(code,name,gstin) VALUES(?1,?2,?3)"));
        st.bind(1, code).bind(2, name).bind(3, gstin);
        ok(st.run());
        return shop.db.last_insert_rowid();
    }

    std::int64_t add_bill(const BillSpec& b) {
        // Counts up before use, so the first bill is S1/1. A bill with a number of its own still
        // takes a step: after one such bill the next is S1/2.
        ++seq_;
        std::int64_t taxable = 0, cgst = 0, sgst = 0, igst = 0, cess = 0;
        for (const auto& l : b.lines) {
            taxable += l.taxable;
            cgst += l.cgst;
            sgst += l.sgst;
            igst += l.igst;
            cess += l.cess;
        }
        // Lines of 10000 with taxes of 900 and 900 and a round-off of -50 make a total of 11750.
        const std::int64_t total = taxable + cgst + sgst + igst + cess + b.round_off;
        const std::string number = b.number.empty() ? fmt::format("S1/{}", seq_) : b.number;
        // Parameter 14 fills both gross and taxable with a discount of 0, and the financial year
        // is fixed whatever the bill's date, so a test must not rely on either.
        auto st = must(shop.db.prepare(
            "INSERT INTO bills(kind,status,outlet_id,counter,session_id,number,fy,seq,date,user,customer_id,"
            "customer_gstin,tax_mode,original_bill_id,gross,discount,taxable,cgst,sgst,igst,cess,round_off,total,"
            "cancel_reason) VALUES(?1,?2,?3,?4,?5,?6,'2425',?7,?8,?9,?10,?11,?12,?13,?14,0,?14,?15,?16,?17,?18,?19,"
            "?20,?21)"));
        st.bind(1, b.kind).bind(2, b.status).bind(3, b.outlet_id).bind(4, b.counter).bind(5, b.session_id);
        st.bind(6, number).bind(7, seq_).bind(8, b.date).bind(9, b.user).bind(10, b.customer_id);
        st.bind(11, b.customer_gstin).bind(12, b.tax_mode).bind(13, b.original_bill_id).bind(14, taxable);
        st.bind(15, cgst).bind(16, sgst).bind(17, igst).bind(18, cess).bind(19, b.round_off).bind(20, total);
        st.bind(21, b.cancel_reason);
        ok(st.run());
        const std::int64_t id = shop.db.last_insert_rowid();
        std::int64_t line_no = 0;
        for (const auto& l : b.lines) {
            // Line numbers start at 1 in the order given. Price, gross and taxable share one
            // figure, as no line here has a discount.
            auto ls = must(shop.db.prepare(
                "INSERT INTO bill_lines(bill_id,line_no,item_id,name,unit,qty,base_qty,price,gross,discount,"
                "taxable,tax_bp,cgst,sgst,igst,cess,total) VALUES(?1,?2,?3,'Soap','pcs',1000,1000,?4,?4,0,?4,?5,"
                "?6,?7,?8,?9,?10)"));
            ls.bind(1, id).bind(2, ++line_no).bind(3, item_id).bind(4, l.taxable).bind(5, l.tax_bp);
            ls.bind(6, l.cgst).bind(7, l.sgst).bind(8, l.igst).bind(9, l.cess);
            ls.bind(10, l.taxable + l.cgst + l.sgst + l.igst + l.cess);
            ok(ls.run());
        }
        for (const auto& p : b.payments) {
            auto ps = must(shop.db.prepare("INSERT INTO payments(bill_id,mode,amount) VALUES(?1,?2,?3)"));
            ps.bind(1, id).bind(2, p.mode).bind(3, p.amount);
            ok(ps.run());
        }
        return id;
    }
    // A cash sale of one 18% line of `taxable` at the counter, no customer.
    std::int64_t add_cash_sale(std::string_view date, std::int64_t taxable = 10000, std::int64_t outlet_id = 1) {
        // Whole-number division rounds down: 10000 gives 900, while 105 gives 945 / 100 = 9. The
        // payment below is built from the same halves, so the bill stays exactly paid for any
        // taxable value.
        const std::int64_t half = taxable * 9 / 100;
        return add_bill(BillSpec{.outlet_id = outlet_id,
                                 .date = std::string(date),
                                 .lines = {{1800, taxable, half, half, 0, 0}},
                                 .payments = {{"cash", taxable + 2 * half}}});
    }
    // Cancels the bill with its audit row, as cancel_bill leaves it.
    void cancel(std::int64_t bill_id, std::string_view reason = "wrong items") {
        // Both writes are needed. The status tells the planner that the bill is cancelled, and the
        // floor for cancellations is counted in ids of the audit rows, so a cancellation without
        // one would go unseen.
        auto st = must(shop.db.prepare("UPDATE bills SET status='cancelled',cancel_reason=?1 WHERE id=?2"));
        st.bind(1, reason).bind(2, bill_id);
        ok(st.run());
        ok(write_audit(shop, "cancel", "bill", bill_id, reason));
    }

    // A receipt of `amount` received (recorded as minus the amount).
    std::int64_t add_receipt(std::int64_t customer_id, std::string_view date, std::int64_t amount,
                             std::string_view mode = "cash", std::string_view note = "") {
        auto st =
            must(shop.db.prepare("INSERT INTO customer_txns(customer_id,date,kind,amount,mode,note) "
                                 "VALUES(?1,?2,'receipt',?3,?4,?5)"));
        st.bind(1, customer_id).bind(2, date).bind(3, -amount).bind(4, mode).bind(5, note);
        ok(st.run());
        return shop.db.last_insert_rowid();
    }
    std::int64_t add_supplier_payment(std::int64_t supplier_id, std::string_view date, std::int64_t amount,
                                      std::string_view mode = "bank", std::string_view kind = "payment") {
        // The sign is turned whatever the kind, so a test that wants a positive amount in the
        // table has to pass a negative one.
        auto st =
            must(shop.db.prepare("INSERT INTO supplier_txns(supplier_id,date,kind,amount,mode) "
                                 "VALUES(?1,?2,?3,?4,?5)"));
        st.bind(1, supplier_id).bind(2, date).bind(3, kind).bind(4, -amount).bind(5, mode);
        ok(st.run());
        return shop.db.last_insert_rowid();
    }
    std::int64_t add_purchase(const PurchaseSpec& p) {
        // Sums as add_bill does, with the round-off added to the total alone. Outlet 1 and the
        // user are fixed in the statement.
        std::int64_t taxable = 0, cgst = 0, sgst = 0, igst = 0, cess = 0;
        for (const auto& l : p.lines) {
            taxable += l.taxable;
            cgst += l.cgst;
            sgst += l.sgst;
            igst += l.igst;
            cess += l.cess;
        }
        const std::int64_t total = taxable + cgst + sgst + igst + cess + p.round_off;
        auto st = must(shop.db.prepare(
            "INSERT INTO purchases(kind,outlet_id,supplier_id,supplier_invoice,date,tax_mode,gross,discount,taxable,"
            "cgst,sgst,igst,cess,round_off,total,user) VALUES(?1,1,?2,?3,?4,?5,?6,0,?6,?7,?8,?9,?10,?11,?12,'Asha')"));
        st.bind(1, p.kind).bind(2, p.supplier_id).bind(3, p.invoice).bind(4, p.date).bind(5, p.tax_mode);
        st.bind(6, taxable).bind(7, cgst).bind(8, sgst).bind(9, igst).bind(10, cess).bind(11, p.round_off);
        st.bind(12, total);
        ok(st.run());
        const std::int64_t id = shop.db.last_insert_rowid();
        for (const auto& l : p.lines) {
            // As in a bill, rate and taxable are one figure and the line total is that figure plus
            // its four taxes.
            auto ls = must(shop.db.prepare(
                "INSERT INTO purchase_lines(purchase_id,item_id,unit,qty,base_qty,rate,taxable,tax_bp,cgst,sgst,"
                "igst,cess,total) VALUES(?1,?2,'pcs',1000,1000,?3,?3,?4,?5,?6,?7,?8,?9)"));
            ls.bind(1, id).bind(2, item_id).bind(3, l.taxable).bind(4, l.tax_bp).bind(5, l.cgst).bind(6, l.sgst);
            ls.bind(7, l.igst).bind(8, l.cess).bind(9, l.taxable + l.cgst + l.sgst + l.igst + l.cess);
            ok(ls.run());
        }
        return id;
    }
    // A counter day; a closed one with its expected and counted cash.
    std::int64_t add_session(std::string_view date, std::string_view status = "closed", std::int64_t expected = 0,
                             std::int64_t counted = 0, std::string_view counter = "1", std::int64_t outlet_id = 1) {
        auto st = must(shop.db.prepare(
            "INSERT INTO sessions(outlet_id,counter,date,opened_by,opening_cash,status,expected_cash,counted_cash) "
            "VALUES(?1,?2,?3,'Asha',0,?4,?5,?6)"));
        st.bind(1, outlet_id).bind(2, counter).bind(3, date).bind(4, status);
        // Any status but exactly "closed" stores NULL for both sums and ignores what was passed.
        // For a closed day counted minus expected is the difference posted: 9500 against 10000 is
        // short by 500.
        if (status == "closed") st.bind(5, expected).bind(6, counted);
        else st.bind_null(5).bind_null(6);
        ok(st.run());
        return shop.db.last_insert_rowid();
    }
    std::int64_t add_cash_move(std::int64_t session_id, std::string_view kind, std::int64_t amount,
                               std::string_view reason, std::string_view date) {
        // The amount keeps the sign it is given, unlike a receipt or a supplier payment.
        auto st = must(shop.db.prepare(
            "INSERT INTO cash_moves(session_id,kind,amount,reason,date,user) VALUES(?1,?2,?3,?4,?5,'Asha')"));
        st.bind(1, session_id).bind(2, kind).bind(3, amount).bind(4, reason).bind(5, date);
        ok(st.run());
        return shop.db.last_insert_rowid();
    }

    // A company file beside the shop file, made through create_company.
    std::string make_company(std::string_view name = "books.tqk", std::string_view prefix = kTarget,
                             std::string_view books_from = kBooksFrom) {
        // Answers the path and not a handle, so readers open the file for themselves. A second
        // company in one test needs another name and another prefix; with the same prefix the two
        // would share their postings rows and floors.
        const std::string path = dir.file(name).string();
        auto db = must(sql::Connection::open(path, true));
        auto made = tq::create_company(std::move(db), "Corner Store", books_from, "", "", prefix);
        if (!made) throw std::runtime_error(made.error().text());
        return path;
    }
    tq::BookHandle open_company(const std::string& path) {
        auto book = tq::open_company_file(path);
        if (!book) throw std::runtime_error(book.error().text());
        return std::move(*book);
    }

    using PostingRow = std::tuple<std::string, std::int64_t, std::string, std::int64_t>;
    // Every postings row: doc, doc_id, target, voucher_id.
    std::vector<PostingRow> postings() {
        // Sorted by target, then document kind by name, then id, not in order of posting: an
        // expected list has "bill" before "day_close" before "receipt".
        std::vector<PostingRow> out;
        auto st = must(shop.db.prepare("SELECT doc,doc_id,target,voucher_id FROM postings ORDER BY target,doc,doc_id"));
        while (must(st.step()))
            out.emplace_back(must(st.text(0)), must(st.int64(1)), must(st.text(2)), must(st.int64(3)));
        return out;
    }
    // Puts a document into a state a run would not leave by itself in a test: -1 for a posting cut
    // short, or the id of a voucher the company does not hold. An existing row for the same
    // document and target is replaced.
    void set_posting(std::string_view doc, std::int64_t doc_id, std::int64_t voucher_id,
                     std::string_view target = kTarget) {
        auto st =
            must(shop.db.prepare("INSERT OR REPLACE INTO postings(doc,doc_id,target,voucher_id) "
                                 "VALUES(?1,?2,?3,?4)"));
        st.bind(1, doc).bind(2, doc_id).bind(3, target).bind(4, voucher_id);
        ok(st.run());
    }
    // Keeps apart an absent row (no value) and a clean outcome (""), which load_books_last_error
    // both answers as "".
    std::optional<std::string> last_error() {
        auto st = must(shop.db.prepare("SELECT value FROM meta WHERE key='books_last_error'"));
        return must(st.maybe_text());
    }

    std::int64_t item_id = 0;

private:
    // Private, so only add_bill moves it and bill numbers stay in step with the order of its
    // calls.
    std::int64_t seq_ = 0;
};

}  // namespace zpos::test
