/*
 * Drives posting runs from a shop file into real company files and checks both sides: the result
 * and postings rows in the shop, the vouchers, ledgers and edit log in the company. BooksRunTest
 * covers single runs, refusals, cancellations, half-posted documents and the live hook. FloorTest
 * then checks that planning from the stored floors finds what planning over the whole history
 * finds, by taking a shop through several histories and comparing both plans after each step.
 * Expected ids are written as numbers, so the order in which a test adds documents matters.
 */
#include "books/books.h"

#include <gtest/gtest.h>

#include "base/record.h"
#include "books/books_fixture.h"
#include "books/planner.h"
#include "shop/shop_file.h"

namespace zpos {
namespace {

using test::BillSpec;
using test::kTarget;
using test::must;
using test::ok;

// Adds to the shop one customer, one supplier and one company file at `path`, and helpers that
// open a company anew for each question, so they see what a run has really written to the file.
class BooksRunTest : public test::BooksTest {
protected:
    BooksRunTest() {
        // The first customer, so his id is 1; second_process below writes that number straight
        // into its SQL.
        ravi = add_customer("Ravi Kumar", "C7");
        agro = add_supplier("Agro Supplies", "V1");
        path = make_company();
    }
    // Throws when the run as a whole fails. Tests that expect such a failure call books_post
    // themselves; refused vouchers do not throw and are found in `errors`.
    PostResult run(const std::string& company) { return must(books_post(shop, company)); }
    PostResult run() { return run(path); }
    std::int64_t pending(const std::string& company) { return must(count_books_pending(shop, company)); }

    std::int64_t book_int(const std::string& company, std::string_view sql) {
        auto book = open_company(company);
        return must(must(book.db.prepare(sql)).one_int64());
    }
    std::string book_text(const std::string& company, std::string_view sql) {
        auto book = open_company(company);
        return must(must(book.db.prepare(sql)).one_text());
    }
    std::string last_audit() {
        // A run's audit row has no entity id, shown here as "-", hence "post books - 3 documents,
        // ...".
        return text_of(
            "SELECT action||' '||entity||' '||COALESCE(entity_id,'-')||' '||detail FROM audit_log "
            "ORDER BY id DESC LIMIT 1");
    }
    // A company group named like the ledger a day close needs, so the ledger
    // cannot be made until the group is renamed.
    void block_day_close_ledger(const std::string& company) {
        auto book = open_company(company);
        ok(book.db.exec("INSERT INTO groups(name,parent_id,nature) VALUES('Cash Short / Excess',NULL,'expense')"));
    }
    void unblock_day_close_ledger(const std::string& company) {
        auto book = open_company(company);
        ok(book.db.exec("UPDATE groups SET name='Old Shortages' WHERE name='Cash Short / Excess'"));
    }

