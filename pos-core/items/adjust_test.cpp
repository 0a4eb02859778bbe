/*
 * Runs adjust_stock and transfer_stock on a shop with known stock and checks what they leave in
 * the database. The fixture's constructor writes items, variants, batches and opening moves, then
 * records how many moves there are. Tests of accepted calls compare the stored moves and audit
 * rows as slash-separated text, so a wrong cost, sign or reference shows as a plain difference.
 * Tests of refused calls compare the error text, then check that the row counts have not changed.
 * The cases of one table share one database, so what an accepted case writes is still there for
 * the next.
 */
#include "items/adjust.h"

#include <gtest/gtest.h>

#include "items/stock.h"
#include "shop/settings.h"
#include "shop/test_fixture.h"

namespace zpos {
namespace {

using test::must;

using Lines = std::vector<StockLineIn>;

// A stock move as outlet/item/variant/batch/qty/cost/kind/ref_id/date/note.
constexpr const char* kMoveText =
    "outlet_id||'/'||item_id||'/'||variant_id||'/'||batch_id||'/'||qty||'/'||cost||'/'||kind||'/'||ref_id||'/'||"
    "date||'/'||note";

// A shop with a branch (outlet 2) and a few items written straight into the
// file, with stock at the main outlet (1):
//   1 Rice      cost 4000, no batches but batch 11 (cost 3900)   5 units
//   2 Syrup     cost 9000, batches 21 (cost 8500), 22 (8700)     batch 21: 1 unit
//   3 Shirt     cost 30000, variants 31 (active), 32 (inactive)  variant 31: 3 units
//   4 Drops     cost 500, batch 41 (cost 450)                    batch 41: 5 units
//   5 Sugar     cost 4200                                        1.5 units
//   6 Salt      cost 2000                                        -0.75 units
class StockChanges : public test::ShopTest {
protected:
    // The branch is added in the initialiser list, before the body runs. Items go in before the
    // variants and batches that name their ids, and the moves come last.
    StockChanges() : branch(add_branch()) {
        exec(
            "INSERT INTO items(id,code,name,cost,track_batches) VALUES(1,'R','Rice',4000,0),(2,'SY','Syrup',9000,1),"
            "(3,'SH','Shirt',30000,0),(4,'DR','Drops',500,1),(5,'SU','Sugar',4200,0),(6,'SA','Salt',2000,0)");
        exec("INSERT INTO variants(id,item_id,size,active) VALUES(31,3,'M',1),(32,3,'L',0)");
        // Every batch cost differs from its item's cost (3900 against 4000, 8500 and 8700 against
        // 9000, 450 against 500), so the cost in a stored move tells which of the two was used.
        exec(
            "INSERT INTO batches(id,item_id,batch_no,expiry,cost) VALUES(11,1,'R-1','',3900),"
            "(21,2,'S-1','2026-01-31',8500),(22,2,'S-2','2026-02-28',8700),(41,4,'D-1','2026-03-31',450)");
        seed(1, std::nullopt, std::nullopt, 5000);
        seed(2, std::nullopt, 21, 1000);
        seed(3, 31, std::nullopt, 3000);
        seed(4, std::nullopt, 41, 5000);
        seed(5, std::nullopt, std::nullopt, 1500);
        // write_stock_move does not check stock, so an item can start below zero. The refusal that
        // reports -0.75 of Salt depends on this row.
        seed(6, std::nullopt, std::nullopt, -750);
        // Must stay after the last seed(): a move seeded later would be counted as one written by
        // the code under test.
        seeded_moves = moves();
    }

    // ASSERT_TRUE returns from the enclosing function, which a constructor does not allow, so the
    // assertions sit in void helpers such as this one. A failure leaves the helper alone and the
    // constructor runs on, but gtest then skips the test body.
    void exec(std::string_view sql) { ASSERT_TRUE(Result<void>(shop.db.exec(sql))) << sql; }
    // Seeds at the main outlet with cost 0, so a cost such as 4000 in an expected move must have
    // come from the item or batch row and not from an earlier move.
    void seed(std::int64_t item, std::optional<std::int64_t> variant, std::optional<std::int64_t> batch,
              std::int64_t qty) {
        ASSERT_TRUE(write_stock_move(shop, 1, item, variant, batch, qty, 0, "purchase", 0, "2025-01-01", ""));
    }
    // Loads the settings and changes one flag before saving, so the others keep their values.
    void allow_negative_stock(bool allow) {
        Settings s = must(load_settings(shop));
        s.allow_negative_stock = allow;
        ASSERT_TRUE(save_settings_json(shop, s));
    }

