/*
 * Saves purchases and returns through save_purchase and reads them back, checking single loads
 * field by field and date ranges by id, order and missing lines. The fixture's constructor fills
 * the shop with items, a unit and suppliers, whose fixed ids the tests then use as plain numbers.
 * Money is in hundredths and quantities in thousandths, so 10000 at 5000 is 10 units at 50.00, or
 * 50000. Later edits to suppliers, items and batches show which values are read live and which
 * stay as saved.
 */
#include "purchase/purchase_list.h"

#include <gtest/gtest.h>

#include "parties/parties.h"
#include "purchase/purchases.h"
#include "shop/test_fixture.h"

namespace zpos {
namespace {

using test::must;

// Mill (state 27, with a GSTIN) and Delhi Traders (07); Syrup is
// batch-tracked, Biscuits come in boxes of 12.
class PurchaseList : public test::ShopTest {
protected:
    PurchaseList() {
        exec(
            "INSERT INTO items(id,code,name,hsn,unit,tax_bp,cess_bp,track_batches,active) VALUES"
            "(1,'SY','Syrup','3004','btl',1200,0,1,1),(2,'BI','Biscuits','1905','pcs',1800,0,0,1),"
            "(3,'CO','Cola','2202','btl',2800,1200,0,1)");
        // The factor is in thousandths too: 12000 is 12 pieces to a box.
        exec("INSERT INTO units(item_id,unit,factor) VALUES(2,'box',12000)");
        Supplier mill;
        mill.name = "Mill";
        mill.gstin = "27AAPFU0939F1ZV";
        // Order matters: the tests count on Mill getting id 1 and Delhi Traders id 2.
        must(save_supplier(shop, mill));
        Supplier delhi;
        delhi.name = "Delhi Traders";
        delhi.state_code = "07";
        must(save_supplier(shop, delhi));
    }

    // A helper because ASSERT_TRUE returns from its function, which a constructor does not allow.
    // A failure therefore ends only this call, and the caller carries on.
    void exec(std::string_view sql) { ASSERT_TRUE(Result<void>(shop.db.exec(sql))) << sql; }

