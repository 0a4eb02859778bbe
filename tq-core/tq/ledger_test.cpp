/*
 * Exercises create_ledger against an in-memory company and reads the outcome back with SQL, so the
 * stored rows are checked as well as the returned id. Each test starts from a new company that
 * already holds two ledgers and one edit-log row, and the ids and counts below build on that.
 * Accepted ledgers, refusals and a failing log write are covered; the last two also check that no
 * transaction is left open.
 */
#include "tq/ledger.h"

#include <cstdint>
#include <string>

#include <gtest/gtest.h>

#include "tq/company_fixture.h"

namespace tq {
namespace {

using test::int_of;
using test::must;
using test::text_of;

class CreateLedger : public testing::Test {
protected:
    // The table name is pasted into the SQL because SQLite cannot bind a table name as a
    // parameter, so pass fixed words only.
    std::int64_t count(std::string_view table) { return int_of(book, "SELECT COUNT(*) FROM " + std::string(table)); }
    // The stored row of a ledger: name, group, opening, gstin, pan, address,
    // bill_wise, closing stock and reserved.
    std::string row_of(std::int64_t id) {
        // The group name comes from the join, so the row shows its stored spelling and not what
        // the caller typed. A NULL in any part would make the whole concatenation NULL, so a match
        // also means each column holds a value.
        return text_of(book,
                       "SELECT l.name||'|'||g.name||'|'||l.opening||'|'||l.gstin||'|'||l.pan||'|'||l.address||'|'||"
                       "l.bill_wise||'|'||l.closing_stock||'|'||l.reserved FROM ledgers l "
                       "JOIN groups g ON g.id=l.group_id WHERE l.id=" +
                           std::to_string(id));
    }

