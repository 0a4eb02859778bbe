/*
 * Posts and cancels vouchers against an in-memory company and checks the results by reading the
 * tables back with SQL, so a mistake in the tested code's own readers cannot hide one in its
 * writes. The fixture builds a fresh company with extra groups and ledgers for each of its tests,
 * and the tests then compare exact ids, numbers, GUIDs and error texts. Those values depend on the
 * order in which the fixture adds ledgers and a test posts vouchers. Failures are provoked with
 * bad input, damaged rows or SQLite triggers, after which row counts and number counters show
 * whether the transaction was undone. The summary text is tested without a company.
 */
#include "tq/voucher.h"

#include <sqlite3.h>

#include <cstdint>
#include <limits>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "tq/company_fixture.h"

namespace tq {
namespace {

using test::add_group;
using test::add_ledger;
using test::int_of;
using test::must;
using test::text_of;

// In paise. Adding 1 to a running sum of kMax overflows, while -kMax - 1 still fits, as the lowest
// value of the type; the cases below use both edges.
constexpr std::int64_t kMax = std::numeric_limits<std::int64_t>::max();

// A company with ledgers of every kind a voucher meets: sales, expenses, a
// debtor, a bank account two user groups below "Bank Accounts", one under
// "Bank OD A/c", and ledgers at the foot of a 64-group chain, a 65-group
// chain and a loop.
class Posting : public testing::Test {
protected:
    void SetUp() override {
        // Sales and Rent must stay the first two ledgers added: the test that reads the entries
        // table expects them as ids 3 and 4, after Cash, which the company already has as id 2.
        add_ledger(book, "Sales", "Sales Accounts");
        add_ledger(book, "Rent", "Indirect Expenses");
        add_ledger(book, "Power", "Indirect Expenses");
        add_ledger(book, "Rao Traders", "Sundry Debtors");
        add_group(book, "Branch Banks", "Bank Accounts");
        add_group(book, "City Banks", "Branch Banks");
        // The walk for this ledger goes City Banks, Branch Banks, Bank Accounts, so it is a bank
        // ledger only if the search climbs past the ledger's own group.
        add_ledger(book, "HDFC Current", "City Banks");
        add_group(book, "Overdrafts", "Bank OD A/c", "liability");
        add_ledger(book, "SBI OD", "Overdrafts");
        // Only the exact recorded names make a group a bank group.
        add_group(book, "bank accounts 2", "Current Assets");
        add_ledger(book, "Petty Box", "bank accounts 2");
        add_group(book, "Deep 1", "");
        // Each group hangs under the one before. From Deep 64 the walk reads 64 groups and runs
        // out of parents just as depth reaches 64, which is accepted. From Deep 65 the parent Deep
        // 1 is still waiting at depth 64, so the walk reports a loop.
        for (int k = 2; k <= 65; ++k) add_group(book, "Deep " + std::to_string(k), "Deep " + std::to_string(k - 1));
        add_ledger(book, "Deep 64 Ledger", "Deep 64");
        add_ledger(book, "Deep 65 Ledger", "Deep 65");
        // Loop A starts without a parent because Loop B does not exist yet. The UPDATE below
        // closes the ring once both rows are there, and the walk then alternates between them
        // until it hits the depth limit.
        add_group(book, "Loop A", "");
        add_group(book, "Loop B", "Loop A");
        must(book.db.exec(
            "UPDATE groups SET parent_id=(SELECT id FROM groups WHERE name='Loop B') WHERE name='Loop A'"));
        add_ledger(book, "Looped", "Loop A");
    }

    // Leaves number, narration and party empty, so the voucher takes its type's next number unless
    // a test sets one. The default date lies after 2024-04-01, the day the books begin, so the
    // date check passes.
    static NewVoucher voucher(std::string type, std::vector<Entry> entries, std::string date = "2024-04-10") {
        NewVoucher v;
        v.type_name = std::move(type);
        v.date = std::move(date);
        v.entries = std::move(entries);
        return v;
    }