    std::int64_t moves() { return int_of("SELECT COUNT(*) FROM stock_moves"); }
    // The moves written since the seed, oldest first.
    std::string new_moves() {
        // The rows are sorted in the subquery because the order has to be set before group_concat
        // joins them. group_concat gives NULL over no rows, which COALESCE turns into an empty
        // text.
        return text_of(
            fmt::format("SELECT COALESCE(group_concat({},' | '),'') FROM (SELECT * FROM stock_moves "
                        "WHERE id>{} ORDER BY id)",
                        kMoveText, seeded_moves));
    }
    // In SQL, joining with || gives NULL as soon as one part is NULL. The expected texts with 0
    // for variant and batch therefore also show that a missing one is stored as 0.
    std::string last_move() {
        return text_of(fmt::format("SELECT {} FROM stock_moves ORDER BY id DESC LIMIT 1", kMoveText));
    }
    std::string last_audit() {
        return text_of(
            "SELECT user||'/'||action||'/'||entity||'/'||entity_id||'/'||detail FROM audit_log "
            "ORDER BY id DESC LIMIT 1");
    }
    // Without a variant this is the stock of the item itself, not a sum over its variants: Shirt
    // has 0 here while its variant 31 holds 3000.
    std::int64_t stock(std::int64_t item, std::optional<std::int64_t> variant, std::int64_t outlet) {
        return must(stock_on_hand(shop, item, variant, outlet));
    }
    // Repeats the sum transfer_stock takes for a batch line; that helper is in an unnamed
    // namespace and cannot be called from here.
    std::int64_t batch_stock(std::int64_t batch, std::int64_t outlet) {
        return int_of(fmt::format("SELECT COALESCE(SUM(qty),0) FROM stock_moves WHERE batch_id={} AND outlet_id={}",
                                  batch, outlet));
    }

