/*
 * Checks that the running totals kept beside the customer, supplier and stock ledgers stay equal
 * to what the ledgers add up to. Tests change the ledgers with plain SQL, so the database's own
 * triggers have to keep the totals in step. After a change, totals_disagreeing compares totals
 * with ledgers, and read_back asks the shop's ordinary readers for the same figures. One test runs
 * histories of changes; the other removes triggers or tables and expects start_using to restore
 * them.
 */
#include <cstdint>
#include <string>
#include <vector>

#include <fmt/format.h>
#include <gtest/gtest.h>

#include "items/stock.h"
#include "parties/parties.h"
#include "shop/running_totals_fixture.h"
#include "shop/shop_file.h"
#include "shop/test_fixture.h"

namespace zpos {
namespace {

// One unit more than this no longer fits in 64 bits, so kMax followed by 1 is the shortest ledger
// whose sum overflows.
constexpr std::int64_t kMax = INT64_MAX;

// Customers 1 and 2, supplier 1, items 1 and 2, outlets 1 and 2; ledgers
// empty.
class RunningTotals : public test::ShopTest {
protected:
    // The parties, items and second outlet go in by SQL, with no ledger rows, so every total
    // starts from an empty ledger.
    RunningTotals() {
        exec(
            "INSERT INTO outlets(id,code,name,state_code,bill_prefix,return_prefix) "
            "VALUES(2,'B','Branch','27','S2/','R2/')");
        exec("INSERT INTO customers(id,code,name) VALUES(1,'C1','Asha'),(2,'C2','Bala')");
        exec("INSERT INTO suppliers(id,code,name) VALUES(1,'S1','Mills')");
        exec("INSERT INTO items(id,code,name,unit) VALUES(1,'I1','Rice','kg'),(2,'I2','Dal','kg')");
    }
    // On failure ASSERT_TRUE leaves just this helper: the failure is recorded with its SQL, but
    // the calling test goes on to its next statement.
    void exec(const std::string& sql) { ASSERT_TRUE(Result<void>(shop.db.exec(sql))) << sql; }

