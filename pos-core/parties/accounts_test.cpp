/*
 * Runs the customer and supplier accounts against a real shop database and reads the results back
 * through SQL, statements and the dues report. One fixture sets up a shop with both parties and an
 * owner logged in; a second builds on it to age debts. Ledger rows get in two ways: through the
 * receipt and payment operations, which check, audit and notify, or by a direct insert, which can
 * hold dates and amounts those operations refuse. Receipts and payments run through the same cases
 * by function pointer, so a difference between the twins shows up. The day count beneath the
 * ageing is tested alone, without a shop.
 */
#include "parties/accounts.h"

#include <limits>

#include <gtest/gtest.h>

#include "base/dates.h"
#include "parties/parties.h"
#include "shop/counter_day.h"
#include "shop/settings.h"
#include "shop/test_fixture.h"

namespace zpos {
namespace {

using test::must;

// The limits let a test sit one step from overflow: kMax + 1 does not fit, while -kMax - 1 is
// exactly kMin and does.
constexpr std::int64_t kMax = std::numeric_limits<std::int64_t>::max();
// Its negation does not fit in 64 bits, so code that turns a receipt into a positive credit must
// check before negating.
constexpr std::int64_t kMin = std::numeric_limits<std::int64_t>::min();

// A shop with one customer, Corner Bakery, and one supplier, Mill, both id
// 1, and its owner logged in at outlet "M".
class AccountsTest : public test::ShopTest {
protected:
    // The base fixture is constructed first, so the shop can already be queried here. Neither
    // party is given an opening balance, so both ledgers start empty and tests can count rows from
    // zero.
    AccountsTest() : outlet(int_of("SELECT id FROM outlets WHERE code='M'")) {
        new_customer("Corner Bakery");
        Supplier mill;
        mill.name = "Mill";
        must(save_supplier(shop, mill));
    }

    // Sets only the name, so no opening row is written and the customer's first ledger row is the
    // first one the test adds.
    std::int64_t new_customer(std::string_view name) {
        Customer c;
        c.name = name;
        return must(save_customer(shop, c));
    }

    // An account row as the other writers of the ledger leave it: a sale on
    // account for a positive amount, a receipt for a negative one.
    void row(std::int64_t customer_id, std::string_view date, std::int64_t amount) {
        // Goes around receive_from_customer: no audit row, no check of date or amount, and the
        // columns not named take the table's defaults. An amount of 0 is stored as a "sale". A
        // failed ASSERT here returns from this helper only, and the calling test runs on.
        auto st = must(shop.db.prepare("INSERT INTO customer_txns(customer_id,date,kind,amount) VALUES(?1,?2,?3,?4)"));
        st.bind(1, customer_id).bind(2, date).bind(3, amount >= 0 ? "sale" : "receipt").bind(4, amount);
        ASSERT_TRUE(st.run());
    }

    // Loads the settings and saves them back whole, so that changing this one field leaves the
    // others as they were.
    void require_day_open(bool required) {
        Settings s = must(load_settings(shop));
        s.require_day_open = required;
        ASSERT_TRUE(save_settings_json(shop, s));
    }

    // A snapshot to compare before and after a refused operation. It holds counts only, so it
    // notices rows added or removed but not a row changed in place.
    std::string rows_written() {
        return fmt::format("{} customer rows, {} supplier rows, {} audit rows",
                           int_of("SELECT COUNT(*) FROM customer_txns"), int_of("SELECT COUNT(*) FROM supplier_txns"),
                           audit_rows());
    }

    // A statement as "id date amount balance" lines.
    static std::string lines(const Result<std::vector<StatementRow>>& rows) {
        // An error becomes its text, so one string comparison covers both a statement and a
        // refusal. A party with no rows gives an empty string.
        if (!rows) return rows.error().text();
        std::string out;
        for (const auto& r : *rows) out += fmt::format("{} {} {} {}\n", r.id, r.date, r.amount, r.balance);
        return out;
    }