    BookHandle book = test::memory_company();
};

TEST_F(CreateLedger, WritesTheLedgerAndItsLogRow) {
    const struct {
        const char* name;
        const char* group;
        const char* gstin;
        const char* row;
    } cases[] = {
        {"  Rao Traders ", "Sundry Debtors", "", "Rao Traders|Sundry Debtors|0||||1|0|0"},
        {"Mehta Supplies", "Sundry Creditors", " 27aapfu0939f1zv ",
         "Mehta Supplies|Sundry Creditors|0|27AAPFU0939F1ZV|||1|0|0"},
        // Tracked bill by bill only for the exact group text.
        {"Iyer Stores", "sundry debtors", "29ABCDE1234F1ZW", "Iyer Stores|Sundry Debtors|0|29ABCDE1234F1ZW|||0|0|0"},
        {"Khan & Sons", " Sundry Debtors", "07aaacr5055k1z9", "Khan & Sons|Sundry Debtors|0|07AAACR5055K1Z9|||0|0|0"},
        {"Sales 18%", "Sales Accounts", "\t", "Sales 18%|Sales Accounts|0||||0|0|0"},
    };
    // Ids 1 and 2 are taken by Profit & Loss A/c and Cash, so the five cases get 3 to 7.
    std::int64_t expected_id = 3;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const std::int64_t id = must(create_ledger(book, c.name, c.group, c.gstin));
        EXPECT_EQ(id, expected_id++);
        EXPECT_EQ(row_of(id), c.row);
    }
    // The log row must carry the user set on the handle when the ledger is made, and the stored
    // group spelling although the call typed it in lower case.
    book.user = "POS Asha";
    const std::int64_t id = must(create_ledger(book, "X", "sales accounts", ""));
    EXPECT_EQ(text_of(book,
                      "SELECT user||'|'||action||'|'||entity||'|'||entity_id||'|'||before||'|'||after "
                      "FROM edit_log ORDER BY id DESC LIMIT 1"),
              "POS Asha|create|ledger|" + std::to_string(id) + "||X | Sales Accounts | opening 0.00");
    // One row from the new company, five from the table and one for X.
    EXPECT_EQ(count("edit_log"), 1 + 6);
}

TEST_F(CreateLedger, RefusesInTheOrderOfItsChecks) {
    // Early rows are wrong in several ways at once, and the expected error shows which check comes
    // first. For example, " cash " is a taken name, yet its GSTIN 'x' is what gets reported.
    // Messages quote the trimmed text in the case it was typed.
    const struct {
        const char* name;
        const char* group;
        const char* gstin;
        const char* error;
    } cases[] = {
        {" \t", "Nowhere", "bad", "ledger name is required"},
        {"Rao Traders", " Nowhere ", "bad", "not found: group 'Nowhere'"},
        {"Rao Traders", "profit & loss A/C", "bad", "ledgers cannot be created under Profit & Loss A/c"},
        {" cash ", "Sundry Debtors", "x", "'x' is not a valid GSTIN"},
        {"Rao Traders", "Sundry Debtors", " 27aapfu0939f1zw ", "'27aapfu0939f1zw' is not a valid GSTIN"},
        {"Rao Traders", "Sundry Debtors", "27AAPFU0939F1Z", "'27AAPFU0939F1Z' is not a valid GSTIN"},
        {"Rao Traders", "Sundry Debtors", "27AAPFU0939F1ZVX", "'27AAPFU0939F1ZVX' is not a valid GSTIN"},
        {"Rao Traders", "Sundry Debtors", "27AAPFU0939F-ZV", "'27AAPFU0939F-ZV' is not a valid GSTIN"},
        {"Rao Traders", "Sundry Debtors", "27AAPFU0939F1\u00dfV", "'27AAPFU0939F1\u00dfV' is not a valid GSTIN"},
        // Ledger and group names share one name space.
        {" CASH ", "Sundry Debtors", "", "'CASH' already exists"},
        {"Profit & Loss A/c", "Sundry Debtors", "", "'Profit & Loss A/c' already exists"},
        {"Duties & Taxes", "Duties & Taxes", "", "'Duties & Taxes' already exists"},
        {"sundry debtors", "Current Assets", "", "'sundry debtors' already exists"},
    };
    for (const auto& c : cases) {
        auto made = create_ledger(book, c.name, c.group, c.gstin);
        ASSERT_FALSE(made) << c.error;
        EXPECT_EQ(made.error().text(), c.error);
    }
    // Still the two ledgers and one log row of a new company: no refusal wrote anything.
    EXPECT_EQ(count("ledgers"), 2);
    EXPECT_EQ(count("edit_log"), 1);
    EXPECT_FALSE(book.db.in_transaction());
}

TEST_F(CreateLedger, LedgersMadeBeforeARefusalStay) {
    must(create_ledger(book, "Card Collections", "Bank Accounts", ""));
    must(create_ledger(book, "Rao Traders", "Sundry Debtors", ""));
    EXPECT_FALSE(create_ledger(book, "Round Off", "No Such Group", ""));
    EXPECT_EQ(text_of(book, "SELECT group_concat(name, ',') FROM (SELECT name FROM ledgers ORDER BY id)"),
              "Profit & Loss A/c,Cash,Card Collections,Rao Traders");
    EXPECT_EQ(count("edit_log"), 3);
}

// The ledger and its log row are one change: a log row that cannot be
// written leaves no ledger behind.
TEST_F(CreateLedger, ALedgerWhoseLogRowFailsIsNotMade) {
    // In SQLite, RAISE(ABORT) undoes only the failing statement and keeps the transaction open, so
    // the ledger row disappears only if create_ledger rolls back itself.
    must(
        book.db.exec("CREATE TRIGGER refuse_ledger_log BEFORE INSERT ON edit_log WHEN NEW.entity='ledger' "
                     "BEGIN SELECT RAISE(ABORT, 'the log is full'); END"));
    auto made = create_ledger(book, "Rao Traders", "Sundry Debtors", "");
    ASSERT_FALSE(made);
    EXPECT_EQ(made.error().text(), "database error: the log is full");
    EXPECT_EQ(count("ledgers"), 2);
    EXPECT_FALSE(book.db.in_transaction());
    must(book.db.exec("DROP TRIGGER refuse_ledger_log"));
    // The id is 3 again, so the failed attempt used none up.
    EXPECT_EQ(must(create_ledger(book, "Rao Traders", "Sundry Debtors", "")), 3);
}

}  // namespace
}  // namespace tq
