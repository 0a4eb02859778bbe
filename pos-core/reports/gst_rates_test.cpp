#include "reports/gst_rates.h"

#include <string>
#include <vector>

#include <fmt/format.h>
#include <gtest/gtest.h>

#include "reports/report_fixture.h"

namespace zpos {
namespace {

using test::must;

// rate: taxable cgst sgst igst cess, rows joined by " | ".
std::string text(const std::vector<RateRow>& rows) {
    std::string out;
    for (const auto& r : rows)
        out += fmt::format("{}{}: {} {} {} {} {}", out.empty() ? "" : " | ", r.rate_bp, r.taxable, r.cgst, r.sgst,
                           r.igst, r.cess);
    return out;
}

using GstRateSummaryTest = test::ReportTest;

TEST_F(GstRateSummaryTest, SalesAndPurchasesByRateWithReturnsSubtracted) {
    const struct {
        const char* from;
        const char* to;
        const char* sales;
        const char* purchases;
    } cases[] = {
        // 5 %: Rice, the two Shirts and the inter-state Sugar. 18 %: Soap 2,
        // Hand Wash, Repair and the discounted Soap at the main shop (CGST
        // and SGST) with Soap 5 and the Laptop sold inter-state at the
        // branch (IGST) in one row, less the two returns of 10000 each.
        // 28 %: the Cola with its cess. Purchases: Kaveri's Soap and Rice,
        // Chennai's Hand Wash (IGST), less the Soap sent back to Kaveri.
        {test::kFrom, test::kTo,
         "500: 256750 6250 6250 338 0 | 1800: 12240000 17100 17100 2169000 0 | 2800: 30000 0 0 8400 3600",
         "500: 300000 7500 7500 0 0 | 1800: 215000 8100 8100 22500 0"},
        // Only a return: a negative row.
        {"2025-05-20", "2025-05-20", "1800: -10000 -900 -900 0 0", ""},
        {"2025-05-25", "2025-05-25", "", "1800: -30000 -2700 -2700 0 0"},
        // Only the cancelled sale.
        {"2025-05-15", "2025-05-15", "", ""},
        {"2025-04-28", "2025-04-30", "1800: 10000 900 900 0 0", "500: 150000 3750 3750 0 0"},
        {"2025-07-01", "2025-07-31", "", ""},
    };
    for (const auto& c : cases) {
        const auto summary = must(gst_rate_summary(shop, c.from, c.to));
        EXPECT_EQ(text(summary.sales), c.sales) << c.from << " " << c.to;
        EXPECT_EQ(text(summary.purchases), c.purchases) << c.from << " " << c.to;
    }
}

TEST_F(GstRateSummaryTest, AFailingSideFailsTheWholeAnswer) {
    exec("ALTER TABLE purchase_lines RENAME TO purchase_lines_gone");
    EXPECT_EQ(gst_rate_summary(shop, test::kFrom, test::kTo).error().text(),
              "database error: no such table: purchase_lines");
}

class CompositionRates : public test::ReportShop {};

TEST_F(CompositionRates, BillsWithoutTaxAllCountAtRateZero) {
    // A sale at 18 % before joining the scheme stays at its rate; the
    // composition dealer's Soap (18 %) and Rice (5 %) both land at 0 with
    // their whole amount taxable.
    sell("2025-05-01", "10:00:00", 1, R"({"lines":[[1,null,null,"",1000]]})");
    make_composition();
    sell("2025-05-02", "10:00:00", 1, R"({"lines":[[1,null,null,"",1000],[3,null,null,"",1000]]})");
    EXPECT_EQ(text(must(gst_rate_summary(shop, test::kFrom, test::kTo)).sales),
              "0: 51800 0 0 0 0 | 1800: 10000 900 900 0 0");
}

}  // namespace
}  // namespace zpos