    std::int64_t ravi = 0;
    std::int64_t agro = 0;
    std::string path;
};

TEST_F(BooksRunTest, ARunPostsRecordsAndWritesItsAuditRow) {
    // The sales become bills 1 and 2. The run posts in date order and takes the receipt before the
    // day close of the same date, which gives vouchers 1, 2 and 3.
    const auto early = add_cash_sale("2024-03-31");  // before the company's first date
    const auto sale = add_cash_sale("2024-04-01");
    const auto receipt = add_receipt(ravi, "2024-04-02", 5000, "upi");
    const auto day = add_session("2024-04-02", "closed", 10000, 9500);

    // Counted after the documents are in, so that rows written by the setup do not blur the single
    // row of the run.
    const auto audits = audit_rows();
    auto r = run();
    EXPECT_EQ(r.posted, 3);
    EXPECT_EQ(r.vouchers, 3);
    EXPECT_EQ(r.skipped, 1);
    EXPECT_TRUE(r.errors.empty());
    EXPECT_TRUE(r.needs_check.empty());
    EXPECT_EQ(audit_rows(), audits + 1);
    EXPECT_EQ(last_audit(), "post books - 3 documents, 3 vouchers, 0 errors");
    // Listed by document kind, so voucher 3 of the day close stands before voucher 2 of the
    // receipt. The early bill has no row at all.
    EXPECT_EQ(postings(),
              (std::vector<PostingRow>{
                  {"bill", sale, kTarget, 1}, {"day_close", day, kTarget, 3}, {"receipt", receipt, kTarget, 2}}));
    EXPECT_EQ(int_of("SELECT COUNT(*) FROM postings WHERE at=''"), 0);

    // The company holds the vouchers with their ledgers, made as the user.
    EXPECT_EQ(book_int(path, "SELECT COUNT(*) FROM vouchers"), 3);
    EXPECT_EQ(book_text(path, "SELECT narration FROM vouchers WHERE id=2"), "POS receipt from customer");
    EXPECT_EQ(book_int(path, "SELECT bill_wise FROM ledgers WHERE name='Ravi Kumar [C7]'"), 1);
    // Three rows for the vouchers, and six for the ledgers made on the way.
    EXPECT_EQ(book_int(path, "SELECT COUNT(*) FROM edit_log WHERE user='POS Asha'"), 3 + 6);
    // Rows under other names date from the making of the company, and those are creations only.
    EXPECT_EQ(book_int(path, "SELECT COUNT(*) FROM edit_log WHERE user<>'POS Asha' AND action<>'create'"), 0);

    // Nothing is posted twice; the early bill stays out of the books.
    auto again = run();
    EXPECT_EQ(again.posted, 0);
    EXPECT_EQ(again.vouchers, 0);
    EXPECT_EQ(last_audit(), "post books - 0 documents, 0 vouchers, 0 errors");
    EXPECT_EQ(book_int(path, "SELECT COUNT(*) FROM vouchers"), 3);
    EXPECT_EQ(int_of(fmt::format("SELECT COUNT(*) FROM postings WHERE doc_id={} AND doc='bill'", early)), 0);
    // Once a run has passed it, the early bill is no longer reported: it is
    // below the floor, as a bill posted is.
    EXPECT_EQ(again.skipped, 0);
    EXPECT_EQ(pending(path), 0);

    // With nobody logged in the run still works and signs as "POS system".
    logout();
    add_cash_sale("2024-04-05");
    EXPECT_EQ(run().posted, 1);
    EXPECT_EQ(book_int(path, "SELECT COUNT(*) FROM edit_log WHERE user='POS system' AND entity='voucher'"), 1);
}

TEST_F(BooksRunTest, ARefusedDraftWaitsForTheNextRun) {
    block_day_close_ledger(path);
    add_cash_sale("2024-04-01");
    // Counted 11000 against 10000 expected is an excess of 1000. A difference needs the blocked
    // ledger, while the sale and the receipt do not.
    const auto day = add_session("2024-04-01", "closed", 10000, 11000);
    add_receipt(ravi, "2024-04-02", 5000);

    auto r = run();
    EXPECT_EQ(r.posted, 2);
    EXPECT_EQ(r.vouchers, 2);
    EXPECT_EQ(r.errors, (std::vector<std::string>{
                            "Journal POS day close, counter 1: cash excess 1000: could not create ledger 'Cash Short / "
                            "Excess' in Books: 'Cash Short / Excess' already exists"}));
    EXPECT_EQ(last_audit(), "post books - 2 documents, 2 vouchers, 1 errors");
    // The mark was deleted again, so the day close has no row, not one at -1, and stays among the
    // pending.
    EXPECT_EQ(int_of("SELECT COUNT(*) FROM postings WHERE doc='day_close'"), 0);
    EXPECT_EQ(pending(path), 1);
    // The refusal comes back on each run until its cause is gone; it is not dropped after the
    // first report.
    EXPECT_EQ(run().errors.size(), 1u);

    unblock_day_close_ledger(path);
    auto mended = run();
    EXPECT_EQ(mended.posted, 1);
    EXPECT_TRUE(mended.errors.empty());
    EXPECT_EQ(postings().size(), 3u);
    // The first run used ids 1 and 2. The refused attempts took none, so the day close becomes
    // voucher 3.
    EXPECT_EQ(int_of(fmt::format("SELECT voucher_id FROM postings WHERE doc='day_close' AND doc_id={}", day)), 3);
    EXPECT_EQ(pending(path), 0);
}

TEST_F(BooksRunTest, EachCompanyHasItsOwnPostings) {
    add_cash_sale("2024-04-01");
    add_receipt(ravi, "2024-04-02", 5000);
    EXPECT_EQ(run().posted, 2);
    const auto other = make_company("other.tqk", "tqk-other");
    // Both documents are already posted, but for the other target; postings and floors are kept
    // for each company apart.
    EXPECT_EQ(pending(other), 2);
    EXPECT_EQ(run(other).posted, 2);
    EXPECT_EQ(int_of("SELECT COUNT(*) FROM postings WHERE target='tqk-other'"), 2);
    EXPECT_EQ(pending(path), 0);
    EXPECT_EQ(pending(other), 0);
}

TEST_F(BooksRunTest, CancellingAPostedBill) {
    const auto sale = add_bill(BillSpec{.date = "2024-04-01",
                                        .customer_id = ravi,
                                        .lines = {{1800, 10000, 900, 900, 0, 0}},
                                        .payments = {{"cash", 11800}}});
    // Belongs to no customer and is the second bill, which is why the error below names S1/2.
    const auto lost = add_cash_sale("2024-04-01");
    ASSERT_EQ(run().posted, 2);
    cancel(sale);
    cancel(lost);
    // The second bill's voucher is no longer in the company.
    set_posting("bill", lost, 99);
    // Both cancellations are planned, as the plan goes by the shop's own rows and does not ask the
    // company whether voucher 99 is there.
    EXPECT_EQ(pending(path), 2);

    auto r = run();
    EXPECT_EQ(r.posted, 1);
    EXPECT_EQ(r.vouchers, 1);
    EXPECT_EQ(r.errors, (std::vector<std::string>{"Cancel voucher 99 (bill S1/2): not found: voucher 99"}));
    EXPECT_EQ(book_int(path, "SELECT cancelled FROM vouchers WHERE id=1"), 1);
    // The cancellation has its own row beside the bill's: same bill id, kind "cancel_bill", and
    // the id of the voucher cancelled.
    EXPECT_EQ(int_of(fmt::format("SELECT voucher_id FROM postings WHERE doc='cancel_bill' AND doc_id={}", sale)), 1);
    // The refused cancellation left no row, so a later run tries it again.
    EXPECT_EQ(int_of(fmt::format("SELECT COUNT(*) FROM postings WHERE doc='cancel_bill' AND doc_id={}", lost)), 0);
    EXPECT_EQ(book_int(path, "SELECT COUNT(*) FROM edit_log WHERE action='cancel' AND user='POS Asha'"), 1);
}

TEST_F(BooksRunTest, ADocumentLeftInProgressIsReportedAndNeverPosted) {
    const auto sale = add_cash_sale("2024-04-01");
    const auto receipt = add_receipt(ravi, "2024-04-02", 5000);
    add_cash_sale("2024-04-03");
    // Overlays the state of a run cut short after the mark. Of the three documents only the last
    // sale can be planned.
    set_posting("bill", sale, -1);
    set_posting("receipt", receipt, -1);
    EXPECT_EQ(pending(path), 1);
    auto r = run();
    EXPECT_EQ(r.posted, 1);
    EXPECT_EQ(r.needs_check, (std::vector<std::string>{"bill 1", "receipt 1"}));
    // A second run reports the same two: nothing but a change to their rows takes them off the
    // list.
    EXPECT_EQ(run().needs_check, (std::vector<std::string>{"bill 1", "receipt 1"}));
    EXPECT_EQ(int_of("SELECT voucher_id FROM postings WHERE doc='receipt'"), -1);
}

TEST_F(BooksRunTest, ARunThatCannotStartWritesNothing) {
    add_cash_sale("2024-04-01");
    const auto audits = audit_rows();
    {
        auto r = books_post(shop, dir.file("missing.tqk").string());
        ASSERT_FALSE(r);
        EXPECT_EQ(r.error().text(), "could not open the ZAVRELO Books company file: not found: company file");
    }
    {
        // A shop file is no company file.
        auto r = books_post(shop, dir.file("shop.zpos").string());
        ASSERT_FALSE(r);
        EXPECT_EQ(r.error().text(),
                  "could not open the ZAVRELO Books company file: this file is not a ZAVRELO Books company file");
    }
    // On credit there must be someone who owes, so this bill makes the plan itself fail.
    add_bill(BillSpec{.number = "S1/77",
                      .date = "2024-04-02",
                      .lines = {{1800, 10000, 900, 900, 0, 0}},
                      .payments = {{"credit", 11800}}});
    {
        auto r = books_post(shop, path);
        ASSERT_FALSE(r);
        EXPECT_EQ(r.error().text(), "S1/77: credit bill without a customer");
        EXPECT_EQ(count_books_pending(shop, path).error().text(), "S1/77: credit bill without a customer");
    }
    // The cash sale of 1 April could have been posted but was not: the plan is complete before the
    // first mark is written, so one bad bill holds back the entire run.
    EXPECT_EQ(audit_rows(), audits);
    EXPECT_TRUE(postings().empty());
    EXPECT_EQ(book_int(path, "SELECT COUNT(*) FROM vouchers"), 0);
    EXPECT_EQ(count_books_pending(shop, dir.file("missing.tqk").string()).error().text(),
              "could not open the ZAVRELO Books company file: not found: company file");
}

TEST_F(BooksRunTest, AShopDatabaseErrorStopsTheRunKeepingWhatWasRecorded) {
    add_cash_sale("2024-04-01");
    add_receipt(ravi, "2024-04-02", 5000);
    add_cash_sale("2024-04-03");
    // Refuses the mark, which comes before any change to the company, so the receipt gets no
    // voucher. The bill ahead of it is done by then and the sale after it is not reached.
    exec(
        "CREATE TRIGGER refuse_receipt BEFORE INSERT ON postings WHEN NEW.doc='receipt' "
        "BEGIN SELECT RAISE(ABORT,'postings refused'); END");
    const auto audits = audit_rows();
    auto r = books_post(shop, path);
    ASSERT_FALSE(r);
    EXPECT_EQ(r.error().text(), "database error: postings refused");
    EXPECT_EQ(postings(), (std::vector<PostingRow>{{"bill", 1, kTarget, 1}}));
    EXPECT_EQ(audit_rows(), audits);
    // The run gave up inside the loop, before the transaction for floors and audit row was begun.
    EXPECT_FALSE(shop.db.in_transaction());
}

TEST_F(BooksRunTest, TheHookPostsOnlyWhenTheLinkIsLiveWithAPath) {
    const struct {
        const char* mode;
        bool with_path;
        bool posts;
    } cases[] = {
        {"off", true, false},   {"manual", true, false},
        {"live", false, false}, {"Live", true, false},  // compared exactly
        {"live", true, true},
    };
    // The cases share one shop and each adds a sale. The first four leave theirs unposted, so the
    // last one, live with a path, posts all five.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.mode);
        // A value no run would write, so the check can tell a hook that did nothing from one that
        // stored "".
        exec("INSERT OR REPLACE INTO meta(key,value) VALUES('books_last_error','earlier')");
        set_books(c.mode, c.with_path ? path : "");
        add_cash_sale("2024-04-01");
        const auto audits = audit_rows();
        live_post_hook(shop);
        EXPECT_EQ(last_error(), c.posts ? "" : "earlier");
        EXPECT_EQ(audit_rows(), audits + (c.posts ? 1 : 0));
        EXPECT_EQ(int_of("SELECT COUNT(*) FROM postings"), c.posts ? 5 : 0);
    }
}

TEST_F(BooksRunTest, TheHookKeepsEachOutcome) {
    EXPECT_EQ(must(load_books_last_error(shop)), "");
    // The path is set but leads nowhere: the run fails as a whole, and its own error text is kept,
    // not a list of lines.
    set_books("live", dir.file("missing.tqk").string());
    add_cash_sale("2024-04-01");
    live_post_hook(shop);
    EXPECT_EQ(must(load_books_last_error(shop)),
              "could not open the ZAVRELO Books company file: not found: company file");

    set_books("live", path);
    block_day_close_ledger(path);
    // Short by 100 at counter 1 and by 50 at counter 2. Both need the blocked ledger and give one
    // error line each, joined by "; " in the stored text.
    add_session("2024-04-01", "closed", 100, 0);
    add_session("2024-04-01", "closed", 100, 50, "2");
    live_post_hook(shop);
    EXPECT_EQ(must(load_books_last_error(shop)),
              "Journal POS day close, counter 1: cash short 100: could not create ledger 'Cash Short / Excess' in "
              "Books: 'Cash Short / Excess' already exists; Journal POS day close, counter 2: cash short 50: could "
              "not create ledger 'Cash Short / Excess' in Books: 'Cash Short / Excess' already exists");
    unblock_day_close_ledger(path);
    live_post_hook(shop);
    EXPECT_EQ(must(load_books_last_error(shop)), "");
    // Four outcomes have been stored by now, each over the one before.
    EXPECT_EQ(int_of("SELECT COUNT(*) FROM meta WHERE key='books_last_error'"), 1);

    // Settings that cannot be read at all (not merely unreadable JSON).
    exec("UPDATE meta SET value=X'00' WHERE key='settings'");
    // The expected text is taken from load_settings itself; what matters is that the hook passes
    // it on unchanged, although it cannot know whether the link is live.
    auto failure = load_settings(shop);
    ASSERT_FALSE(failure);
    live_post_hook(shop);
    EXPECT_EQ(must(load_books_last_error(shop)), failure.error().text());
}

TEST_F(BooksRunTest, TheHookDropsAnOutcomeItCannotStore) {
    set_books("live", path);
    add_cash_sale("2024-04-01");
    // Hits only the outcome row, so the posting run goes through and the storing after it fails.
    exec(
        "CREATE TRIGGER refuse_outcome BEFORE INSERT ON meta WHEN NEW.key='books_last_error' "
        "BEGIN SELECT RAISE(ABORT,'meta refused'); END");
    live_post_hook(shop);  // nothing to answer, nothing thrown
    // No outcome row, yet the posting below stands: the two are not tied together.
    EXPECT_FALSE(last_error().has_value());
    EXPECT_EQ(int_of("SELECT COUNT(*) FROM postings"), 1);
    EXPECT_FALSE(shop.db.in_transaction());
}

TEST_F(BooksRunTest, PendingCountsDocumentsOfDraftsAndCancellationsAsOne) {
    // "daily" gathers the day's cash sales in one voucher. The mode does not matter here, since
    // only the hook looks at it.
    set_books("manual", path, "daily");
    add_cash_sale("2024-04-01");
    add_cash_sale("2024-04-01");
    const auto own = add_bill(BillSpec{.date = "2024-04-01",
                                       .customer_id = ravi,
                                       .lines = {{1800, 10000, 900, 900, 0, 0}},
                                       .payments = {{"cash", 11800}}});
    // All its figures are 0, so it yields no draft and is not counted.
    add_bill(BillSpec{.date = "2024-04-01", .lines = {{0, 0, 0, 0, 0, 0}}});
    add_cash_sale("2024-04-02");
    add_session("2024-04-02", "open");
    // The day of 1 April and the bill with a customer; the day of 2 April
    // waits for its counter, and a bill of nothing has nothing to post.
    EXPECT_EQ(pending(path), 3);
    run();
    cancel(own);
    // Only the cancellation is left; the day of 2 April is still held by its open counter.
    EXPECT_EQ(pending(path), 1);
}

TEST(PostResult, ReplyForm) {
    const PostResult r{
        .posted = 3, .vouchers = 2, .skipped = 1, .errors = {"Sales A12: no such group"}, .needs_check = {"bill 7"}};
    EXPECT_EQ(rec::to_reply(r),
              rec::Json::parse(R"({"errors":["Sales A12: no such group"],"needs_check":["bill 7"],"posted":3,)"
                               R"("skipped":1,"vouchers":2})"));
    // Compared as text, so the order of the fields in Describe counts here, and empty lists must
    // be written as [] and not left out.
    EXPECT_EQ(rec::to_stored_text(PostResult{}),
              R"({"posted":0,"vouchers":0,"skipped":0,"errors":[],"needs_check":[]})");
}

// ---- the floors ----

class FloorTest : public BooksRunTest {
protected:
    // The plan a run would make from the floors equals the plan over the
    // whole history, for the company at `company`.
    void expect_same_plan(const std::string& company, std::string_view step) {
        SCOPED_TRACE(step);
        auto book = open_company(company);
        // Target and first date come from the file, as in a run, so the check works for whichever
        // company is passed.
        const auto target = must(tq::company_meta(book, "guid_prefix"));
        const auto books_from = must(tq::company_meta(book, "books_from"));
        auto floored = must(plan_pending(shop, target, books_from));
        // Uses no floors and a date range wider than any document, so it shows what a floor that
        // moved too far would hide.
        auto whole = must(build_book_vouchers(shop, target, "0000-00-00", "9999-12-31"));
        EXPECT_EQ(floored.plan.drafts, whole.drafts);
        EXPECT_EQ(floored.plan.needs_check, whole.needs_check);
    }

public:
    // The histories are public because their addresses are taken outside the class for the
    // parameter list; the helpers can stay protected.
    void refused_document() {
        block_day_close_ledger(path);
        add_cash_sale("2024-04-01");
        add_session("2024-04-01", "closed", 100, 0);
        add_receipt(ravi, "2024-04-01", 100);
        // Posts the sale and the receipt and is refused the day close, so that one floor has to
        // wait while the others move on.
        run();
        expect_same_plan(path, "refused");
        add_session("2024-04-02", "closed", 100, 200, "2");
        add_cash_sale("2024-04-02");
        run();
        expect_same_plan(path, "refused twice");
        unblock_day_close_ledger(path);
        expect_same_plan(path, "mended");
        // Both day closes go through at once, the one refused twice and the one refused once.
        EXPECT_EQ(run().posted, 2);
        expect_same_plan(path, "posted");
    }
    void day_held_back() {
        set_books("manual", path, "daily");
        // An open counter holds back the day's cash sales under "daily", but not the receipt,
        // which the first run posts.
        const auto day = add_session("2024-04-01", "open");
        add_cash_sale("2024-04-01");
        add_receipt(ravi, "2024-04-01", 100);
        add_cash_sale("2024-04-01");
        run();
        expect_same_plan(path, "held");
        exec(fmt::format("UPDATE sessions SET status='closed',expected_cash=0,counted_cash=5 WHERE id={}", day));
        expect_same_plan(path, "closed");
        // The two sales held back and the day close itself, which has an excess of 5 to post.
        EXPECT_EQ(run().posted, 3);
        expect_same_plan(path, "posted");
    }
    void old_bill_cancelled() {
        set_books("manual", path, "daily");
        const auto old = add_cash_sale("2024-04-01");
        add_cash_sale("2024-04-01");
        const auto alone = add_bill(BillSpec{.date = "2024-04-01",
                                             .customer_id = ravi,
                                             .lines = {{1800, 100, 9, 9, 0, 0}},
                                             .payments = {{"cash", 118}}});
        run();
        // Later sales take the bill floor well past the two bills about to be cancelled, so the
        // cancellations must be found without it.
        for (int i = 0; i < 3; ++i) add_cash_sale("2024-04-05");
        run();
        cancel(old);
        cancel(alone);
        expect_same_plan(path, "cancelled");
        // One for each cancellation, although the first bill was posted together with another in
        // the day's voucher and the second had its own.
        EXPECT_EQ(run().vouchers, 2);
        expect_same_plan(path, "reversed");
    }
    void second_process() {
        add_cash_sale("2024-04-01");
        run();
        // A second connection to the same shop file stands in for another process writing to it.
        auto second = must(open_shop_file(dir.file("shop.zpos").string()));
        const std::string receipt =
            "INSERT INTO customer_txns(customer_id,date,kind,amount,mode) VALUES(1,'2024-04-02','receipt',-700,'cash')";
        ok(second.db.exec(receipt));
        expect_same_plan(path, "written elsewhere");
        EXPECT_EQ(run().posted, 1);
        // One written while a run is under way, after its plan.
        auto pending = must(plan_pending(shop, kTarget, test::kBooksFrom));
        EXPECT_TRUE(pending.plan.drafts.empty());
        // This receipt is in the table but not in `pending`. Floors moved up to whatever the table
        // now holds would pass it unposted; they may go only as far as the plan has seen.
        ok(second.db.exec(receipt));
        ok(advance_floors(shop, kTarget, test::kBooksFrom, pending, {}));
        expect_same_plan(path, "written during a run");
        EXPECT_EQ(run().posted, 1);
    }
    void changed_books_path() {
        add_cash_sale("2024-04-01");
        add_receipt(ravi, "2024-04-01", 100);
        run();
        const auto other = make_company("other.tqk", "tqk-other");
        // The new company has no floors, so its plan starts from the beginning even though the
        // first company's have moved.
        expect_same_plan(other, "a new company");
        add_cash_sale("2024-04-02");
        run(other);
        add_receipt(ravi, "2024-04-03", 100);
        expect_same_plan(path, "back to the first");
        expect_same_plan(other, "the second");
        // The sale of 2 April, which went only to the other company so far, and the receipt of 3
        // April.
        EXPECT_EQ(run().posted, 2);
        expect_same_plan(path, "first posted");
    }
    void cancellation_refused() {
        const auto a = add_cash_sale("2024-04-01");
        const auto b = add_cash_sale("2024-04-01");
        run();
        // Makes the company refuse the cancellation, while the bill's real voucher 1 stays in it.
        set_posting("bill", a, 99);  // a voucher the company does not have
        cancel(a);
        EXPECT_EQ(run().errors.size(), 1u);
        // The floor stops at the audit row of the refused cancellation, so that row is read again
        // next time.
        EXPECT_EQ(floor_of("cancel_bill"), fmt::format("{}|2024-04-01", audit_id_of_cancel(a)));
        expect_same_plan(path, "refused");
        add_cash_sale("2024-04-02");
        cancel(b);
        // The new sale and the cancellation of `b`; that of `a` is refused once more without
        // holding up those after it.
        EXPECT_EQ(run().vouchers, 2);
        expect_same_plan(path, "refused again");
        set_posting("bill", a, 1);
        expect_same_plan(path, "mended");
        EXPECT_EQ(run().vouchers, 1);
        expect_same_plan(path, "cancelled");
        // The floors move before the run writes its own audit row, so the floor is the id that row
        // then gets, which equals the number of rows.
        EXPECT_EQ(floor_of("cancel_bill"), fmt::format("{}|2024-04-01", audit_rows()));
    }
    std::int64_t audit_id_of_cancel(std::int64_t bill_id) {
        return int_of(
            fmt::format("SELECT id FROM audit_log WHERE action='cancel' AND entity='bill' AND entity_id={}", bill_id));
    }
    // A run cut off between marking a document and recording it.
    void left_in_progress() {
        add_cash_sale("2024-04-01");
        run();
        const auto a = add_cash_sale("2024-04-02");
        const auto receipt = add_receipt(ravi, "2024-04-02", 100);
        // These rows are written by hand while later documents follow, so the floors have to stay
        // behind an open mark and not jump to the newest id.
        set_posting("bill", a, -1);
        set_posting("receipt", receipt, -1);
        expect_same_plan(path, "left at -1");
        add_cash_sale("2024-04-03");
        add_receipt(ravi, "2024-04-03", 100);
        EXPECT_EQ(run().posted, 2);
        expect_same_plan(path, "still at -1");
        // The two ways a person can settle a mark: give the bill a voucher id, or delete the
        // receipt's row so that it counts as unposted. Only the receipt is posted afterwards.
        set_posting("bill", a, 1);
        exec("DELETE FROM postings WHERE doc='receipt' AND voucher_id=-1");
        expect_same_plan(path, "mended");
        EXPECT_EQ(run().posted, 1);
        expect_same_plan(path, "posted");
    }

protected:
    std::string floor_of(std::string_view doc, std::string_view target = kTarget) {
        auto st = must(shop.db.prepare("SELECT value FROM meta WHERE key=?1"));
        // One meta row for each kind of document and company, its value "{first id still to look
        // at}|{first date it was made with}"; "none" stands for no row yet.
        st.bind(1, fmt::format("books_floor:{}:{}", doc, target));
        return must(st.maybe_text()).value_or("none");
    }
};

// One parameter of the suite: a name for the report and the member function that plays the steps.
struct History {
    const char* name;
    void (FloorTest::*steps)();
};

void PrintTo(const History& h, std::ostream* os) { *os << h.name; }

// Takes the fixture from FloorTest and only the parameter from googletest. Each history runs as a
// test of its own with a new shop and company.
class FloorHistoryTest : public FloorTest, public ::testing::WithParamInterface<History> {};

// After each step of each history, the plan from the floors is the plan of
// the whole history.
TEST_P(FloorHistoryTest, TheFloorsPlanWhatTheWholeHistoryPlans) { (this->*GetParam().steps)(); }

// The names become part of the test names, where googletest allows only letters, digits and
// underscores and wants no two alike.
INSTANTIATE_TEST_SUITE_P(Histories, FloorHistoryTest,
                         ::testing::Values(History{"ARefusedDocument", &FloorTest::refused_document},
                                           History{"ADayHeldBack", &FloorTest::day_held_back},
                                           History{"AnOldBillCancelledAfterPosting", &FloorTest::old_bill_cancelled},
                                           History{"ACancellationRefused", &FloorTest::cancellation_refused},
                                           History{"DocumentsOfASecondProcess", &FloorTest::second_process},
                                           History{"AChangedBooksPath", &FloorTest::changed_books_path},
                                           History{"APostingLeftInProgress", &FloorTest::left_in_progress}),
                         [](const ::testing::TestParamInfo<History>& param) { return std::string(param.param.name); });

TEST_F(FloorTest, ARunMovesTheFloorsAndTrustsThemWhileTheFirstDateHolds) {
    EXPECT_EQ(floor_of("bill"), "none");
    const auto early = add_cash_sale("2024-03-01");
    const auto sale = add_cash_sale("2024-04-01");
    add_session("2024-04-02", "open");
    add_cash_sale("2024-04-02");
    run();
    // Bills 1 to 3 are done with, the first as too early and the others as posted, so the next to
    // look at is 4.
    EXPECT_EQ(floor_of("bill"), "4|2024-04-01");
    // With no receipts at all the floor stands at 1, the first id there can be.
    EXPECT_EQ(floor_of("receipt"), "1|2024-04-01");
    EXPECT_EQ(floor_of("day_close"), "1|2024-04-01");  // the open day may yet close short

    // Below its floor a document is not looked at again.
    exec(fmt::format("DELETE FROM postings WHERE doc='bill' AND doc_id={}", sale));
    // The bill is unposted again but lies below floor 4, so the plan misses it. Code that deletes
    // a postings row of an old document must therefore reckon with the floor.
    EXPECT_EQ(must(plan_pending(shop, kTarget, test::kBooksFrom)).plan.drafts.size(), 0u);
    // Without floors both come up: the early bill, which has no row of its own, and the sale whose
    // row was just deleted.
    EXPECT_EQ(must(build_book_vouchers(shop, std::string(kTarget), "0000-00-00", "9999-12-31")).drafts.size(), 2u);
    // A floor made with another first date is not trusted.
    auto pending = must(plan_pending(shop, kTarget, "2024-02-01"));
    // With the first date moved back to February the early bill is no longer too early. Trusting
    // the old floor would have left it out for good.
    EXPECT_EQ(pending.plan.drafts.size(), 2u);
    EXPECT_EQ(pending.plan.drafts[0].docs[0].doc_id, early);
    // Nor is one that cannot be read.
    exec("UPDATE meta SET value='x4|2024-04-01' WHERE key='books_floor:bill:tqk-test'");
    // An unreadable floor counts as none and the planner reads from the start: slower, but no
    // document is lost.
    EXPECT_EQ(must(plan_pending(shop, kTarget, test::kBooksFrom)).plan.drafts.size(), 2u);
}

}  // namespace
}  // namespace zpos
