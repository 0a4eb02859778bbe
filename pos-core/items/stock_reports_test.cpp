/*
 * Checks stock_report and expiry_report against a shop with two outlets, from rows and stock moves
 * the tests write themselves. Each test fills the tables first and then reads the report back,
 * comparing it whole, so a row too many, a missing row or a wrong order fails as surely as a wrong
 * figure. Quantities are in thousandths and money in paise throughout. The stock tests cover
 * value, rounding, the low flag, overflow and which rows appear; the expiry test covers the date
 * limits, the stock filter and the expired flag.
 */
#include "items/stock_reports.h"

#include <cstdint>
#include <limits>

#include <gtest/gtest.h>

#include "items/stock.h"
#include "shop/test_fixture.h"

namespace zpos {
namespace {

using test::must;

// The two ends of the 64-bit range, used as quantity and cost to drive the value sum to its
// limits.
constexpr std::int64_t kMax = std::numeric_limits<std::int64_t>::max();
constexpr std::int64_t kMin = std::numeric_limits<std::int64_t>::min();

// A shop with a branch (outlet 2). Items, variants and batches are written
// straight into the file; stock through the one writer of moves.
class StockReports : public test::ShopTest {
protected:
    // The expected lines below spell the branch's id as 2, so they hold only while add_branch()
    // returns that id.
    StockReports() : branch(add_branch()) {}

    // An ASSERT needs a function returning void and, when it fails, leaves only this helper: the
    // test goes on without the row, so look at the first failure before the later ones.
    void exec(std::string_view sql) { ASSERT_TRUE(Result<void>(shop.db.exec(sql))) << sql; }
    // Five integers in a row, so swapped arguments still compile: outlet, item, variant, batch,
    // then the signed quantity. 0 stands for no variant or no batch. The move's own cost is
    // written as 0, which shows that the report values stock at the item's cost and not at the
    // cost of its moves.
    void move(std::int64_t outlet, std::int64_t item, std::int64_t variant, std::int64_t batch, std::int64_t qty) {
        ASSERT_TRUE(write_stock_move(shop, outlet, item, variant, batch, qty, 0, "adjust", 0, "2025-01-01", "t"));
    }