    // Expected texts and some cases write this id as a plain 2, so the branch has to be the shop's
    // second outlet.
    std::int64_t branch;
    // Used both as a row count and, in new_moves(), as the highest seeded id. The second use holds
    // as long as the seeded ids run from 1 without a gap.
    std::int64_t seeded_moves = 0;
};

using Adjustments = StockChanges;
using Transfers = StockChanges;

// The cases show the cost falling back from batch to item: Rice alone is written at 4000, Rice
// with batch 11 at 3900. They also show the reason trimmed, variant 0 stored like no variant, and
// the audit text in units with a sign, so -7 thousandths reads -0.007 and 2500 reads +2.5.
TEST_F(Adjustments, OneMoveAtTheBatchsElseTheItemsCostAndItsAuditRow) {
    const struct {
        std::int64_t outlet;
        StockLineIn line;
        const char* reason;
        const char* move;
        const char* audit;
    } cases[] = {
        {1,
         {1, std::nullopt, std::nullopt, -500},
         " broken\t",
         "1/1/0/0/-500/4000/adjust/0/2025-02-10/broken",
         "Asha/adjust/stock/1/Rice -0.5 (broken)"},
        {2,
         {1, std::nullopt, std::nullopt, 2500},
         "count",
         "2/1/0/0/2500/4000/adjust/0/2025-02-10/count",
         "Asha/adjust/stock/1/Rice +2.5 (count)"},
        // A batch is taken on an item that does not track batches, too.
        {1,
         {1, std::nullopt, 11, 1000},
         "found",
         "1/1/0/11/1000/3900/adjust/0/2025-02-10/found",
         "Asha/adjust/stock/1/Rice +1 (found)"},
        {1,
         {2, std::nullopt, 22, -7},
         "sample",
         "1/2/0/22/-7/8700/adjust/0/2025-02-10/sample",
         "Asha/adjust/stock/2/Syrup -0.007 (sample)"},
        {1,
         {3, 31, std::nullopt, 2000},
         "count",
         "1/3/31/0/2000/30000/adjust/0/2025-02-10/count",
         "Asha/adjust/stock/3/Shirt +2 (count)"},
        // A deactivated variant's stock can still be corrected.
        {1,
         {3, 32, std::nullopt, -1000},
         "lost",
         "1/3/32/0/-1000/30000/adjust/0/2025-02-10/lost",
         "Asha/adjust/stock/3/Shirt -1 (lost)"},
        {1,
         {3, 0, std::nullopt, 1000},
         "count",
         "1/3/0/0/1000/30000/adjust/0/2025-02-10/count",
         "Asha/adjust/stock/3/Shirt +1 (count)"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.move);
        // Counted afresh for each case, since the moves of the earlier cases stay.
        std::int64_t before = moves();
        std::int64_t audits = audit_rows();
        ASSERT_TRUE(adjust_stock(shop, c.outlet, c.line, "2025-02-10", c.reason));
        // The newest row alone could be one left from before, so the count must also have grown by
        // exactly one.
        EXPECT_EQ(moves(), before + 1);
        EXPECT_EQ(last_move(), c.move);
        EXPECT_EQ(audit_rows(), audits + 1);
        EXPECT_EQ(last_audit(), c.audit);
    }
}

// A count that finds less than the books say is recorded whatever the
// settings say about selling below zero.
TEST_F(Adjustments, MayTakeStockBelowZeroEvenWhenSalesMayNot) {
    allow_negative_stock(false);
    ASSERT_TRUE(adjust_stock(shop, 1, {5, std::nullopt, std::nullopt, -4000}, "2025-02-10", "spilt"));
    // 1500 seeded less 4000 gives -2500.
    EXPECT_EQ(stock(5, std::nullopt, 1), -2500);
}

// Most cases break several rules at once and expect the error of the check that comes first; later
// cases mend that fault and reach the next check. The order held here is login, role, date,
// reason, zero change, item, batch. The blank reason has a UTF-8 no-break space between its
// spaces, which trim removes as well.
TEST_F(Adjustments, RefusalsInOrderWriteNothing) {
    add_user("Ravi", Role::Cashier);
    const struct {
        const char* user;  // nullptr: nobody logged in
        std::int64_t outlet;
        StockLineIn line;
        const char* date;
        const char* reason;
        const char* error;
    } cases[] = {
        {nullptr, 1, {99, std::nullopt, std::nullopt, 0}, "x", "", "please log in first"},
        {"Ravi", 1, {99, std::nullopt, std::nullopt, 0}, "x", "", "Ravi cannot do this; ask the owner or a manager"},
        {"Asha", 1, {99, std::nullopt, std::nullopt, 0}, "2025-02-30", "", "'2025-02-30' is not a valid date"},
        // Reason and quantity are checked before the item is looked for.
        {"Asha",
         1,
         {99, std::nullopt, std::nullopt, 0},
         "2025-02-10",
         " \xC2\xA0 ",
         "give a reason for the adjustment"},
        {"Asha", 1, {99, std::nullopt, std::nullopt, 0}, "2025-02-10", "count", "the change is zero"},
        {"Asha", 1, {99, std::nullopt, std::nullopt, 5}, "2025-02-10", "count", "not found: item 99"},
        {"Asha", 1, {2, std::nullopt, std::nullopt, 5}, "2025-02-10", "count", "choose the batch to adjust"},
        {"Asha", 1, {2, std::nullopt, 41, 5}, "2025-02-10", "count", "not found: batch"},
        {"Asha", 1, {1, std::nullopt, 0, 5}, "2025-02-10", "count", "not found: batch"},
        {"Asha",
         9,
         {1, std::nullopt, std::nullopt, 5},
         "2025-02-10",
         "count",
         "database error: FOREIGN KEY constraint failed"},
    };
    // Taken after add_user but before the logins of the loop, so the final comparison also relies
    // on login() and logout() adding no audit row.
    std::int64_t audits = audit_rows();
    for (const auto& c : cases) {
        if (c.user) login(c.user);
        else logout();
        auto r = adjust_stock(shop, c.outlet, c.line, c.date, c.reason);
        ASSERT_FALSE(r) << c.error;
        EXPECT_EQ(r.error().text(), c.error);
    }
    // The unknown outlet is refused by the foreign key during the insert itself; the other cases
    // return before anything is written.
    EXPECT_EQ(moves(), seeded_moves);
    EXPECT_EQ(audit_rows(), audits);
}

// Sends three kinds of line in one call: a plain item, a batch and a variant.
TEST_F(Transfers, OneRowAndAPairOfMovesPerLineAtTheItemsCost) {
    Lines lines = {
        {1, std::nullopt, std::nullopt, 1500},
        {2, std::nullopt, 21, 1000},  // at the item's cost, not the batch's
        {3, 31, std::nullopt, 2000},
    };
    std::int64_t id = must(transfer_stock(shop, 1, branch, "2025-02-10", lines, "  shelf restock "));
    EXPECT_EQ(text_of("SELECT group_concat(id||'/'||from_outlet||'/'||to_outlet||'/'||date||'/'||note||'/'||user) "
                      "FROM transfers"),
              fmt::format("{}/1/2/2025-02-10/shelf restock/Asha", id));
    // The out move of a line is followed directly by its in move, and all six carry the transfer's
    // id as reference. They end in a slash because their note is empty; the note is kept on the
    // transfers row.
    EXPECT_EQ(new_moves(), fmt::format("1/1/0/0/-1500/4000/transfer_out/{0}/2025-02-10/ | "
                                       "2/1/0/0/1500/4000/transfer_in/{0}/2025-02-10/ | "
                                       "1/2/0/21/-1000/9000/transfer_out/{0}/2025-02-10/ | "
                                       "2/2/0/21/1000/9000/transfer_in/{0}/2025-02-10/ | "
                                       "1/3/31/0/-2000/30000/transfer_out/{0}/2025-02-10/ | "
                                       "2/3/31/0/2000/30000/transfer_in/{0}/2025-02-10/",
                                       id));
    EXPECT_EQ(last_audit(), fmt::format("Asha/create/transfer/{}/3 lines from outlet 1 to 2", id));
    EXPECT_EQ(stock(1, std::nullopt, 1), 3500);
    EXPECT_EQ(stock(1, std::nullopt, branch), 1500);
    // The line sent exactly what the batch held. The check refuses stock below the quantity, so
    // 1000 out of 1000 passes and leaves 0.
    EXPECT_EQ(batch_stock(21, 1), 0);
    EXPECT_EQ(batch_stock(21, branch), 1000);
    EXPECT_EQ(stock(3, 31, 1), 1000);
    EXPECT_EQ(stock(3, 31, branch), 2000);
}

// As with adjustments, the first failing check decides the error: outlet 1 given twice is refused
// before the outlets are looked up, and unknown outlets before the empty list. Lines are handled
// one at a time, so in the case of rice followed by a quantity of -5 the rice has already moved
// when the call fails.
TEST_F(Transfers, RefusalsInOrderWriteNothing) {
    add_user("Ravi", Role::Cashier);
    // With negative stock allowed, the cases that expect "only ... in stock" would go through.
    allow_negative_stock(false);
    const StockLineIn rice{1, std::nullopt, std::nullopt, 1000};
    const struct {
        const char* user;
        std::int64_t from, to;
        const char* date;
        Lines lines;
        const char* error;
    } cases[] = {
        {nullptr, 1, 1, "x", {}, "please log in first"},
        {"Ravi", 1, 1, "x", {}, "Ravi cannot do this; ask the owner or a manager"},
        {"Asha", 1, 1, "10-02-2025", {}, "'10-02-2025' is not a date (use YYYY-MM-DD)"},
        {"Asha", 1, 1, "2025-02-10", {rice}, "choose two different outlets"},
        {"Asha", 9, 1, "2025-02-10", {}, "not found: outlet 9"},
        {"Asha", 1, 9, "2025-02-10", {}, "not found: outlet 9"},
        {"Asha", 1, 2, "2025-02-10", {}, "add at least one item to transfer"},
        {"Asha",
         1,
         2,
         "2025-02-10",
         {{1, std::nullopt, std::nullopt, 0}},
         "transfer quantities must be more than zero"},
        {"Asha",
         1,
         2,
         "2025-02-10",
         {rice, {1, std::nullopt, std::nullopt, -5}},
         "transfer quantities must be more than zero"},
        {"Asha", 1, 2, "2025-02-10", {rice, {99, std::nullopt, std::nullopt, 5}}, "not found: item 99"},
        {"Asha", 1, 2, "2025-02-10", {{2, std::nullopt, std::nullopt, 5}}, "choose the batch of Syrup to transfer"},
        {"Asha",
         1,
         2,
         "2025-02-10",
         {{1, std::nullopt, std::nullopt, 5001}},
         "only 5 of Rice in stock at the sending outlet"},
        {"Asha",
         1,
         2,
         "2025-02-10",
         {{5, std::nullopt, std::nullopt, 2000}},
         "only 1.5 of Sugar in stock at the sending outlet"},
        // The first line has already taken its share when the second is checked.
        {"Asha",
         1,
         2,
         "2025-02-10",
         {{5, std::nullopt, std::nullopt, 1000}, {5, std::nullopt, std::nullopt, 1000}},
         "only 0.5 of Sugar in stock at the sending outlet"},
        {"Asha",
         1,
         2,
         "2025-02-10",
         {{6, std::nullopt, std::nullopt, 1}},
         "only -0.75 of Salt in stock at the sending outlet"},
        {"Asha", 2, 1, "2025-02-10", {rice}, "only 0 of Rice in stock at the sending outlet"},
        // A batch line counts the batch's own stock, a variant line the variant's.
        {"Asha", 1, 2, "2025-02-10", {{2, std::nullopt, 21, 1500}}, "only 1 of Syrup in stock at the sending outlet"},
        {"Asha", 1, 2, "2025-02-10", {{2, std::nullopt, 22, 1}}, "only 0 of Syrup in stock at the sending outlet"},
        {"Asha",
         1,
         2,
         "2025-02-10",
         {{3, std::nullopt, std::nullopt, 1}},
         "only 0 of Shirt in stock at the sending outlet"},
        {"Asha",
         1,
         2,
         "2025-02-10",
         {{3, 31, std::nullopt, 2000}, {3, 31, std::nullopt, 2000}},
         "only 1 of Shirt in stock at the sending outlet"},
    };
    std::int64_t audits = audit_rows();
    for (const auto& c : cases) {
        if (c.user) login(c.user);
        else logout();
        auto r = transfer_stock(shop, c.from, c.to, c.date, c.lines, "");
        ASSERT_FALSE(r) << c.error;
        EXPECT_EQ(r.error().text(), c.error);
    }
    login("Asha");
    // The transfers row is inserted before the lines are checked, so a bad line fails with that
    // row already written. Zero rows here shows that leaving without a commit takes it back.
    EXPECT_EQ(int_of("SELECT COUNT(*) FROM transfers"), 0);
    EXPECT_EQ(moves(), seeded_moves);
    EXPECT_EQ(audit_rows(), audits);

    // The same two lines once the settings allow selling below zero.
    allow_negative_stock(true);
    ASSERT_TRUE(transfer_stock(shop, 1, branch, "2025-02-10",
                               {{5, std::nullopt, std::nullopt, 1000}, {5, std::nullopt, std::nullopt, 1000}}, ""));
    // 1500 less two lines of 1000 is -500, and the branch receives the full 2000.
    EXPECT_EQ(stock(5, std::nullopt, 1), -500);
    EXPECT_EQ(stock(5, std::nullopt, branch), 2000);
}

// The audit row is part of the transfer and of the adjustment: when it
// cannot be written, neither is anything else.
TEST_F(StockChanges, AFailingAuditRowUndoesTheWhole) {
    // The audit row is the last write before the commit, so this trigger fails each call at its
    // latest point. ABORT undoes just the failing insert in SQLite; the moves written before it
    // disappear because the function returns without committing.
    exec("CREATE TRIGGER no_more_rows BEFORE INSERT ON audit_log BEGIN SELECT RAISE(ABORT,'audit log is full'); END");
    auto adjusted = adjust_stock(shop, 1, {1, std::nullopt, std::nullopt, 500}, "2025-02-10", "count");
    ASSERT_FALSE(adjusted);
    EXPECT_EQ(adjusted.error().text(), "database error: audit log is full");
    auto moved = transfer_stock(shop, 1, branch, "2025-02-10",
                                {{1, std::nullopt, std::nullopt, 500}, {3, 31, std::nullopt, 500}}, "");
    ASSERT_FALSE(moved);
    EXPECT_EQ(moved.error().text(), "database error: audit log is full");
    EXPECT_EQ(int_of("SELECT COUNT(*) FROM transfers"), 0);
    EXPECT_EQ(moves(), seeded_moves);
}

// A batch line names a batch of the line's own item: a batch id of another
// item (or none at all) must not move that item's stock under this one's.
TEST_F(Transfers, ABatchIsLookedUpForTheLinesItem) {
    // Batch 41 holds 5000 at the main outlet, so a stock check alone would let the 1000 through on
    // the Syrup line. It is the lookup by batch and item together that refuses it.
    const struct {
        StockLineIn line;
        const char* error;
    } cases[] = {
        {{2, std::nullopt, 41, 1000}, "not found: batch"},  // Drops' batch on a line of Syrup
        {{1, std::nullopt, 0, 1000}, "not found: batch"},   // batch 0 would sum every move without one
        {{2, std::nullopt, 99, 1000}, "not found: batch"},
    };
    for (const auto& c : cases) {
        // The Sugar line is valid and goes first, so its two moves are already written when the
        // second line fails. The unchanged counts below then prove a rollback and not just an
        // early return.
        auto r = transfer_stock(shop, 1, branch, "2025-02-10", {{5, std::nullopt, std::nullopt, 500}, c.line}, "");
        ASSERT_FALSE(r) << c.line.batch_id.value_or(-1);
        EXPECT_EQ(r.error().text(), c.error);
    }
    EXPECT_EQ(int_of("SELECT COUNT(*) FROM transfers"), 0);
    EXPECT_EQ(moves(), seeded_moves);
    EXPECT_EQ(batch_stock(41, 1), 5000);
}

// Stock must land where a list shows it: on the item or one of its own
// variants. The check comes right after the item is found, before its batch.
TEST_F(StockChanges, AVariantMustBeOneOfTheItems) {
    // None and 0 both mean the item itself; another id, -1 included, has to match one of the
    // item's variants.
    const struct {
        StockLineIn line;
        const char* error;  // nullptr: taken
    } cases[] = {
        {{3, 99, std::nullopt, 1000}, "not found: variant 99"},
        {{1, 31, std::nullopt, 1000}, "not found: variant 31"},  // the shirt's variant on rice
        {{2, 31, std::nullopt, 1000}, "not found: variant 31"},  // before "choose the batch"
        {{2, 31, 41, 1000}, "not found: variant 31"},            // before the batch lookup
        {{3, -1, std::nullopt, 1000}, "not found: variant -1"},
        {{3, 32, std::nullopt, 1000}, nullptr},  // deactivated, but the shirt's own
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.error ? c.error : "taken");
        std::int64_t before = moves();
        // The adjustment has to come before the transfer. Variant 32 starts with no stock, and in
        // the accepted case this adds the 1000 that the transfer then sends, whatever the negative
        // stock setting is.
        auto adjusted = adjust_stock(shop, 1, c.line, "2025-02-10", "count");
        auto moved = transfer_stock(shop, 1, branch, "2025-02-10", {c.line}, "");
        if (c.error) {
            ASSERT_FALSE(adjusted);
            EXPECT_EQ(adjusted.error().text(), c.error);
            ASSERT_FALSE(moved);
            EXPECT_EQ(moved.error().text(), c.error);
            EXPECT_EQ(moves(), before);
        } else {
            EXPECT_TRUE(adjusted);
            EXPECT_TRUE(moved);
            // One move from the adjustment and two from the transfer's single line.
            EXPECT_EQ(moves(), before + 3);
        }
    }
    // The accepted case leaves the one row; the transfers refused before it left none.
    EXPECT_EQ(int_of("SELECT COUNT(*) FROM transfers"), 1);
    EXPECT_EQ(stock(3, 32, branch), 1000);
}

}  // namespace
}  // namespace zpos
