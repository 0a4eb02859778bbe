#include "gst/hsn.h"

#include <vector>

#include <gtest/gtest.h>

#include "gst/gst_fixture.h"
#include "gst/gstr1.h"

namespace zpos {
namespace {

using test::must;

class HsnMonth : public test::ReportTest {};

// The month's final bills with GST, returns subtracted, the cancelled Rice
// sale and the bills of April and June left out.
TEST_F(HsnMonth, OneRowPerCodeUnitRateAndBuyerKind) {
    const std::vector<HsnRow> expected = {
        // Metro: 10 Hand Wash (50000 + 4500 + 4500) less 2 returned (10000 + 900 + 900).
        {"3401", "Hand Wash", "nos", 1800, 8000, 40000, 3600, 3600, 0, 0, 47200, true},
        // Metro: the Soap typed at 118000 less 11800 (90000 + 8100 + 8100); Deccan: 5 Soap (50000 + 9000).
        {"3401", "Soap", "pcs", 1800, 6000, 140000, 8100, 8100, 9000, 0, 165200, true},
        {"9987", "Repair", "job", 1800, 1000, 50000, 4500, 4500, 0, 0, 59000, true},
        // Unregistered buyers; the Sugar has no HSN code and sorts first.
        {"", "Loose Sugar", "kg", 500, 1500, 6750, 0, 0, 338, 0, 7088, false},
        {"1006", "Rice 5kg", "bag", 500, 1000, 40000, 1000, 1000, 0, 0, 42000, false},
        {"2202", "Cola", "btl", 2800, 3000, 30000, 0, 0, 8400, 3600, 42000, false},
        // 2 sold at the counter (20000 + 1800 + 1800), 1 returned (10000 + 900 + 900).
        {"3401", "Soap", "pcs", 1800, 1000, 10000, 900, 900, 0, 0, 11800, false},
        // Shirts M (100000 + 2500 + 2500) and L (110000 + 2750 + 2750), one item.
        {"6105", "Shirt", "pcs", 500, 2000, 210000, 5250, 5250, 0, 0, 220500, false},
        {"8471", "Laptop", "pcs", 1800, 1000, 12000000, 0, 0, 2160000, 0, 14160000, false},
    };
    EXPECT_EQ(must(hsn_summary(shop, test::kFrom, test::kTo)), expected);
}

TEST_F(HsnMonth, PeriodsAtTheEdges) {
    const struct {
        const char* from;
        const char* to;
        std::vector<HsnRow> rows;
    } cases[] = {
        {"2025-07-01", "2025-07-31", {}},
        // Only the two returns: each counts under its own buyer's GSTIN, negative.
        {"2025-05-20",
         "2025-05-21",
         {{"3401", "Hand Wash", "nos", 1800, -2000, -10000, -900, -900, 0, 0, -11800, true},
          {"3401", "Soap", "pcs", 1800, -1000, -10000, -900, -900, 0, 0, -11800, false}}},
        // Both ends count.
        {"2025-04-30", "2025-04-30", {{"3401", "Soap", "pcs", 1800, 1000, 10000, 900, 900, 0, 0, 11800, false}}},
        // The cancelled sale alone.
        {"2025-05-15", "2025-05-15", {}},
    };
    for (const auto& c : cases) EXPECT_EQ(must(hsn_summary(shop, c.from, c.to)), c.rows) << c.from << " " << c.to;
}

// The catalogue as it is now names and measures a row, not the lines as
// they were printed: renamed, the Repair is listed under its new name and
// unit, and once Hand Wash is counted in "pcs" like Soap, the two share a
// row under the greater name.
TEST_F(HsnMonth, TheCatalogueAsItIsNowNamesTheRows) {
    exec("UPDATE items SET name='Repair visit',unit='hr' WHERE id=4");
    exec("UPDATE items SET unit='pcs' WHERE id=2");
    const std::vector<HsnRow> expected = {
        {"3401", "Soap", "pcs", 1800, 14000, 180000, 11700, 11700, 9000, 0, 212400, true},
        {"9987", "Repair visit", "hr", 1800, 1000, 50000, 4500, 4500, 0, 0, 59000, true},
    };
    auto rows = must(hsn_summary(shop, test::kFrom, test::kTo));
    rows.resize(2);
    EXPECT_EQ(rows, expected);
}

class HsnCases : public test::ReportShop {};

// A box of six Hand Wash counts six in the item's own unit; a sale taken
// back whole stays as a row of zeros; bills without GST (a composition
// dealer's) and cancelled bills are not in the summary.
TEST_F(HsnCases, BaseUnitsZeroRowsAndBillsLeftOut) {
    exec("INSERT INTO units(item_id,unit,factor,price) VALUES(2,'box',6000,27000)");
    sell("2025-05-05", "10:00:00", 1, R"({"lines":[[2,null,null,"box",1000]]})");
    const auto rice = sell("2025-05-06", "10:00:00", 1, R"({"lines":[[3,null,null,"",1000]]})");
    write_return(rice.id, "2025-05-07", "10:00:00", {{line_id(rice, 1), 1000}}, "cash");
    cancel(sell("2025-05-08", "10:00:00", 1, R"({"lines":[[1,null,null,"",1000]]})").id);
    make_composition();
    sell("2025-05-09", "10:00:00", 1, R"({"lines":[[3,null,null,"",2000]]})");
    const std::vector<HsnRow> expected = {
        {"1006", "Rice 5kg", "bag", 500, 0, 0, 0, 0, 0, 0, 0, false},
        {"3401", "Hand Wash", "nos", 1800, 6000, 27000, 2430, 2430, 0, 0, 31860, false},
    };
    EXPECT_EQ(must(hsn_summary(shop, test::kFrom, test::kTo)), expected);
}

class HsnSums : public test::GstShop {};

// Sums past 64 bits are refused rather than wrapped into a wrong figure, in
// the summary and in the return built on it.
TEST_F(HsnSums, ASumPast64BitsIsRefused) {
    for (std::int64_t seq : {1, 2}) write_sale({.seq = seq, .lines = {{.taxable = 5'000'000'000'000'000'000}}});
    auto summary = hsn_summary(shop, test::kFrom, test::kTo);
    ASSERT_FALSE(summary);
    EXPECT_EQ(summary.error().text(), "database error: integer overflow");
    auto gstr1 = gstr1_json(shop, test::kFrom, test::kTo, "052025");
    ASSERT_FALSE(gstr1);
    EXPECT_EQ(gstr1.error().text(), "database error: integer overflow");
}

}  // namespace
}  // namespace zpos