    std::int64_t branch;
};

TEST_F(StockReports, ValueAtCostAndLowFlags) {
    // The value is cost times quantity over 1000, as the cost is for a whole unit: 4500 paise at
    // 2500 thousandths gives 11250.
    const struct {
        std::int64_t cost, qty, reorder_level;
        std::int64_t value;
        bool low;
    } cases[] = {
        {4500, 2500, 0, 11250, false},
        {4500, -3000, 1000, 0, true},  // sold beyond the stock: worth nothing, and low
        {4500, 0, 0, 0, false},        // no reorder level: never low
        {4500, -3000, 0, 0, false},
        {5000, 5000, 5000, 25000, true},  // at the level is low
        {5000, 5001, 5000, 25005, false},
        {333, 1500, 0, 500, false},  // 499.5 rounds away from zero
        {333, 1499, 0, 499, false},  // 499.167
        {5000, -2000, 0, 0, false},
        {1000, kMax, 0, kMax, false},  // the product needs 128 bits, the value fits
        {1, kMax, kMax, 9223372036854776, true},
        {kMax, 1000, 0, kMax, false},
        {kMax, 1, 0, 9223372036854776, false},
        {kMax, kMin, 1, 0, true},
    };
    // Both lists are filled in case order, which has to be the report's order as well.
    std::vector<StockRow> expected, low;
    std::int64_t id = 0;
    for (const auto& c : cases) {
        ++id;
        // The number is padded to two digits because the report sorts by name as text: without it
        // "Item 10" would come before "Item 2" and the rows would no longer line up with the
        // cases.
        exec(
            fmt::format("INSERT INTO items(id,code,name,unit,cost,reorder_level) VALUES({0},'C{0}','Item {0:02}',"
                        "'kg',{1},{2})",
                        id, c.cost, c.reorder_level));
        // Each case has an item of its own, so the extreme quantities are never added to one
        // another. The stock is at outlet 1, while the rows expected carry outlet 0, the one asked
        // for.
        move(1, id, 0, 0, c.qty);
        StockRow row{.outlet_id = 0,
                     .item_id = id,
                     .variant_id = 0,
                     .code = fmt::format("C{}", id),
                     .name = fmt::format("Item {:02}", id),
                     .variant = "",
                     .unit = "kg",
                     .qty = c.qty,
                     .value = c.value,
                     .reorder_level = c.reorder_level,
                     .low = c.low};
        expected.push_back(row);
        if (c.low) low.push_back(row);
    }
    auto rows = must(stock_report(shop, 0, false));
    // Stops here on a wrong count, since the loop below indexes both lists with the same number.
    ASSERT_EQ(rows.size(), expected.size());
    for (std::size_t i = 0; i < rows.size(); ++i) EXPECT_EQ(rows[i], expected[i]) << "case " << i + 1;
    // Cases 2, 5, 11 and 14, unchanged and in the same order as in the full list.
    EXPECT_EQ(must(stock_report(shop, 0, true)), low);
}

// The value 85070591730234615847396907784232501 paise has no 64-bit form:
// the report refuses it as it refuses a ledger sum past 64 bits, rather than
// showing it cut to a negative figure.
TEST_F(StockReports, AValueBeyond64BitsIsRefusedNotCut) {
    // Cost and quantity are both the largest 64-bit number, so even after the division by 1000 the
    // value is far out of range.
    exec(fmt::format("INSERT INTO items(id,code,name,unit,cost) VALUES(1,'C1','Gold','g',{})", kMax));
    move(1, 1, 0, 0, kMax);
    // One such row fails the whole report. The value is worked out before the low filter, so
    // asking for low rows only would not get past it either.
    auto rows = stock_report(shop, 0, false);
    ASSERT_FALSE(rows);
    EXPECT_EQ(rows.error().text(), "database error: integer overflow");
}

TEST_F(StockReports, RowsPerActiveVariantOfActiveGoodsByNameAtTheOutletAsked) {
    // In byte order "Zebra" comes before "apple".
    exec(
        "INSERT INTO items(id,code,name,unit,cost,active,is_service) VALUES"
        "(1,'AP','apple','kg',100,1,0),(2,'SH','Shirt','pcs',1000,1,0),(3,'OLD','Old stock','pcs',10,0,0),"
        "(4,'FIT','Fitting','hr',500,1,1),(5,'ZB','Zebra','pcs',20,1,0),(6,'CAP','Cap','pcs',50,1,0)");
    // Shirt keeps three active variants, of which 14 never gets a move; Cap has only an inactive
    // one, so it falls back to a row of its own.
    exec(
        "INSERT INTO variants(id,item_id,size,colour,active) VALUES(11,2,'M','Red',1),(13,2,'','Blue',1),"
        "(12,2,'L','',0),(14,2,'S','',1),(15,6,'Free','',0)");
    move(1, 1, 0, 0, 2000);
    move(branch, 1, 0, 0, 500);
    move(1, 2, 0, 0, 9000);  // left on the item before it had variants
    move(1, 2, 11, 0, 3000);
    move(branch, 2, 11, 0, 1000);
    move(1, 2, 12, 0, 4000);  // on a deactivated variant
    move(branch, 2, 13, 0, 1500);
    // Stock on an inactive item, which must not bring the item into the list.
    move(1, 3, 0, 0, 1000);
    move(1, 6, 15, 0, 700);  // the cap's only variant is inactive
    move(1, 6, 0, 0, 300);

    auto report = [&](std::int64_t outlet) {
        std::vector<std::string> out;
        for (const auto& r : must(stock_report(shop, outlet, false)))
            out.push_back(fmt::format("{} {}/{} {} [{}] {} {} {}", r.outlet_id, r.item_id, r.variant_id, r.name,
                                      r.variant, r.unit, r.qty, r.value));
        return out;
    };
    // Shirt 11 adds both outlets, 3000 + 1000. The 9000 on the bare shirt and the 4000 on variant
    // 12 appear nowhere, and Cap shows its own 300 without the 700 on variant 15: 300 thousandths
    // at 50 paise are 15.
    EXPECT_EQ(report(0), (std::vector<std::string>{
                             "0 6/0 Cap [] pcs 300 15",
                             "0 2/11 Shirt [M / Red] pcs 4000 4000",
                             "0 2/13 Shirt [Blue] pcs 1500 1500",
                             "0 2/14 Shirt [S] pcs 0 0",
                             "0 5/0 Zebra [] pcs 0 0",
                             "0 1/0 apple [] kg 2500 250",
                         }));
    // The outlet narrows only the sums, not the rows: the same six lines come back, with 0 where
    // this outlet has no stock.
    EXPECT_EQ(report(1), (std::vector<std::string>{
                             "1 6/0 Cap [] pcs 300 15",
                             "1 2/11 Shirt [M / Red] pcs 3000 3000",
                             "1 2/13 Shirt [Blue] pcs 0 0",
                             "1 2/14 Shirt [S] pcs 0 0",
                             "1 5/0 Zebra [] pcs 0 0",
                             "1 1/0 apple [] kg 2000 200",
                         }));
    EXPECT_EQ(report(branch), (std::vector<std::string>{
                                  "2 6/0 Cap [] pcs 0 0",
                                  "2 2/11 Shirt [M / Red] pcs 1000 1000",
                                  "2 2/13 Shirt [Blue] pcs 1500 1500",
                                  "2 2/14 Shirt [S] pcs 0 0",
                                  "2 5/0 Zebra [] pcs 0 0",
                                  "2 1/0 apple [] kg 500 50",
                              }));
}

// Today is 2025-03-15 and the report looks up to 2025-04-30. Every batch has
// its stock at the main outlet unless the case says otherwise.
TEST_F(StockReports, ExpiryRowsInStockUpToTheDateMarkedAgainstToday) {
    exec(
        "INSERT INTO items(id,code,name,track_batches,active) VALUES(1,'P','Paracetamol',1,1),"
        "(2,'C','Cough syrup',1,1),(3,'D','Discontinued drops',1,0)");
    const struct {
        std::int64_t id;
        std::int64_t item;
        const char* no;
        const char* expiry;
        std::int64_t main, branch;
    } made[] = {
        {1, 1, "ON-UNTIL", "2025-04-30", 1000, 0},
        {2, 1, "AFTER-UNTIL", "2025-05-01", 1000, 0},
        {3, 1, "LAST-MONTH", "2025-02-10", 2500, 0},
        {4, 1, "SOLD-OUT", "2025-03-01", 0, 0},
        {5, 1, "OVERSOLD", "2025-03-02", -500, 0},
        {6, 2, "TODAY", "2025-03-15", 1, 0},
        {7, 2, "YESTERDAY", "2025-03-14", 3000, 0},
        {8, 2, "UNDATED", "", 5000, 0},
        {9, 3, "INACTIVE", "2025-04-01", 700, 0},
        // Same expiry as TODAY: after it, by id.
        {10, 1, "TODAY-TOO", "2025-03-15", 400, 0},
        {11, 2, "AT-BRANCH", "2025-04-02", 0, 800},
        {12, 2, "BOTH", "2025-04-03", 200, -200},
    };
    // A quantity of 0 writes no move at all, so SOLD-OUT tests a batch whose sum has no rows to
    // add, not one whose moves cancel out.
    for (const auto& m : made) {
        exec(fmt::format("INSERT INTO batches(id,item_id,batch_no,expiry) VALUES({},{},'{}','{}')", m.id, m.item, m.no,
                         m.expiry));
        if (m.main != 0) move(1, m.item, 0, m.id, m.main);
        if (m.branch != 0) move(branch, m.item, 0, m.id, m.branch);
    }
    auto report = [&](std::int64_t outlet, const char* today, const char* until) {
        std::vector<std::string> out;
        for (const auto& r : must(expiry_report(shop, outlet, today, until)))
            out.push_back(fmt::format("{} {} {} {} {}{}", r.item_id, r.name, r.batch_no, r.expiry, r.qty,
                                      r.expired ? " expired" : ""));
        return out;
    };
    // AFTER-UNTIL is one day too late, SOLD-OUT and OVERSOLD have nothing left, and AT-BRANCH has
    // its stock elsewhere. TODAY is listed but not expired, and a single thousandth is enough to
    // keep it in.
    EXPECT_EQ(report(1, "2025-03-15", "2025-04-30"), (std::vector<std::string>{
                                                         "1 Paracetamol LAST-MONTH 2025-02-10 2500 expired",
                                                         "2 Cough syrup YESTERDAY 2025-03-14 3000 expired",
                                                         "2 Cough syrup TODAY 2025-03-15 1",
                                                         "1 Paracetamol TODAY-TOO 2025-03-15 400",
                                                         "3 Discontinued drops INACTIVE 2025-04-01 700",
                                                         "2 Cough syrup BOTH 2025-04-03 200",
                                                         "1 Paracetamol ON-UNTIL 2025-04-30 1000",
                                                     }));
    // Across all outlets BOTH comes to 200 - 200 = 0 and drops out, though the main outlet alone
    // still lists it; AT-BRANCH comes in.
    EXPECT_EQ(report(0, "2025-03-15", "2025-04-30"), (std::vector<std::string>{
                                                         "1 Paracetamol LAST-MONTH 2025-02-10 2500 expired",
                                                         "2 Cough syrup YESTERDAY 2025-03-14 3000 expired",
                                                         "2 Cough syrup TODAY 2025-03-15 1",
                                                         "1 Paracetamol TODAY-TOO 2025-03-15 400",
                                                         "3 Discontinued drops INACTIVE 2025-04-01 700",
                                                         "2 Cough syrup AT-BRANCH 2025-04-02 800",
                                                         "1 Paracetamol ON-UNTIL 2025-04-30 1000",
                                                     }));
    // BOTH stands at -200 here, so it is left out like any batch without stock.
    EXPECT_EQ(report(branch, "2025-03-15", "2025-04-30"),
              (std::vector<std::string>{"2 Cough syrup AT-BRANCH 2025-04-02 800"}));
    // Looking back only: `expired` still compares with today, not with the
    // date the list ends on.
    EXPECT_EQ(report(1, "2025-03-15", "2025-03-14"), (std::vector<std::string>{
                                                         "1 Paracetamol LAST-MONTH 2025-02-10 2500 expired",
                                                         "2 Cough syrup YESTERDAY 2025-03-14 3000 expired",
                                                     }));
    // Seen from an earlier today, the same two batches lie ahead and lose the mark.
    EXPECT_EQ(report(1, "2025-01-01", "2025-03-14"), (std::vector<std::string>{
                                                         "1 Paracetamol LAST-MONTH 2025-02-10 2500",
                                                         "2 Cough syrup YESTERDAY 2025-03-14 3000",
                                                     }));
    EXPECT_EQ(report(1, "2025-03-15", ""), std::vector<std::string>{});
}

}  // namespace
}  // namespace zpos