    // The readers' answers: customer 1's and supplier 1's balance and item
    // 1's stock at outlet 1, each its value or its refusal.
    std::string read_back() {
        // Turns either outcome into text, so one string comparison covers values and refusals
        // alike. A customer or supplier that cannot be read at all shows its error in the same
        // place.
        auto text = [](auto r) { return r ? std::to_string(*r) : r.error().text(); };
        auto c = customer(shop, 1);
        auto s = supplier_by_id(shop, 1);
        return fmt::format("customer {} supplier {} stock {}",
                           text(c ? Result<std::int64_t>(c->due) : std::unexpected(c.error())),
                           text(s ? Result<std::int64_t>(s->due) : std::unexpected(s.error())),
                           text(stock_on_hand(shop, 1, std::nullopt, 1)));
    }
};

// These helpers return the SQL instead of running it, so a history can mix added rows with updates
// and deletes in one list.
std::string txn(std::int64_t customer, std::int64_t amount) {
    return fmt::format("INSERT INTO customer_txns(customer_id,date,kind,amount) VALUES({},'2024-01-01','sale',{})",
                       customer, amount);
}
std::string supplier_txn(std::int64_t amount) {
    return fmt::format("INSERT INTO supplier_txns(supplier_id,date,kind,amount) VALUES(1,'2024-01-01','purchase',{})",
                       amount);
}
// The arguments are item, outlet, quantity, while the statement lists the outlet first: move(1, 2,
// 4000) puts 4000 of item 1 into outlet 2.
std::string move(std::int64_t item, std::int64_t outlet, std::int64_t qty) {
    return fmt::format(
        "INSERT INTO stock_moves(outlet_id,item_id,qty,kind,date) VALUES({},{},{},'adjust','2024-01-01')", outlet, item,
        qty);
}

// Each history changes the ledgers as some save or a damaged file would;
// after each statement the totals agree with the ledgers, and the readers
// answer what summing the ledgers answers.
TEST_F(RunningTotals, AgreeWithTheLedgersThroughEveryChange) {
    // In the first case customer 1 has 500 - 200 + 300 = 600, and the 900 of customer 2 must not
    // show. Positive and negative amounts are totalled apart, so kMax, 1 and -10 overflow the
    // positive side although the balance, 9223372036854775798, fits; the reader must still answer
    // it. After kMax and 1, deleting the 1 and adding -7 gives 9223372036854775800. -kMax and -1
    // reach exactly the lowest 64-bit value, which is no overflow.
    const struct {
        const char* what;
        std::vector<std::string> history;
        const char* read;
    } cases[] = {
        {"rows added of both signs, other keys apart",
         {txn(1, 500), txn(1, -200), txn(2, 900), txn(1, 300), supplier_txn(7000), supplier_txn(-2500),
          move(1, 1, 10000), move(1, 2, 4000), move(2, 1, 50), move(1, 1, -3000)},
         "customer 600 supplier 4500 stock 7000"},
        {"amounts changed, across signs",
         {txn(1, 500), "UPDATE customer_txns SET amount=-800", supplier_txn(10), "UPDATE supplier_txns SET amount=30",
          move(1, 1, 2000), "UPDATE stock_moves SET qty=-1000"},
         "customer -800 supplier 30 stock -1000"},
        {"rows moved to another customer, item and outlet",
         {txn(1, 500), txn(1, 70), "UPDATE customer_txns SET customer_id=2 WHERE amount=500", move(1, 1, 2000),
          move(1, 1, 30), "UPDATE stock_moves SET outlet_id=2 WHERE qty=2000",
          "UPDATE stock_moves SET item_id=2,qty=31 WHERE qty=30", move(1, 1, 5)},
         "customer 70 supplier 0 stock 5"},
        {"rows replaced in place",
         {txn(1, 500), txn(2, 9),
          "INSERT OR REPLACE INTO customer_txns(id,customer_id,date,kind,amount) "
          "SELECT MIN(id),2,'2024-01-01','sale',70 FROM customer_txns",
          move(1, 1, 2000),
          "REPLACE INTO stock_moves(id,outlet_id,item_id,qty,kind,date) "
          "SELECT id,1,1,30,'adjust','2024-01-01' FROM stock_moves"},
         "customer 0 supplier 0 stock 30"},
        {"rows deleted",
         {txn(1, 500), txn(1, 5), "DELETE FROM customer_txns WHERE amount=500", move(1, 1, 9),
          "DELETE FROM stock_moves"},
         "customer 5 supplier 0 stock 0"},
        {"a balance past 64 bits is refused as its sum is",
         {txn(1, kMax), txn(1, 1), move(1, 1, kMax), move(1, 1, 1)},
         "customer database error: integer overflow supplier 0 stock database error: integer overflow"},
        {"debts past 64 bits that receipts bring back within it",
         {txn(1, kMax), txn(1, 1), txn(1, -10)},
         "customer 9223372036854775798 supplier 0 stock 0"},
        {"an unknown total stays unknown when the ledger comes back within range",
         {txn(1, kMax), txn(1, 1), "DELETE FROM customer_txns WHERE amount=1", txn(1, -7)},
         "customer 9223372036854775800 supplier 0 stock 0"},
        {"credit down to the most negative balance",
         {txn(1, -kMax), txn(1, -1)},
         "customer -9223372036854775808 supplier 0 stock 0"},
        {"an amount that is not a whole number",
         {txn(1, 5), "UPDATE customer_txns SET amount=2.5", move(1, 1, 4), "UPDATE stock_moves SET qty='x'"},
         "customer database error: column 12 ((SELECT COALESCE(SUM(amount),0) FROM customer_txns t WHERE "
         "t.customer_id=c.id)) holds a real number where an integer was expected supplier 0 stock database error: "
         "column 0 (COALESCE(SUM(qty),0)) holds a real number where an integer was expected"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // The savepoint lets each history start from empty ledgers and totals.
        exec("SAVEPOINT history");
        for (const auto& sql : c.history) {
            exec(sql);
            // Checked after each statement, so the failure names the one that broke a total, and a
            // later statement cannot hide the error by cancelling it out.
            EXPECT_EQ(test::totals_disagreeing(shop.db), "") << sql;
        }
        EXPECT_EQ(read_back(), c.read);
        // ROLLBACK TO undoes the changes but leaves the savepoint open; RELEASE then removes it,
        // so savepoints do not pile up from case to case.
        exec("ROLLBACK TO history");
        exec("RELEASE history");
    }
}

// A file made before the totals, or one that lost a part of them, gets them
// whole when put into use, filled from its ledgers; a ledger past 64 bits
// leaves its total unknown rather than keeping the file from opening.
TEST_F(RunningTotals, AnOlderFileGetsThemFilledWhenPutIntoUse) {
    // Customer 1 starts at 500 - 120 = 380 and item 1 at outlet 1 at 700. Customer 2 owes kMax +
    // 1, a sum that cannot be stored.
    for (const auto& sql : {txn(1, 500), txn(1, -120), txn(2, kMax), txn(2, 1), supplier_txn(40), move(1, 1, 700),
                            move(1, 2, -3), move(2, 1, 1)})
        exec(sql);
    std::vector<std::string> all_parts;
    // Each totals table has three triggers named after it, such as stock_levels_update. Dropping
    // all of them with their tables gives a file without any totals.
    for (const char* table : {"customer_balances", "supplier_balances", "stock_levels"}) {
        for (const char* when : {"insert", "update", "delete"})
            all_parts.push_back(fmt::format("DROP TRIGGER {}_{}", table, when));
        all_parts.push_back(fmt::format("DROP TABLE {}", table));
    }
    const struct {
        const char* what;
        std::vector<std::string> lost;
        std::vector<std::string> unseen;  // changes made while a part was missing
        const char* read;
    } cases[] = {
        {"made before the totals",
         all_parts,
         {move(1, 1, 5), "UPDATE customer_txns SET amount=501 WHERE amount=500"},
         "customer 381 supplier 40 stock 705"},
        {"a trigger lost",
         {"DROP TRIGGER stock_levels_update"},
         {"UPDATE stock_moves SET qty=qty+5 WHERE item_id=1 AND outlet_id=1"},
         "customer 381 supplier 40 stock 715"},
    };
    // Nothing is rolled back between these cases, so their order matters. The first ends with
    // customer 1 at 501 - 120 = 381 and stock at 700 + 5 = 705. The second adds 5 to both of those
    // stock rows, giving 715, and drops a trigger that the first had to restore.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        for (const auto& sql : c.lost) exec(sql);
        for (const auto& sql : c.unseen) exec(sql);
        // In the second case the totals table still exists but holds the old 705, so putting back
        // the trigger alone would not do: the totals must be filled again from the ledger.
        ASSERT_TRUE(start_using(shop));
        EXPECT_EQ(test::totals_disagreeing(shop.db), "");
        // An unknown total is stored as NULL, and COALESCE makes it a text that can be compared.
        EXPECT_EQ(test::text_of(shop.db, "SELECT COALESCE(up,'null') FROM customer_balances WHERE customer_id=2"),
                  "null");
        EXPECT_EQ(read_back(), c.read);
    }
}

}  // namespace
}  // namespace zpos