    std::int64_t count(std::string_view table) { return int_of(book, "SELECT COUNT(*) FROM " + std::string(table)); }
    std::int64_t next_no(std::string_view type) {
        return int_of(book, "SELECT next_no FROM voucher_types WHERE name='" + std::string(type) + "'");
    }

    // GoogleTest builds a new fixture object for each test, so voucher ids and number counters
    // start afresh and no test sees another's rows.
    BookHandle book = test::memory_company();
};

// Pins the order of the checks as well as their texts, since callers see only the first failure.
TEST_F(Posting, ChecksInTheirOrderAndWritesNothingWhenOneFails) {
    // Within one entry the order is zero amount, ledger lookup, Profit & Loss, group walk, Contra
    // rule, running sum. So Contra with 100 and then kMax on Rent names Rent and never reaches the
    // overflow, while the Journal with kMax and then 1 overflows before Nowhere is looked up. A
    // sum of -kMax and -1 still fits and is reported as a difference, without its minus sign. The
    // zero-amount text quotes the name as typed, because that check comes before the lookup.
    const struct {
        NewVoucher in;
        const char* error;
    } cases[] = {
        // Each voucher breaks a later rule too; the earlier one answers.
        {voucher(" Salez ", {{"Nowhere", 1}}, "bad"), "not found: voucher type 'Salez'"},
        {voucher("sales", {{"Nowhere", 1}}, "2024-4-10"), "'2024-4-10' is not a date (use YYYY-MM-DD)"},
        {voucher("Sales", {{"Nowhere", 1}}, "2024-02-30"), "'2024-02-30' is not a valid date"},
        {voucher("Sales", {{"Nowhere", 0}}, "2024-03-31"), "date 2024-03-31 is before the books begin (2024-04-01)"},
        {voucher("Sales", {{"Nowhere", 0}}), "a voucher needs at least two ledger entries"},
        {voucher("Sales", {}), "a voucher needs at least two ledger entries"},
        {voucher("Sales", {{"Cash", 100}, {" Nowhere ", 0}, {"Sales", -100}}), "the amount for ' Nowhere ' is zero"},
        {voucher("Sales", {{"Cash", 100}, {" nowhere\t", -100}}), "not found: ledger 'nowhere'"},
        {voucher("Sales", {{"Cash", 100}, {"profit & LOSS a/c", 5}}), "Profit & Loss A/c cannot be used in vouchers"},
        {voucher("Contra", {{"Cash", 100}, {"Deep 65 Ledger", 5}}), "group tree has a loop"},
        {voucher("Contra", {{"Cash", 100}, {"Looped", 5}}), "group tree has a loop"},
        {voucher("Contra", {{"Cash", 100}, {" rent", kMax}, {"Nowhere", 1}}),
         "a Contra voucher can only use cash and bank ledgers; 'Rent' is not one"},
        {voucher("Contra", {{"Cash", 100}, {"Petty Box", -100}}),
         "a Contra voucher can only use cash and bank ledgers; 'Petty Box' is not one"},
        {voucher("Journal", {{"Rent", kMax}, {"Power", 1}, {"Nowhere", 1}}), "amounts are too large"},
        {voucher("Sales", {{"Cash", 10000}, {"Sales", -9999}}), "debits and credits differ by 0.01 (Sales voucher)"},
        {voucher("journal", {{"Rent", -kMax}, {"Power", -1}}),
         "debits and credits differ by 92233720368547758.08 (Journal voucher)"},
        {voucher("payment", {{"Rent", 500}, {"Power", -500}}), "a Payment voucher needs a cash or bank ledger"},
        {voucher("RECEIPT", {{"Rao Traders", -500}, {"Sales", 500}}), "a Receipt voucher needs a cash or bank ledger"},
    };
    for (const auto& c : cases) {
        auto posted = post_voucher(book, c.in);
        // Stops the test if the voucher was accepted, because there would be no error to read on
        // the next line.
        ASSERT_FALSE(posted) << c.error;
        EXPECT_EQ(posted.error().text(), c.error);
    }
    // The party is looked up after the entries balance, so this voucher has to be valid in every
    // other respect to reach that check.
    NewVoucher with_party = voucher("Sales", {{"Cash", 100}, {"Sales", -100}});
    with_party.party = "  Nobody ";
    auto posted = post_voucher(book, with_party);
    ASSERT_FALSE(posted);
    EXPECT_EQ(posted.error().text(), "not found: ledger 'Nobody'");

    EXPECT_EQ(count("vouchers") + count("entries"), 0);
    // The one row was there before any posting; the first voucher's log row gets id 2.
    EXPECT_EQ(count("edit_log"), 1);
    // 8 is the sum the counters start from, so no refused voucher used up a number.
    EXPECT_EQ(int_of(book, "SELECT SUM(next_no) FROM voucher_types"), 8);
    // An early return must end the transaction too, or the next posting on this handle would begin
    // inside an open one.
    EXPECT_FALSE(book.db.in_transaction());
}

TEST_F(Posting, AcceptsWhatTheRulesAllow) {
    // Each case sits on the allowed side of a rule. The first day passes because only dates before
    // it are refused, and the largest amounts pass because the running sum goes to kMax and then
    // back to 0 without overflowing.
    const struct {
        const char* what;
        NewVoucher in;
    } cases[] = {
        {"a journal between ordinary ledgers", voucher("Journal", {{"Rent", 10000}, {"Power", -10000}})},
        {"a payment from cash", voucher("Payment", {{"Rent", 10000}, {"cash", -10000}})},
        {"a receipt into a bank two groups below Bank Accounts",
         voucher("Receipt", {{"HDFC Current", 500}, {"Rao Traders", -500}})},
        {"a receipt into an overdraft", voucher("Receipt", {{"SBI OD", 500}, {"Rao Traders", -500}})},
        {"a contra between cash and bank", voucher("Contra", {{"HDFC Current", 700}, {"Cash", -700}})},
        {"a ledger at the foot of 64 groups", voucher("Journal", {{"Deep 64 Ledger", 1}, {"Rent", -1}})},
        {"the first day of the books", voucher("Sales", {{"Cash", 11800}, {"Sales", -11800}}, "2024-04-01")},
        {"the largest amounts", voucher("Journal", {{"Rent", kMax}, {"Power", -kMax}})},
    };
    for (const auto& c : cases) {
        auto posted = post_voucher(book, c.in);
        // The streamed message is evaluated only when the expectation fails, so error() is not
        // read from an accepted voucher.
        EXPECT_TRUE(posted) << c.what << ": " << posted.error().text();
    }
    EXPECT_EQ(count("vouchers"), 8);
    EXPECT_EQ(count("edit_log"), 1 + 8);
}

TEST_F(Posting, WritesTheVoucherItsEntriesAndItsLogRow) {
    NewVoucher in = voucher(" sales ", {{" cash ", 11800}, {"SALES", -10000}, {"Rent", -1800}});
    in.narration = "  counter sale \n";
    in.party = " rao traders ";
    // The log row takes the user from the handle at the moment of posting, so the name has to be
    // set first.
    book.user = "POS Asha";
    const std::int64_t id = must(post_voucher(book, in));
    EXPECT_EQ(id, 1);
    // The party is stored as typed apart from trimming: "rao traders" stays in lower case although
    // the ledger is recorded as "Rao Traders".
    EXPECT_EQ(text_of(book,
                      "SELECT type_id||'|'||number||'|'||date||'|'||narration||'|'||party||'|'||cancelled||'|'||"
                      "guid FROM vouchers"),
              "5|1|2024-04-10|counter sale|rao traders|0|tqk-test-00000001");
    // Line numbers count from 0 in the order the entries were given.
    EXPECT_EQ(text_of(book,
                      "SELECT group_concat(ledger_id||':'||amount||':'||line_no, ' ') FROM "
                      "(SELECT * FROM entries WHERE voucher_id=1 ORDER BY id)"),
              "2:11800:0 3:-10000:1 4:-1800:2");
    // The log names what the file records, not what was typed.
    EXPECT_EQ(text_of(book,
                      "SELECT user||'|'||action||'|'||entity||'|'||entity_id||'|'||before||'|'||after "
                      "FROM edit_log WHERE id=2"),
              "POS Asha|create|voucher|1||Sales #1 2024-04-10 | Cash Dr 118.00; Sales Cr 100.00; Rent Cr 18.00 | "
              "counter sale");
    Voucher v = must(load_voucher(book, id));
    EXPECT_EQ(v.entries, (std::vector<Entry>{{"Cash", 11800}, {"Sales", -10000}, {"Rent", -1800}}));
    EXPECT_EQ(v.base, VoucherBase::Sales);
}

TEST_F(Posting, NumbersEachTypeOnItsOwnAndGivesGuidsFromTheNextId) {
    const auto journal = voucher("Journal", {{"Rent", 10000}, {"Power", -10000}});
    EXPECT_EQ(must(post_voucher(book, journal)), 1);
    EXPECT_EQ(must(post_voucher(book, journal)), 2);
    NewVoucher numbered = journal;
    numbered.number = "  A-7 ";
    // A number given by the caller is trimmed and leaves the counter alone, so the next automatic
    // Journal number is 3. The GUID follows the id instead and moves on to 3 here.
    EXPECT_EQ(must(post_voucher(book, numbered)), 3);
    EXPECT_EQ(must(post_voucher(book, voucher("Sales", {{"Cash", 1}, {"Sales", -1}}))), 4);
    EXPECT_EQ(must(post_voucher(book, journal)), 5);
    EXPECT_EQ(text_of(book, "SELECT group_concat(number||'/'||guid, ' ') FROM (SELECT * FROM vouchers ORDER BY id)"),
              "1/tqk-test-00000001 2/tqk-test-00000002 A-7/tqk-test-00000003 1/tqk-test-00000004 "
              "3/tqk-test-00000005");
    EXPECT_EQ(next_no("Journal"), 4);
    EXPECT_EQ(next_no("Sales"), 2);

    // The companion product may have written vouchers with ids of its own.
    must(book.db.exec("INSERT INTO vouchers(id,type_id,number,date,guid) VALUES(41,4,'x','2024-04-10','other-41')"));
    // The next id is one above the highest, 41 + 1 = 42, and the GUID is built from that same
    // figure before the row is inserted. The two agree only while both follow the highest id.
    EXPECT_EQ(must(post_voucher(book, journal)), 42);
    must(book.db.exec(
        "INSERT INTO vouchers(id,type_id,number,date,guid) VALUES(123456788,4,'x','2024-04-10','other-big')"));
    // Eight digits is a minimum width: 42 is padded to 00000042, while the nine digits of
    // 123456789 are written in full.
    EXPECT_EQ(must(post_voucher(book, journal)), 123456789);
    EXPECT_EQ(text_of(book, "SELECT group_concat(guid, ' ') FROM vouchers WHERE id IN (42,123456789)"),
              "tqk-test-00000042 tqk-test-123456789");
}

TEST_F(Posting, ARefusedOrUndoneVoucherLeavesTheNextNumber) {
    const auto journal = voucher("Journal", {{"Rent", 10000}, {"Power", -10000}});
    EXPECT_EQ(must(post_voucher(book, journal)), 1);
    // Refused for a difference of 9999 paise, before a number is taken.
    EXPECT_FALSE(post_voucher(book, voucher("Journal", {{"Rent", 10000}, {"Power", -1}})));
    EXPECT_EQ(next_no("Journal"), 2);

    // A failure after the number was taken undoes all of it.
    must(
        book.db.exec("CREATE TRIGGER refuse_log BEFORE INSERT ON edit_log "
                     "BEGIN SELECT RAISE(ABORT, 'the log is full'); END"));
    auto posted = post_voucher(book, journal);
    ASSERT_FALSE(posted);
    EXPECT_EQ(posted.error().text(), "database error: the log is full");
    EXPECT_EQ(next_no("Journal"), 2);
    EXPECT_EQ(count("vouchers"), 1);
    // Both entries belong to the first voucher.
    EXPECT_EQ(count("entries"), 2);
    must(book.db.exec("DROP TRIGGER refuse_log"));

    NewVoucher second = journal;
    EXPECT_EQ(must(post_voucher(book, second)), 2);
    EXPECT_EQ(text_of(book, "SELECT number||' '||guid FROM vouchers WHERE id=2"), "2 tqk-test-00000002");
}

TEST_F(Posting, AFileWithoutAGuidPrefixTakesNoVoucher) {
    // The prefix is read after the number is taken, so the counter still being at 1 below also
    // shows a rollback.
    must(book.db.exec("DELETE FROM meta WHERE key='guid_prefix'"));
    auto posted = post_voucher(book, voucher("Journal", {{"Rent", 1}, {"Power", -1}}));
    ASSERT_FALSE(posted);
    EXPECT_EQ(posted.error().kind(), BookError::Kind::Db);
    EXPECT_EQ(count("vouchers"), 0);
    EXPECT_EQ(next_no("Journal"), 1);
}

// Every read of a posting, checks included, runs inside one transaction
// taken for writing at once: the companion product may write the file
// between a deferred read and the first write.
TEST_F(Posting, ChecksAndWritesRunInOneImmediateTransaction) {
    std::vector<std::string> statements;
    // SQLite reports each statement as it starts to run. The callback is a plain function pointer
    // and so cannot capture, which is why the list travels through the context argument.
    // sqlite3_sql gives the text with its placeholders, enough to tell the statements apart by
    // their first words.
    sqlite3_trace_v2(
        book.db.raw(), SQLITE_TRACE_STMT,
        [](unsigned, void* into, void* stmt, void*) {
            static_cast<std::vector<std::string>*>(into)->push_back(sqlite3_sql(static_cast<sqlite3_stmt*>(stmt)));
            return 0;
        },
        &statements);
    must(post_voucher(book, voucher("Payment", {{"Rent", 500}, {"Cash", -500}})));
    // Keeps front() and back() off an empty list and demands at least one statement between the
    // first and the last.
    ASSERT_GE(statements.size(), 3u);
    EXPECT_EQ(statements.front(), "BEGIN IMMEDIATE");
    EXPECT_EQ(statements.back(), "COMMIT");

    statements.clear();
    // Both ledgers exist and the sum is 0, so the refusal comes from the missing cash or bank
    // ledger, after all entries were read. The list must therefore hold reads but no write.
    EXPECT_FALSE(post_voucher(book, voucher("Payment", {{"Rent", 500}, {"Power", -500}})));
    ASSERT_GE(statements.size(), 3u);
    EXPECT_EQ(statements.front(), "BEGIN IMMEDIATE");
    EXPECT_EQ(statements.back(), "ROLLBACK");
    for (const auto& s : statements) EXPECT_FALSE(s.starts_with("INSERT") || s.starts_with("UPDATE")) << s;
    // The trace points at the local list, while the database handle belongs to the fixture and
    // outlives it, so tracing is switched off before the list goes.
    sqlite3_trace_v2(book.db.raw(), 0, nullptr, nullptr);
}

// ---- the summary ----

TEST(VoucherSummary, WritesTypeNumberDateLinesAndNarration) {
    // Only an amount above zero is written as Dr, so a zero entry reads "Cr 0.00" even though
    // posting would refuse it. The lowest int64 has no positive counterpart, so its magnitude
    // comes from dropping the minus sign from the text. An empty narration still leaves the last
    // separator and its space.
    const struct {
        std::vector<Entry> entries;
        const char* narration;
        const char* text;
    } cases[] = {
        {{{"Cash", 11800}, {"Sales", -11800}},
         "counter sale",
         "Sales #7 2024-04-01 | Cash Dr 118.00; Sales Cr 118.00 | counter sale"},
        {{{"Cash", 11800}, {"Sales", -11800}}, "", "Sales #7 2024-04-01 | Cash Dr 118.00; Sales Cr 118.00 | "},
        {{{"Cash", 5}, {"Sales", -5}},
         " \t counter sale\n",
         "Sales #7 2024-04-01 | Cash Dr 0.05; Sales Cr 0.05 | counter sale"},
        {{{"Rent", std::numeric_limits<std::int64_t>::min()}, {"Power", 0}},
         "odd",
         "Sales #7 2024-04-01 | Rent Cr 92233720368547758.08; Power Cr 0.00 | odd"},
    };
    for (const auto& c : cases) EXPECT_EQ(voucher_summary("Sales", "7", "2024-04-01", c.entries, c.narration), c.text);
}

// ---- cancelling ----

TEST_F(Posting, CancellingMarksTheVoucherOnceWithItsLogRow) {
    NewVoucher in = voucher("Sales", {{"cash", 11800}, {"Sales", -11800}});
    in.narration = "counter sale";
    const std::int64_t id = must(post_voucher(book, in));
    // A different user from the one who posted shows that the cancel row records who cancelled.
    book.user = "POS Ravi";
    must(cancel_voucher(book, id));
    // The second call finds the voucher already cancelled and commits without writing, so it
    // succeeds and adds no row.
    must(cancel_voucher(book, id));
    EXPECT_EQ(int_of(book, "SELECT cancelled FROM vouchers WHERE id=1"), 1);
    // The starting row, one for creating and one for cancelling.
    EXPECT_EQ(count("edit_log"), 3);
    // Here the summary goes into "before" and the bare word into "after", the reverse of a
    // posting, which fills only "after".
    EXPECT_EQ(
        text_of(book,
                "SELECT user||'|'||action||'|'||entity||'|'||entity_id||'|'||before||'|'||after "
                "FROM edit_log WHERE action='cancel'"),
        "POS Ravi|cancel|voucher|1|Sales #1 2024-04-10 | Cash Dr 118.00; Sales Cr 118.00 | counter sale|cancelled");
    // The voucher and its lines stay.
    EXPECT_EQ(count("entries"), 2);
    EXPECT_TRUE(must(load_voucher(book, id)).cancelled);
}

TEST_F(Posting, CancellingAnUnknownVoucherIsNotFound) {
    auto cancelled = cancel_voucher(book, 99);
    ASSERT_FALSE(cancelled);
    EXPECT_EQ(cancelled.error().kind(), BookError::Kind::NotFound);
    EXPECT_EQ(cancelled.error().text(), "not found: voucher 99");
    // Loading the voucher fails before anything is marked or logged, so just the starting row
    // remains.
    EXPECT_EQ(count("edit_log"), 1);
}

// The mark and its log row are one change: a log row that cannot be
// written leaves the voucher live.
TEST_F(Posting, ACancellationWhoseLogRowFailsLeavesTheVoucherLive) {
    const std::int64_t id = must(post_voucher(book, voucher("Journal", {{"Rent", 1}, {"Power", -1}})));
    // The trigger refuses only cancel rows. The mark has already been set in the open transaction
    // when the log insert fails, so reading 0 below proves that it was rolled back.
    must(
        book.db.exec("CREATE TRIGGER refuse_cancel BEFORE INSERT ON edit_log WHEN NEW.action='cancel' "
                     "BEGIN SELECT RAISE(ABORT, 'the log is full'); END"));
    auto cancelled = cancel_voucher(book, id);
    ASSERT_FALSE(cancelled);
    EXPECT_EQ(cancelled.error().text(), "database error: the log is full");
    EXPECT_EQ(int_of(book, "SELECT cancelled FROM vouchers WHERE id=1"), 0);
    EXPECT_EQ(count("edit_log"), 2);
    EXPECT_FALSE(book.db.in_transaction());
}

}  // namespace
}  // namespace tq