    // Leaves unit and tax rate unset, so the saved line takes them from the item.
    static PurchaseLineIn line(std::int64_t item_id, std::int64_t qty, std::int64_t rate) {
        PurchaseLineIn l;
        l.item_id = item_id;
        l.qty = qty;
        l.rate = rate;
        return l;
    }
    static PurchaseLineIn syrup(std::string_view batch, std::string_view expiry) {
        PurchaseLineIn l = line(1, 10000, 5000);
        l.batch_no = batch;
        l.expiry = expiry;
        return l;
    }
    std::int64_t save(std::string_view kind, std::int64_t supplier, std::string_view date,
                      std::vector<PurchaseLineIn> lines) {
        PurchaseInput in;
        in.kind = kind;
        in.outlet_id = 1;
        in.supplier_id = supplier;
        in.supplier_invoice = fmt::format("INV-{}", date);
        in.date = date;
        in.lines = std::move(lines);
        return must(save_purchase(shop, in));
    }
};

TEST_F(PurchaseList, APurchaseLoadsWithItsLinesAsTheyWereEntered) {
    PurchaseLineIn boxes = line(2, 2000, 60000);
    // Typed in capitals although the unit is stored as "box"; the loaded line keeps the spelling
    // entered.
    boxes.unit = "BOX";
    boxes.discount = 1000;
    PurchaseLineIn cola = line(3, 1500, 1000);
    // An explicit zero replaces the item's 28 % but leaves its 12 % cess: 1500 gives 180.
    cola.tax_bp = 0;
    PurchaseInput in;
    in.outlet_id = 1;
    in.supplier_id = 1;
    // The surrounding spaces are dropped on saving.
    in.supplier_invoice = " A-17 ";
    in.date = "2024-03-10";
    in.lines = {syrup("S-1", "2025-06"), boxes, cola};
    in.paid = 100000;
    in.paid_mode = "upi";
    const std::int64_t id = must(save_purchase(shop, in));

    PurchaseDetail expected;
    expected.id = id;
    expected.kind = "purchase";
    expected.outlet_id = 1;
    expected.supplier_id = 1;
    expected.supplier = "Mill";
    expected.supplier_gstin = "27AAPFU0939F1ZV";
    expected.supplier_invoice = "A-17";
    expected.date = "2024-03-10";
    expected.tax_mode = "intra_state";
    // 500.00 + 12 %, 1190.00 + 18 %, 15.00 + 12 % cess only.
    expected.gross = 50000 + 120000 + 1500;
    expected.discount = 1000;
    expected.taxable = 50000 + 119000 + 1500;
    expected.cgst = 3000 + 10710;
    expected.sgst = 3000 + 10710;
    expected.cess = 180;
    // The lines add up to 198100, a whole 1981.00, so nothing is left to round.
    expected.round_off = 0;
    expected.total = 56000 + 140420 + 1680;
    expected.paid = 100000;
    expected.paid_mode = "upi";
    expected.lines = {
        {"Syrup", "S-1", "2025-06-30", "btl", 10000, 5000, 0, 50000, 1200, 6000, 56000, "3004"},
        {"Biscuits", "", "", "BOX", 2000, 60000, 1000, 119000, 1800, 21420, 140420, "1905"},
        {"Cola", "", "", "btl", 1500, 1000, 0, 1500, 0, 180, 1680, "2202"},
    };
    EXPECT_EQ(must(load_purchase(shop, id)), expected);

    // Names, codes and the batch's expiry are today's, not the invoice's.
    exec("UPDATE suppliers SET name='Mill & Co', gstin='' WHERE id=1");
    exec("UPDATE items SET name='Cough Syrup', hsn='30049011' WHERE id=1");
    // Buying batch S-1 again with a later month moves the shared batch's expiry, so the first
    // purchase now shows 2025-09-30 while its amounts stay put.
    save("purchase", 2, "2024-04-01", {syrup("S-1", "2025-09")});
    PurchaseDetail now = must(load_purchase(shop, id));
    EXPECT_EQ(now.supplier, "Mill & Co");
    EXPECT_EQ(now.supplier_gstin, "");
    EXPECT_EQ(now.lines[0], (PurchaseLine{"Cough Syrup", "S-1", "2025-09-30", "btl", 10000, 5000, 0, 50000, 1200, 6000,
                                          56000, "30049011"}));

    auto missing = load_purchase(shop, 99);
    ASSERT_FALSE(missing);
    EXPECT_EQ(missing.error().text(), "not found: purchase 99");
}

// Returns 2 of the 10 bottles bought: 2000 at 5000 is 10000, plus 12 % IGST of 1200. The line's
// two 1200s are the rate in basis points and the tax amount.
TEST_F(PurchaseList, AReturnLoadsWithItsTotalsAsSaved) {
    save("purchase", 2, "2024-03-10", {syrup("S-1", "")});
    PurchaseLineIn back = syrup("S-1", "");
    back.qty = 2000;
    const std::int64_t id = save("return", 2, "2024-03-12", {back});
    const PurchaseDetail ret = must(load_purchase(shop, id));
    EXPECT_EQ(ret.kind, "return");
    EXPECT_EQ(ret.tax_mode, "inter_state");
    EXPECT_EQ(ret.taxable, 10000);
    EXPECT_EQ(ret.igst, 1200);
    EXPECT_EQ(ret.total, 11200);
    EXPECT_EQ(
        ret.lines,
        (std::vector<PurchaseLine>{{"Syrup", "S-1", "", "btl", 2000, 5000, 0, 10000, 1200, 1200, 11200, "3004"}}));
}

// Saved out of date order, so sorting by id alone would fail. Two entries share 2024-01-01, where
// the later saved first_b must come first.
TEST_F(PurchaseList, TheListIsLatestFirstWithinItsDatesAndWithoutLines) {
    const std::int64_t before = save("purchase", 1, "2023-12-31", {line(2, 1000, 100)});
    const std::int64_t first_a = save("purchase", 1, "2024-01-01", {line(2, 1000, 100)});
    const std::int64_t last = save("purchase", 2, "2024-12-31", {line(2, 1000, 100)});
    const std::int64_t middle = save("purchase", 1, "2024-06-30", {line(2, 1000, 100)});
    const std::int64_t first_b = save("return", 1, "2024-01-01", {line(2, 1000, 100)});
    const std::int64_t after = save("purchase", 1, "2025-01-01", {line(2, 1000, 100)});

    auto ids = [&](std::string_view from, std::string_view to) {
        std::vector<std::int64_t> out;
        for (const auto& p : must(purchases(shop, from, to))) {
            EXPECT_TRUE(p.lines.empty()) << p.id;
            out.push_back(p.id);
        }
        return out;
    };
    EXPECT_EQ(ids("2024-01-01", "2024-12-31"), (std::vector<std::int64_t>{last, middle, first_b, first_a}));
    // Bounds are compared as text and need not be real dates: "9999" sorts after "2025-01-01".
    EXPECT_EQ(ids("", "9999"), (std::vector<std::int64_t>{after, last, middle, first_b, first_a, before}));
    // Reversed bounds match nothing and give an empty list, not an error.
    EXPECT_EQ(ids("2024-12-31", "2024-01-01"), std::vector<std::int64_t>{});
    EXPECT_EQ(ids("2024-02-01", "2024-05-31"), std::vector<std::int64_t>{});

    // The headers are those a purchase loads with.
    PurchaseDetail loaded = must(load_purchase(shop, first_b));
    // Whole structs are compared below, and the list leaves lines empty. Index 0 is first_b, the
    // last saved on that date.
    loaded.lines.clear();
    EXPECT_EQ(must(purchases(shop, "2024-01-01", "2024-01-01"))[0], loaded);
}

}  // namespace
}  // namespace zpos
