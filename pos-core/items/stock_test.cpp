#include "items/stock.h"

#include <gtest/gtest.h>

#include "shop/test_fixture.h"

namespace zpos {
namespace {

using test::must;

// A shop with a branch (outlet 2) beside the main outlet (1). Items and
// batches are written straight into the file: batches come with purchases.
class StockTest : public test::ShopTest {
protected:
    StockTest() : branch(add_branch()) {}

    void exec(std::string_view sql) { ASSERT_TRUE(Result<void>(shop.db.exec(sql))) << sql; }
    void move(std::int64_t outlet, std::int64_t item, std::int64_t variant, std::int64_t batch, std::int64_t qty) {
        ASSERT_TRUE(write_stock_move(shop, outlet, item, variant, batch, qty, 0, "adjust", 0, "2025-01-01", "t"));
    }
    std::int64_t moves() { return int_of("SELECT COUNT(*) FROM stock_moves"); }

    std::int64_t branch;
};

TEST_F(StockTest, AMoveIsWrittenAsGivenWithAbsentVariantAndBatchAsZero) {
    exec("INSERT INTO items(id,code,name) VALUES(1,'R','Rice')");
    ASSERT_TRUE(write_stock_move(shop, 1, 1, std::nullopt, std::nullopt, -1500, 4000, "sale", 17, "2025-02-03", ""));
    ASSERT_TRUE(write_stock_move(shop, branch, 1, 11, 21, 500, 3900, "adjust", 0, "2025-02-04", "count"));
    EXPECT_EQ(text_of("SELECT group_concat(outlet_id||'/'||item_id||'/'||variant_id||'/'||batch_id||'/'||qty||'/'||"
                      "cost||'/'||kind||'/'||ref_id||'/'||date||'/'||note,' | ') FROM (SELECT * FROM stock_moves "
                      "ORDER BY id)"),
              "1/1/0/0/-1500/4000/sale/17/2025-02-03/ | 2/1/11/21/500/3900/adjust/0/2025-02-04/count");
    EXPECT_EQ(int_of("SELECT COUNT(*) FROM stock_moves WHERE at<>''"), 2);

    // An outlet that does not exist fails the insert and leaves no row.
    auto refused = write_stock_move(shop, 9, 1, std::nullopt, std::nullopt, 1000, 0, "adjust", 0, "2025-02-04", "x");
    ASSERT_FALSE(refused);
    EXPECT_EQ(refused.error().text(), "database error: FOREIGN KEY constraint failed");
    EXPECT_EQ(moves(), 2);
}

// The caller's document owns the transaction: the moves go with it, and a
// later stock query inside it already sees them.
TEST_F(StockTest, MovesBelongToTheCallersTransaction) {
    exec("INSERT INTO items(id,code,name) VALUES(1,'R','Rice')");
    {
        auto tx = must(Result<db::Transaction>(db::Transaction::begin(shop.db)));
        ASSERT_TRUE(write_stock_move(shop, 1, 1, std::nullopt, std::nullopt, 2000, 0, "purchase", 1, "2025-02-03", ""));
        ASSERT_TRUE(write_stock_move(shop, 1, 1, std::nullopt, std::nullopt, -500, 0, "sale", 2, "2025-02-03", ""));
        EXPECT_EQ(must(stock_on_hand(shop, 1, std::nullopt, 1)), 1500);
    }
    EXPECT_EQ(moves(), 0);
    EXPECT_EQ(must(stock_on_hand(shop, 1, std::nullopt, 1)), 0);
}

TEST_F(StockTest, StockOnHandCountsEachVariantApartAndAllBatchesTogether) {
    exec("INSERT INTO items(id,code,name) VALUES(1,'S','Shirt'),(2,'T','Trousers'),(3,'U','Unsold')");
    move(1, 1, 0, 0, 5000);
    move(1, 1, 0, 21, 250);
    move(branch, 1, 0, 0, 2000);
    move(1, 1, 11, 0, 3000);
    move(branch, 1, 11, 0, -700);
    move(1, 2, 12, 0, 4000);
    const struct {
        std::int64_t item;
        std::optional<std::int64_t> variant;
        std::int64_t outlet;
        std::int64_t stock;
    } cases[] = {
        {1, std::nullopt, 0, 7250}, {1, std::nullopt, 1, 5250}, {1, 0, 2, 2000},         {1, 11, 0, 2300},
        {1, 11, 1, 3000},           {1, 11, 2, -700},           {1, 12, 0, 0},           {2, std::nullopt, 0, 0},
        {2, 12, 0, 4000},           {3, std::nullopt, 0, 0},    {1, std::nullopt, 9, 0},
    };
    for (const auto& c : cases)
        EXPECT_EQ(must(stock_on_hand(shop, c.item, c.variant, c.outlet)), c.stock)
            << c.item << "/" << c.variant.value_or(-1) << " at " << c.outlet;
}

TEST_F(StockTest, BatchesComeFirstExpiringFirstWithTheirStock) {
    exec("INSERT INTO items(id,code,name,track_batches) VALUES(1,'P','Paracetamol',1),(2,'C','Cough syrup',1)");
    exec(
        "INSERT INTO batches(id,item_id,batch_no,expiry,mrp,price,cost) VALUES"
        "(1,1,'MAR','2025-03-31',3000,NULL,1800),(2,1,'JAN','2025-01-31',3000,2900,1700),"
        "(3,1,'OPEN-A','',2500,NULL,1500),(4,2,'OTHER','2024-01-01',100,NULL,50),"
        "(5,1,'OPEN-B','',2500,NULL,1500),(6,1,'JAN-2','2025-01-31',3100,NULL,1750),"
        "(7,1,'EMPTY','2025-02-15',0,NULL,0)");
    move(1, 1, 0, 1, 4000);
    move(branch, 1, 0, 1, 1000);
    move(1, 1, 0, 2, 2000);
    move(1, 1, 0, 2, -2500);
    move(branch, 1, 0, 6, 1500);
    move(1, 2, 0, 4, 9000);

    const std::vector<Batch> everywhere = {
        {2, 1, "JAN", "2025-01-31", 3000, 2900, 1700, -500},
        {6, 1, "JAN-2", "2025-01-31", 3100, std::nullopt, 1750, 1500},
        {7, 1, "EMPTY", "2025-02-15", 0, std::nullopt, 0, 0},
        {1, 1, "MAR", "2025-03-31", 3000, std::nullopt, 1800, 5000},
        {3, 1, "OPEN-A", "", 2500, std::nullopt, 1500, 0},
        {5, 1, "OPEN-B", "", 2500, std::nullopt, 1500, 0},
    };
    EXPECT_EQ(must(batches(shop, 1, 0)), everywhere);

    std::vector<std::int64_t> at_main, at_branch;
    for (const auto& b : must(batches(shop, 1, 1))) at_main.push_back(b.stock);
    for (const auto& b : must(batches(shop, 1, branch))) at_branch.push_back(b.stock);
    EXPECT_EQ(at_main, (std::vector<std::int64_t>{-500, 0, 0, 4000, 0, 0}));
    EXPECT_EQ(at_branch, (std::vector<std::int64_t>{0, 1500, 0, 1000, 0, 0}));
    EXPECT_EQ(must(batches(shop, 99, 0)), std::vector<Batch>{});
}

// Batch A expires 2025-03-31, batch B 2025-06-30; C has no expiry. Stock in
// thousandths at the outlet picked from (1), with some stock of each at the
// branch too, which never counts there.
TEST_F(StockTest, PickBatchPrefersTheFirstThatCoversThenAnyWithStock) {
    const struct {
        std::int64_t a, b, c;
        std::int64_t qty;
        const char* date;
        const char* picked;
    } cases[] = {
        {1000, 5000, 0, 2000, "2025-03-31", "B"},   // A expires that day but is short
        {1000, 0, 0, 2000, "2025-03-31", "A"},      // nothing covers: the first with stock
        {1000, 5000, 0, 2000, "2025-04-01", "B"},   // A has expired
        {1000, 0, 0, 2000, "2025-04-01", "none"},   // A has expired and B is empty
        {3000, 5000, 0, 2000, "2025-03-31", "A"},   // A covers and expires first
        {2000, 5000, 0, 2000, "2025-01-01", "A"},   // exactly covered
        {-1000, 0, 0, 500, "2025-01-01", "none"},   // sold beyond its stock: never picked
        {-1000, 1, 0, 500, "2025-01-01", "B"},      // one thousandth is some stock
        {0, 0, 9000, 2000, "2030-01-01", "C"},      // an undated batch never expires
        {500, 600, 9000, 2000, "2025-01-01", "C"},  // the undated batch covers, the dated ones do not
        {0, 0, 0, 2000, "2025-01-01", "none"},
    };
    std::int64_t item_id = 0;
    for (const auto& c : cases) {
        ++item_id;
        SCOPED_TRACE(testing::Message() << "case " << item_id);
        exec(fmt::format("INSERT INTO items(id,code,name,track_batches) VALUES({0},'I{0}','Item {0}',1)", item_id));
        const struct {
            const char* no;
            const char* expiry;
            std::int64_t stock;
        } made[] = {{"C", "", c.c}, {"B", "2025-06-30", c.b}, {"A", "2025-03-31", c.a}};
        for (const auto& m : made) {
            exec(fmt::format("INSERT INTO batches(item_id,batch_no,expiry) VALUES({},'{}','{}')", item_id, m.no,
                             m.expiry));
            std::int64_t batch_id = shop.db.last_insert_rowid();
            if (m.stock != 0) move(1, item_id, 0, batch_id, m.stock);
            move(branch, item_id, 0, batch_id, 7000);
        }
        auto picked = must(pick_batch(shop, item_id, 1, c.qty, c.date));
        EXPECT_EQ(picked ? picked->batch_no : "none", c.picked);
    }
    // Over all outlets the branch's stock counts too.
    auto everywhere = must(pick_batch(shop, item_id, 0, 2000, "2025-01-01"));
    ASSERT_TRUE(everywhere);
    EXPECT_EQ(everywhere->batch_no, "A");
    EXPECT_EQ(everywhere->stock, 7000);
}

TEST(RequireBatch, NamesTheLineWhenThereIsNone) {
    auto missing = require_batch(std::nullopt, "Paracetamol");
    ASSERT_FALSE(missing);
    EXPECT_EQ(missing.error(), PosError::message("Paracetamol: unknown batch"));
    Batch b{.id = 4, .item_id = 1, .batch_no = "B4", .expiry = "", .mrp = 0, .price = {}, .cost = 10, .stock = 5};
    EXPECT_EQ(must(require_batch(b, "Paracetamol")), b);
}

}  // namespace
}  // namespace zpos
