/*
 * Pins down the data that the report tests share, reading it back with plain SQL instead of
 * through the report code. The first test flattens the rows of each table into one string with
 * group_concat and compares it with literal figures, so a change to the shared trade shows up here
 * and not only as a wrong total in some report. The second test uses a shop of its own to check a
 * bill made without tax.
 */
#include "reports/report_fixture.h"

#include <string>

#include <gtest/gtest.h>

namespace zpos {
namespace {

using ReportFixture = test::ReportTest;

// The month of trade is what its table says, so a report test's worked
// figures can be read off that table.
TEST_F(ReportFixture, TheTradeIsAsItsTableSays) {
    // Returns and the cancelled bill hold positive amounts; only kind and status set them apart,
    // so a report has to apply the sign itself. The total is taxable plus the four taxes plus
    // round_off: for S1/2526/00004, 36750 + 8738 + 3600 + 12 = 49100. An empty customer_gstin
    // shows as two spaces, while a null column would make its whole line vanish, since || yields
    // null and group_concat skips nulls.
    EXPECT_EQ(
        text_of("SELECT group_concat(line, ' | ') FROM (SELECT number||' '||kind||' '||status||' '||date||' '||"
                "substr(at,12)||' '||outlet_id||' '||user||' '||tax_mode||' '||place_of_supply||' '||"
                "customer_gstin||' '||gross||' '||discount||' '||taxable||' '||cgst||' '||sgst||' '||igst||' '||"
                "cess||' '||round_off||' '||total||' '||cost AS line FROM bills ORDER BY id)"),
        "S1/2526/00001 sale final 2025-04-30 10:00:00 1 Asha intra_state 29  11800 0 10000 900 900 0 0 0 11800 7000"
        " | S1/2526/00002 sale final 2025-05-02 09:15:00 1 Asha intra_state 29  284100 0 270000 8050 8050 0 0 0"
        " 286100 166000"
        " | S1/2526/00003 sale final 2025-05-02 09:50:00 1 Asha intra_state 29 29AABCM1234A1Z3 218000 11800 190000"
        " 17100 17100 0 0 0 224200 37000"
        " | S2/2526/00001 sale final 2025-05-03 14:05:00 2 Vikram inter_state 27 27AACCD5678B1ZP 59000 0 50000 0"
        " 0 9000 0 0 59000 35000"
        " | S2/2526/00002 sale final 2025-05-10 16:30:00 2 Vikram inter_state 27  12000000 0 12000000 0 0 2160000"
        " 0 0 14160000 9000000"
        " | S1/2526/00004 sale final 2025-05-12 11:20:00 1 Asha inter_state 33  48750 0 36750 0 0 8738 3600 12"
        " 49100 24000"
        " | S1/2526/00005 sale cancelled 2025-05-15 12:00:00 1 Asha intra_state 29  80000 0 80000 2000 2000 0 0 0"
        " 84000 64000"
        " | R1/2526/00001 return final 2025-05-20 18:00:00 1 Asha intra_state 29  11800 0 10000 900 900 0 0 0"
        " 11800 7000"
        " | R1/2526/00002 return final 2025-05-21 10:30:00 1 Asha intra_state 29 29AABCM1234A1Z3 10000 0 10000"
        " 900 900 0 0 0 11800 6000"
        " | S2/2526/00003 sale final 2025-06-01 10:00:00 2 Asha intra_state 29  40000 0 40000 1000 1000 0 0 0"
        " 42000 32000");
    // A bill's payments add up to its total: S1/2526/00003 has 200000 by upi and 24200 on credit,
    // together 224200. Returns are positive here too, and the cancelled S1/2526/00005 keeps its
    // 84000 cash row, so sums by mode depend on the bill's kind and status.
    EXPECT_EQ(
        text_of("SELECT group_concat(b.number||':'||p.mode||' '||p.amount, ', ') FROM payments p JOIN bills b "
                "ON b.id=p.bill_id"),
        "S1/2526/00001:cash 11800, S1/2526/00002:cash 286100, S1/2526/00003:upi 200000, "
        "S1/2526/00003:credit 24200, S2/2526/00001:card 59000, S2/2526/00002:card 14160000, "
        "S1/2526/00004:cash 49100, S1/2526/00005:cash 84000, R1/2526/00001:cash 11800, R1/2526/00002:credit 11800, "
        "S2/2526/00003:cash 42000");
    // The return and the cancellation left what those operations leave.
    EXPECT_EQ(text_of("SELECT group_concat(kind||' '||item_id||' '||qty||' '||ref_id||' '||date, ', ') FROM "
                      "stock_moves WHERE kind IN ('return','cancel')"),
              fmt::format("cancel 3 2000 {} 2025-05-15, return 1 1000 {} 2025-05-20, return 2 2000 {} 2025-05-21",
                          cancelled.id, return_walk_in, return_b2b));
    // These amounts are signed, unlike those of bills and payments: 24200 - 11800 leaves 12400 on
    // credit.
    EXPECT_EQ(text_of("SELECT group_concat(kind||' '||amount||' '||note, ', ') FROM customer_txns"),
              "sale 24200 Bill S1/2526/00003, return -11800 Return R1/2526/00002 against S1/2526/00003");
    // A purchase return is positive as well, with kind giving the direction. Returning 5000 of the
    // 20000 bought of item 1 takes a quarter of that line: 30000 of 120000 taxable, 2700 of 10800
    // for each tax.
    EXPECT_EQ(text_of("SELECT group_concat(line, ' | ') FROM (SELECT p.kind||' '||p.date||' '||p.outlet_id||' '||"
                      "p.tax_mode||' '||l.item_id||' '||l.base_qty||' '||l.taxable||' '||l.cgst||' '||l.sgst||' '||"
                      "l.igst||' '||l.cess AS line FROM purchase_lines l JOIN purchases p ON p.id=l.purchase_id "
                      "ORDER BY l.id)"),
              "purchase 2025-04-28 1 intra_state 3 5000 150000 3750 3750 0 0"
              " | purchase 2025-05-05 1 intra_state 1 20000 120000 10800 10800 0 0"
              " | purchase 2025-05-05 1 intra_state 3 10000 300000 7500 7500 0 0"
              " | purchase 2025-05-06 2 inter_state 2 50000 125000 0 0 22500 0"
              " | return 2025-05-25 1 intra_state 1 5000 30000 2700 2700 0 0");
}

class CompositionFixture : public test::ReportShop {};

// A composition dealer's bills carry no tax: the whole amount is taxable.
TEST_F(CompositionFixture, MakesBillsWithoutTax) {
    // Comes before the sale because a bill stores its own tax_mode and taxes.
    make_composition(100);
    const auto bill = sell("2025-05-02", "09:00:00", 1, R"({"lines":[[1,null,null,"",1000]]})");
    // The first bill in the table above also totals 11800, but splits into 10000 + 900 + 900.
    EXPECT_EQ(fmt::format("{} {} {} {}", bill.tax_mode, bill.taxable, bill.cgst + bill.sgst + bill.igst, bill.total),
              "no_tax 11800 0 11800");
}

}  // namespace
}  // namespace zpos