    // The id of outlet "M", passed to the operations and to open_day so that both mean the same
    // counter.
    std::int64_t outlet;
};

// Receipts and payments are twins: each case runs through both.
using MoneyOperation = Result<std::int64_t> (*)(Shop&, std::int64_t, std::int64_t, std::string_view, std::string_view,
                                                std::int64_t, std::string_view, std::string_view);

// Each case passes the checks before the one it names and fails the later ones as well, so the
// error text proves the order: user, date, amount, mode, party, open day. For example "zero" also
// has mode "credit" and party 99, yet the amount is what gets reported. A case added here should
// keep its later fields bad. The last case needs the shop to require an open day, which this test
// leaves at the fixture's setting.
TEST_F(AccountsTest, ReceiptsAndPaymentsRefuseInTheirOrderAndWriteNothing) {
    add_user("Ravi", Role::Cashier);
    const struct {
        const char* what;
        const char* user;  // nullptr: nobody
        std::int64_t party;
        std::int64_t amount;
        const char* mode;
        const char* date;
        const char* receipt_error;
        const char* payment_error;
    } cases[] = {
        {"nobody", nullptr, 99, 0, "credit", "2024-2-29", "please log in first", "please log in first"},
        // A cashier may take money from customers but pays no supplier.
        {"cashier", "Ravi", 99, 0, "credit", "2024-2-29", "'2024-2-29' is not a date (use YYYY-MM-DD)",
         "Ravi cannot do this; ask the owner or a manager"},
        {"date", test::kOwnerName, 99, 0, "credit", "2024-02-30", "'2024-02-30' is not a valid date",
         "'2024-02-30' is not a valid date"},
        {"zero", test::kOwnerName, 99, 0, "credit", "2024-01-15", "amount must be more than zero",
         "amount must be more than zero"},
        {"negative", test::kOwnerName, 99, -100, "credit", "2024-01-15", "amount must be more than zero",
         "amount must be more than zero"},
        {"mode case", test::kOwnerName, 99, 100, "Cash", "2024-01-15", "'Cash' is not a payment mode",
         "'Cash' is not a payment mode"},
        {"bill mode", test::kOwnerName, 99, 100, "credit", "2024-01-15", "'credit' is not a payment mode",
         "'credit' is not a payment mode"},
        {"blank mode", test::kOwnerName, 99, 100, " cash", "2024-01-15", "' cash' is not a payment mode",
         "' cash' is not a payment mode"},
        {"party", test::kOwnerName, 99, 100, "cash", "2024-01-15", "not found: customer 99", "not found: supplier 99"},
        {"day", test::kOwnerName, 1, 100, "cash", "2024-01-15", "open the day at this counter first (Day → Open)",
         "open the day at this counter first (Day → Open)"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // The logged-in user carries over from one case to the next, so each case sets its own,
        // including nobody.
        if (c.user) login(c.user);
        else logout();
        // Taken after the login, so that anything the login itself writes stays out of the
        // comparison.
        const auto before = rows_written();
        // The first pair spells out its type, and the second takes its type from it. Both
        // functions have the same signature and fit one pointer type.
        for (auto [operation, error] : {std::pair<MoneyOperation, const char*>{receive_from_customer, c.receipt_error},
                                        {pay_supplier, c.payment_error}}) {
            auto r = operation(shop, c.party, c.amount, c.mode, c.date, outlet, "1", "note");
            ASSERT_FALSE(r);
            EXPECT_EQ(r.error().text(), error);
        }
        // Checked once after both operations; a row left by either one, audit rows included,
        // changes the text.
        EXPECT_EQ(rows_written(), before);
    }
}

// The cases depend on their order. The day is opened at the first case that wants one and then
// stays open, so the cases without an open day must come before it.
TEST_F(AccountsTest, CashNeedsAnOpenDayOnlyWhenTheShopRequiresOne) {
    const struct {
        bool required;
        bool day_open;  // at counter "1"
        const char* mode;
        const char* counter;
        const char* outcome;  // "day", "0" or the refusal
    } cases[] = {
        {true, false, "cash", "1", "open the day at this counter first (Day → Open)"},
        {true, false, "upi", "1", "0"},
        {true, false, "bank", "1", "0"},
        {false, false, "cash", "1", "0"},
        {true, true, "cash", " 1 ", "day"},
        {true, true, "cash", "", "day"},  // an unnamed counter is counter 1
        {true, true, "card", "1", "day"},
        {true, true, "cash", "2", "open the day at this counter first (Day → Open)"},
        {false, true, "cash", "2", "0"},
    };
    // Empty until a case needs the day; from then on it holds the session id that saved rows are
    // expected to carry.
    std::optional<std::int64_t> day;
    for (const auto& c : cases) {
        SCOPED_TRACE(fmt::format("{} {} {} '{}'", c.required, c.day_open, c.mode, c.counter));
        require_day_open(c.required);
        if (c.day_open && !day) day = must(open_day(shop, outlet, "1", "2024-01-15", 0));
        // Both names are converted to the pointer type explicitly, which also allows the
        // comparison that picks the table below.
        for (MoneyOperation operation : {MoneyOperation{receive_from_customer}, MoneyOperation{pay_supplier}}) {
            auto r = operation(shop, 1, 700, c.mode, "2024-01-15", outlet, c.counter, "");
            // Wrapped in string_view because comparing two const char* would compare addresses,
            // not text.
            if (std::string_view(c.outcome) == "day" || std::string_view(c.outcome) == "0") {
                ASSERT_TRUE(r) << r.error().text();
                // Session 0 means the money belongs to no day. A card receipt at counter 1 does
                // get the day's id, though it is not cash.
                const std::int64_t expected = std::string_view(c.outcome) == "day" ? *day : 0;
                const char* table =
                    operation == MoneyOperation{receive_from_customer} ? "customer_txns" : "supplier_txns";
                EXPECT_EQ(int_of(fmt::format("SELECT session_id FROM {} WHERE id={}", table, *r)), expected);
            } else {
                ASSERT_FALSE(r);
                EXPECT_EQ(r.error().text(), c.outcome);
            }
        }
    }
    // The day counts the cash that went through its till, and only that.
    auto summary = must(day_summary(shop, *day));
    // Only the " 1 " and "" cases are cash at counter 1 with the day open: 2 * 700 = 1400 each
    // way. The card money carries the same session but is left out, and the cash at counter 2 has
    // session 0.
    EXPECT_EQ(summary.cash_received, 2 * 700);
    EXPECT_EQ(summary.cash_paid_suppliers, 2 * 700);
}

// With no day required and none open, both rows must carry session 0.
TEST_F(AccountsTest, AReceiptAndAPaymentAreOneRowOfMinusTheAmountWithTheirAuditRow) {
    require_day_open(false);
    const auto receipt = must(receive_from_customer(shop, 1, 30000, "upi", "2024-01-20", outlet, "1", "  by UPI  "));
    // The note starts with a UTF-8 no-break space, so trimming has to handle more than ASCII
    // blanks for "NEFT 42" to come out.
    const auto payment = must(pay_supplier(shop, 1, 45000, "bank", "2024-01-21", outlet, "1", "\xC2\xA0NEFT 42 "));
    // The columns are joined into one text. In SQLite a NULL in any of them would make the whole
    // result NULL, so the match also shows that none is NULL.
    EXPECT_EQ(text_of(fmt::format("SELECT customer_id||'|'||date||'|'||kind||'|'||amount||'|'||mode||'|'||ref_id||'|'"
                                  "||session_id||'|'||note FROM customer_txns WHERE id={}",
                                  receipt)),
              "1|2024-01-20|receipt|-30000|upi|0|0|by UPI");
    EXPECT_EQ(text_of(fmt::format("SELECT supplier_id||'|'||date||'|'||kind||'|'||amount||'|'||mode||'|'||ref_id||'|'"
                                  "||session_id||'|'||note FROM supplier_txns WHERE id={}",
                                  payment)),
              "1|2024-01-21|payment|-45000|bank|0|0|NEFT 42");
    // The audit detail gives the amount as entered, 30000, while the ledger row stores -30000.
    EXPECT_EQ(text_of("SELECT group_concat(user||' '||action||' '||entity||' '||entity_id||' '||detail, '; ') "
                      "FROM audit_log WHERE entity IN ('customer_receipt','supplier_payment')"),
              fmt::format("Asha create customer_receipt {} Corner Bakery 30000 upi; "
                          "Asha create supplier_payment {} Mill 45000 bank",
                          receipt, payment));
    // Nothing weighs the money against the balance: more than is owed
    // leaves the party in credit.
    EXPECT_EQ(must(customer(shop, 1)).due, -30000);
    // The suppliers' sign runs the same way: -45000 means the supplier holds 45000 of the shop's
    // money.
    EXPECT_EQ(must(supplier_by_id(shop, 1)).due, -45000);
}

// The trigger makes each insert into audit_log fail. The account row must then be rolled back with
// it, so the two have to be written in one transaction.
TEST_F(AccountsTest, AReceiptWhoseAuditRowFailsIsNotSaved) {
    require_day_open(false);
    ASSERT_TRUE(
        shop.db.exec("CREATE TRIGGER full BEFORE INSERT ON audit_log BEGIN SELECT RAISE(ABORT,'log full'); END"));
    // Taken after the trigger and the settings are in place, so only the two operations fall
    // between the counts.
    const auto before = rows_written();
    for (MoneyOperation operation : {MoneyOperation{receive_from_customer}, MoneyOperation{pay_supplier}}) {
        auto r = operation(shop, 1, 100, "cash", "2024-01-15", outlet, "1", "");
        ASSERT_FALSE(r);
        EXPECT_EQ(r.error().text(), "database error: log full");
    }
    EXPECT_EQ(rows_written(), before);
}

// The link is live but its path names a file that does not exist, so telling Books fails. The
// operation must still answer the row's id, and the failure is kept in meta.
TEST_F(AccountsTest, WithTheLinkLiveMoneyIsSavedAndTheOutcomeKept) {
    require_day_open(false);
    Settings s = must(load_settings(shop));
    s.books_mode = "live";
    s.books_path = dir.file("books.tqk").string();
    ASSERT_TRUE(save_settings_json(shop, s));
    for (MoneyOperation operation : {MoneyOperation{receive_from_customer}, MoneyOperation{pay_supplier}}) {
        // Cleared before each operation; otherwise the text left by the receipt would let the
        // payment pass without having recorded anything.
        ASSERT_TRUE(shop.db.exec("DELETE FROM meta WHERE key='books_last_error'"));
        const auto id = must(operation(shop, 1, 100, "cash", "2024-01-15", outlet, "1", ""));
        EXPECT_GT(id, 0);
        EXPECT_EQ(text_of("SELECT value FROM meta WHERE key='books_last_error'"),
                  "could not open the ZAVRELO Books company file: not found: company file");
    }
    // One row for each operation: the failed link neither removed a row nor caused a second one.
    EXPECT_EQ(int_of("SELECT COUNT(*) FROM customer_txns") + int_of("SELECT COUNT(*) FROM supplier_txns"), 2);
}

// The first part has three rows of one date, where only the row id can order them; the second has
// rows written out of date order.
TEST_F(AccountsTest, AStatementRunsByDateThenByRowWithItsBalance) {
    // Opening balance, a sale on account and a receipt, all written today.
    Customer anand;
    anand.name = "Anand Stores";
    anand.opening_due = 50000;
    const auto id = must(save_customer(shop, anand));
    // Rows added below use the shop's own date, so they tie with the opening row that
    // save_customer wrote.
    const std::string today = must(shop_today(shop.db));
    row(id, today, 20000);
    require_day_open(false);
    const auto receipt = must(receive_from_customer(shop, id, 30000, "upi", today, outlet, "1", " thanks "));
    auto statement = must(customer_statement(shop, id));
    // An ASSERT, because the indexes below would run past the end of a shorter statement.
    ASSERT_EQ(statement.size(), 3u);
    EXPECT_EQ(statement[0], (StatementRow{.id = 1,
                                          .date = today,
                                          .kind = "opening",
                                          .amount = 50000,
                                          .mode = "",
                                          .ref_id = 0,
                                          .note = "Opening balance",
                                          .balance = 50000}));
    // 50000 opening + 20000 sale = 70000; the receipt of 30000 then brings it to 40000.
    EXPECT_EQ(statement[1].balance, 70000);
    EXPECT_EQ(statement[2], (StatementRow{.id = receipt,
                                          .date = today,
                                          .kind = "receipt",
                                          .amount = -30000,
                                          .mode = "upi",
                                          .ref_id = 0,
                                          .note = "thanks",
                                          .balance = 40000}));
    // The balance on the last row and the customer's due are the same sum and must agree.
    EXPECT_EQ(must(customer(shop, id)).due, 40000);

    // Rows written out of date order come back by date, and rows of one
    // date in the order they were written.
    const auto late = new_customer("Late Writer");
    // Ids go on from the three rows above, since one table holds the rows of all customers.
    row(late, "2024-03-01", 1000);  // id 4
    row(late, "2024-01-01", 500);   // id 5
    row(late, "2024-02-01", -200);  // id 6
    row(late, "2024-01-01", 50);    // id 7
    // By date, then id: 500, 500 + 50 = 550, 550 - 200 = 350, 350 + 1000 = 1350. The row written
    // first comes last.
    EXPECT_EQ(lines(customer_statement(shop, late)),
              "5 2024-01-01 500 500\n7 2024-01-01 50 550\n6 2024-02-01 -200 350\n4 2024-03-01 1000 1350\n");

    // An id is read in its own ledger only; an unknown one has no rows.
    ASSERT_TRUE(
        shop.db.exec("INSERT INTO supplier_txns(supplier_id,date,kind,amount) VALUES(1,'2024-01-09','purchase',900)"));
    EXPECT_EQ(lines(supplier_statement(shop, 1)), "1 2024-01-09 900 900\n");
    // Customer 1 and supplier 1 share the number, so reading the wrong table would show the
    // purchase here.
    EXPECT_EQ(lines(customer_statement(shop, 1)), "");
    EXPECT_EQ(lines(customer_statement(shop, 99)), "");
    EXPECT_EQ(lines(supplier_statement(shop, 99)), "");
}

TEST_F(AccountsTest, ARunningBalanceBeyondTheLargestCountIsRefused) {
    row(1, "2024-01-01", kMax);
    row(1, "2024-01-02", 1);
    EXPECT_EQ(lines(customer_statement(shop, 1)), "database error: integer overflow");
    // In date order the sum passes the largest count before the receipt
    // brings it back; the statement still refuses.
    const auto other = new_customer("Other");
    // Written first but dated last. In the order written the sums would all fit: -10, kMax - 10,
    // kMax - 9. By date the second step is kMax + 1, so the refusal also shows that the balance is
    // added up in date order.
    row(other, "2024-01-03", -10);
    row(other, "2024-01-01", kMax);
    row(other, "2024-01-02", 1);
    EXPECT_EQ(lines(customer_statement(shop, other)), "database error: integer overflow");
}

// The dues of one customer, as "due oldest_unpaid days", or "-" when the
// customer is not in the report.
class DuesTest : public AccountsTest {
protected:
    struct Entry {
        std::int64_t amount;
        const char* date;
    };
    // Makes a new customer on each call, so the cases do not mix their debts. Earlier customers
    // stay in the report, so the row is looked up by id. An error replaces the whole report,
    // whichever customer caused it.
    std::string dues_of(std::initializer_list<Entry> entries, std::string_view today = "2024-03-01") {
        const auto id = new_customer(fmt::format("Customer {}", ++made));
        for (const auto& e : entries) row(id, e.date, e.amount);
        auto report = dues_report(shop, today);
        if (!report) return report.error().text();
        for (const auto& r : *report)
            if (r.customer_id == id) return fmt::format("{} {} {}", r.due, r.oldest_unpaid, r.days);
        return "-";
    }
    int made = 0;
};

// In the first case the 12000 received clears the 10000 of 5 January and takes 2000 off the 5000
// of 10 February, leaving 3000 aged 20 days. With carried credit, 1000 - 3000 leaves 2000 in hand;
// the 1500 sale uses part, and the last 500 cuts the 2000 sale to 1500, so the age counts from 1
// February. The row of nothing is dated before the debt and must not become its oldest date.
TEST_F(DuesTest, DebtsArePaidOffOldestFirstAndCreditIsCarried) {
    const struct {
        const char* what;
        std::initializer_list<Entry> entries;  // in the order they are written
        const char* dues;
    } cases[] = {
        {"the first debt paid off, part of the second left",
         {{10000, "2024-01-05"}, {5000, "2024-02-10"}, {-12000, "2024-02-20"}},
         "3000 2024-02-10 20"},
        {"the same rows written out of date order",
         {{-12000, "2024-02-20"}, {5000, "2024-02-10"}, {10000, "2024-01-05"}},
         "3000 2024-02-10 20"},
        {"an advance used by the next sale", {{-5000, "2024-01-01"}, {8000, "2024-01-03"}}, "3000 2024-01-03 58"},
        {"credit carried over a later sale to the one after",
         {{1000, "2024-01-10"}, {-3000, "2024-01-15"}, {1500, "2024-01-20"}, {2000, "2024-02-01"}},
         "1500 2024-02-01 29"},
        {"a debt paid exactly, then a new one",
         {{1000, "2024-01-01"}, {-1000, "2024-01-02"}, {700, "2024-02-15"}},
         "700 2024-02-15 15"},
        {"part of the oldest paid keeps its date", {{1000, "2024-01-05"}, {-400, "2024-02-01"}}, "600 2024-01-05 56"},
        {"a row of nothing changes nothing", {{1000, "2024-02-01"}, {0, "2024-01-01"}}, "1000 2024-02-01 29"},
        {"across a year end", {{900, "2023-12-31"}}, "900 2023-12-31 61"},
        {"a date the day count cannot use", {{900, "2024-2-1"}}, "900 2024-2-1 0"},
        {"settled", {{1000, "2024-01-01"}, {-1000, "2024-01-02"}}, "-"},
        {"paid more than owed", {{1000, "2024-01-01"}, {-1500, "2024-01-02"}}, "-"},
        {"no rows", {}, "-"},
    };
    for (const auto& c : cases) EXPECT_EQ(dues_of(c.entries), c.dues) << c.what;
    // A report date that is not well formed gives an age of 0 days, but the amount due and the
    // debt's date are still reported.
    EXPECT_EQ(dues_of({{900, "2024-02-01"}}, "2024-3-1"), "900 2024-02-01 0");
}

// The report is compared whole, which also shows that Corner Bakery, with no rows and so no
// balance, is left out.
TEST_F(DuesTest, ARowCarriesTheCustomersDetailsActiveOrNot) {
    Customer old;
    old.code = "OLD";
    old.name = "Old Friend";
    old.phone = "98200 1";
    old.credit_limit = 90000;
    const auto id = must(save_customer(shop, old));
    // With the id set, the second save changes the same customer instead of adding another.
    old.id = id;
    old.active = false;
    must(save_customer(shop, old));
    row(id, "2024-02-20", 4000);
    auto report = must(dues_report(shop, "2024-03-01"));
    // The phone comes back without the blank it was entered with: saving removed it, not the
    // report. From 20 February to 1 March 2024 is 10 days, because February has 29.
    EXPECT_EQ(report, (std::vector<DuesRow>{{.customer_id = id,
                                             .code = "OLD",
                                             .name = "Old Friend",
                                             .phone = "982001",
                                             .due = 4000,
                                             .oldest_unpaid = "2024-02-20",
                                             .days = 10,
                                             .credit_limit = 90000}}));
}

// Each key is set against the next: A owes by far the most but has the fewest days, so it comes
// last; B has a lower id than C but owes less for the same 40 days, so C comes first.
TEST_F(DuesTest, MostDaysFirstThenTheLargestDueThenByCustomer) {
    const auto a = new_customer("A");  // 10 days, 90000
    const auto b = new_customer("B");  // 40 days, 500
    const auto c = new_customer("C");  // 40 days, 1000
    row(a, "2024-02-20", 90000);
    row(b, "2024-01-21", 500);
    row(c, "2024-01-21", 1000);
    // Enough customers alike in both keys that an unstable sort would mix
    // them up, between customers that sort before and after them.
    std::vector<std::int64_t> alike;
    // The "Before" and "After" customers are created in between, so the ids of the three groups
    // are interleaved and id order alone cannot give the expected report.
    for (int i = 0; i < 40; ++i) {
        alike.push_back(new_customer(fmt::format("Alike {}", i)));
        row(alike.back(), "2024-02-01", 700);
        if (i % 7 == 0) row(new_customer("Before"), "2024-01-31", 700);  // 30 days
        if (i % 5 == 0) row(new_customer("After"), "2024-02-01", 600);   // 29 days, less due
    }
    auto report = must(dues_report(shop, "2024-03-01"));
    std::vector<std::int64_t> ids;
    for (const auto& r : report) ids.push_back(r.customer_id);
    // Guards the begin() + 2 and back() below, which need that many rows.
    ASSERT_GE(ids.size(), 3u);
    EXPECT_EQ(std::vector<std::int64_t>(ids.begin(), ids.begin() + 2), (std::vector<std::int64_t>{c, b}));
    std::vector<std::int64_t> alike_in_report;
    for (const auto& r : report)
        if (r.name.starts_with("Alike")) alike_in_report.push_back(r.customer_id);
    // Ids were handed out in creation order, so equality means ties on days and due come out by
    // customer id.
    EXPECT_EQ(alike_in_report, alike);
    EXPECT_EQ(ids.back(), a);
    // Checks days and due over the whole list; ids are left out here because the comparison above
    // covers them.
    EXPECT_TRUE(std::is_sorted(report.begin(), report.end(), [](const DuesRow& x, const DuesRow& y) {
        return x.days != y.days ? x.days > y.days : x.due > y.due;
    }));
}

// Ageing adds up both the running balance and the credit carried forward, and either can overflow
// while the other fits. In the carried credit case the balance goes -kMax, kMin, -1, kMax - 1, all
// within range, but the same credit as a positive number would be kMax + 1. The kMin receipt fails
// likewise, as it cannot be negated. Both customers end up owing, which is what brings them into
// the ageing. The last case stops at kMin, owes nothing and so raises no error.
TEST_F(DuesTest, SumsBeyondTheLargestCountAreRefusedOnlyForCustomersWhoOwe) {
    const struct {
        const char* what;
        std::initializer_list<Entry> entries;
        const char* dues;
    } cases[] = {
        {"a balance beyond 64 bits", {{kMax, "2024-01-01"}, {1, "2024-01-02"}}, "database error: integer overflow"},
        {"a running balance beyond 64 bits",
         {{kMax, "2024-01-01"}, {1, "2024-01-02"}, {-10, "2024-01-03"}},
         "database error: integer overflow"},
        {"carried credit beyond 64 bits",
         {{-kMax, "2024-01-01"}, {-1, "2024-01-02"}, {kMax, "2024-01-03"}, {kMax, "2024-01-04"}},
         "database error: integer overflow"},
        {"a receipt of the most negative count",
         {{kMin, "2024-01-01"}, {kMax, "2024-01-02"}, {kMax, "2024-01-03"}, {1, "2024-01-04"}},
         "database error: integer overflow"},
        // Not owing, the customer is not aged, so its ageing cannot fail.
        {"credit beyond 64 bits of a customer in credit", {{-kMax, "2024-01-01"}, {-1, "2024-01-02"}}, "-"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // One customer's overflow fails the whole report, so the rows of the case before must go
        // first. The customers stay, but without rows they owe nothing.
        ASSERT_TRUE(shop.db.exec("DELETE FROM customer_txns"));
        EXPECT_EQ(dues_of(c.entries), c.dues);
    }
}

// The pairs cover the leap year rules: 2000 has a 29 February because 400 divides it, 1900 has
// none, and year 0 has one. "-001" keeps the year four characters wide, sign included.
TEST(DayNumber, ConsecutiveDaysDifferByOne) {
    const struct {
        const char* day;
        const char* next;
    } cases[] = {
        {"2024-02-28", "2024-02-29"}, {"2024-02-29", "2024-03-01"}, {"2023-02-28", "2023-03-01"},
        {"2023-12-31", "2024-01-01"}, {"2000-02-28", "2000-02-29"}, {"1900-02-28", "1900-03-01"},
        {"2024-04-30", "2024-05-01"}, {"0000-02-29", "0000-03-01"}, {"-001-12-31", "0000-01-01"},
    };
    for (const auto& c : cases) EXPECT_EQ(day_number(c.next) - day_number(c.day), 1) << c.day;
}

// Fixes the absolute numbers, which differences alone would not. Starting the count in March puts
// the leap day at the end of the counted year: 0000-01-01 is -60, for 31 days of January and 29 of
// February. 400 years are 146097 days, so 2000-03-01 is 5 * 146097 = 730485.
TEST(DayNumber, CountsFromTheFirstOfMarchOfYearZero) {
    const struct {
        const char* date;
        std::int64_t number;
    } cases[] = {
        {"0000-03-01", 0},
        {"0000-01-01", -60},
        {"2000-03-01", 730485},
        {"1970-01-01", 719468},
        {"2024-03-01", 739251},
        // The era of 400 years is rounded down: year -1 counts back from
        // year 0, never forward.
        {"-001-03-01", -366},
        {"-400-03-01", -146097},
        // A part that is no number takes 2000, January or the 1st.
        {"abcd-ef-gh", 730425},
        {"2024-xx-01", 739191},
        {"2024-03-xx", 739251},
        {"2024-+3-+1", 739251},
        {"+024-03-01", 8766},
    };
    // A sign counts as part of the number: "+024" is year 24, and 24 * 365 plus 6 leap days is
    // 8766. "2024-xx-01" falls back to January, 60 days before 1 March: 739251 - 60 = 739191.
    for (const auto& c : cases) EXPECT_EQ(day_number(c.date), c.number) << c.date;
    // States the fallback as a date: with no part readable, the text counts as 1 January 2000.
    EXPECT_EQ(day_number("abcd-ef-gh"), day_number("2000-01-01"));
}

}  // namespace
}  // namespace zpos
