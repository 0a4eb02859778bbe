#include "reports/sales.h"

#include <string>
#include <vector>

#include <fmt/format.h>
#include <gtest/gtest.h>

#include "reports/report_fixture.h"

namespace zpos {
namespace {

using test::must;

// The summary on one line: counts | bill money | totals | modes.
std::string text(const SalesSummary& s) {
    std::string modes;
    for (const auto& m : s.by_mode) modes += fmt::format("{}{} {}", modes.empty() ? "" : ", ", m.mode, m.amount);
    return fmt::format("{} {} {} | {} {} {} {} {} {} {} {} | {} {} {} {} | {}", s.bills, s.returns, s.cancelled,
                       s.gross, s.discount, s.taxable, s.cgst, s.sgst, s.igst, s.cess, s.round_off, s.net_sales, s.cost,
                       s.profit, s.avg_bill, modes);
}

std::string text(const std::vector<GroupedRow>& rows) {
    std::string out;
    for (const auto& r : rows)
        out += fmt::format("{}[{}] {}: {} {} {} {} {} {} {}", out.empty() ? "" : " | ", r.key, r.label, r.qty, r.bills,
                           r.taxable, r.tax, r.total, r.cost, r.profit);
    return out;
}

using SalesSummaryTest = test::ReportTest;

TEST_F(SalesSummaryTest, SumsSalesLessReturnsOfThePeriodAndOutlet) {
    // Worked from the trade's table: May at both outlets holds five final
    // sales (walk_in 286100, b2b_intra 224200, b2b_inter 59000, large_inter
    // 14160000, small_inter 49100 = 14778400) and two returns of 11800 each;
    // the cancelled sale and the bills of April and June count nowhere.
    const struct {
        const char* from;
        const char* to;
        std::int64_t outlet;
        const char* summary;
    } cases[] = {
        {test::kFrom, test::kTo, 0,
         "5 2 1 | 12588050 11800 12526750 23350 23350 2177738 3600 12 | 14754800 9249000 3277750 2950960 | "
         "card 14219000, cash 323400, upi 200000, credit 12400"},
        // The main shop: 559400 of sales less 23600 of returns over 3 sales.
        {test::kFrom, test::kTo, 1,
         "3 2 1 | 529050 11800 476750 23350 23350 8738 3600 12 | 535800 214000 262750 178600 | "
         "cash 323400, upi 200000, credit 12400"},
        // The branch's cancelled count is its own: none.
        {test::kFrom, test::kTo, 2,
         "2 0 0 | 12059000 0 12050000 0 0 2169000 0 0 | 14219000 9035000 3015000 7109500 | card 14219000"},
        // 559400 / 3 = 186466.67, truncated.
        {"2025-05-02", "2025-05-12", 1,
         "3 0 0 | 550850 11800 496750 25150 25150 8738 3600 12 | 559400 227000 269750 186466 | "
         "cash 335200, upi 200000, credit 24200"},
        // Only returns: negative sums, no average; equal modes by name.
        {"2025-05-20", "2025-05-21", 0,
         "0 2 0 | -21800 0 -20000 -1800 -1800 0 0 0 | -23600 -13000 -7000 0 | cash -11800, credit -11800"},
        // A day holding only the cancelled sale.
        {"2025-05-15", "2025-05-15", 0, "0 0 1 | 0 0 0 0 0 0 0 0 | 0 0 0 0 | "},
        {"2025-07-01", "2025-07-31", 0, "0 0 0 | 0 0 0 0 0 0 0 0 | 0 0 0 0 | "},
        // The bounds are compared as text and both included.
        {"2025-04-30", "2025-04-30", 0, "1 0 0 | 11800 0 10000 900 900 0 0 0 | 11800 7000 3000 11800 | cash 11800"},
        {"2025-06-01", "9", 2, "1 0 0 | 40000 0 40000 1000 1000 0 0 0 | 42000 32000 8000 42000 | cash 42000"},
        {"2025-05-31", "2025-05-01", 0, "0 0 0 | 0 0 0 0 0 0 0 0 | 0 0 0 0 | "},
    };
    for (const auto& c : cases)
        EXPECT_EQ(text(must(sales_summary(shop, c.from, c.to, c.outlet))), c.summary)
            << c.from << " " << c.to << " " << c.outlet;
}

class SalesSummaryOwnTrade : public test::ReportShop {};

TEST_F(SalesSummaryOwnTrade, TheAverageOfNetReturnsIsTruncatedTowardZero) {
    // Soap 3 (35400) on the 1st comes back whole on the 2nd, when Soap 1
    // (11800) and Sugar 1 kg twice (4725, rounded to 4700) sell: 21200 -
    // 35400 = -14200 over 3 sales is -4733.33, so -4733 (not -4734).
    const auto first = sell("2025-05-01", "10:00:00", 1, R"({"lines":[[1,null,null,"",3000]]})");
    sell("2025-05-02", "10:00:00", 1, R"({"lines":[[1,null,null,"",1000]]})");
    sell("2025-05-02", "10:05:00", 1, R"({"lines":[[7,null,null,"",1000]]})");
    sell("2025-05-02", "10:10:00", 1, R"({"lines":[[7,null,null,"",1000]]})");
    write_return(first.id, "2025-05-02", "11:00:00", {{line_id(first, 1), 3000}}, "voucher");
    const auto s = must(sales_summary(shop, "2025-05-02", "2025-05-02", 0));
    EXPECT_EQ(s.net_sales, -14200);
    EXPECT_EQ(s.avg_bill, -4733);
    EXPECT_EQ(s.by_mode, (std::vector<ModeTotal>{{"cash", 21200}, {"voucher", -35400}}));
}

TEST_F(SalesSummaryOwnTrade, ABillKeyedLaterForAnEarlierDayCountsItsPayments) {
    // The second bill is dated before the first: the bills' ids and dates
    // run in different orders.
    sell("2025-05-10", "10:00:00", 1, R"({"lines":[[1,null,null,"",1000]],"payments":[["card",11800,""]]})");
    sell("2025-05-02", "10:00:00", 1, R"({"lines":[[3,null,null,"",1000]],"payments":[["upi",42000,""]]})");
    sell("2025-05-06", "10:00:00", branch, R"({"lines":[[3,null,null,"",1000]]})");
    const auto s = must(sales_summary(shop, test::kFrom, test::kTo, 1));
    EXPECT_EQ(s.net_sales, 53800);
    EXPECT_EQ(s.by_mode, (std::vector<ModeTotal>{{"upi", 42000}, {"card", 11800}}));
}

TEST_F(SalesSummaryOwnTrade, ACancelledReturnAndACancelledSaleCountOnlyAsCancelled) {
    // Soap 1 (11800 by card) and 2 (23600 in cash) sell; the first comes
    // back and that return is cancelled, the second's cancelled itself; a
    // third sale (Sugar 1 kg, 4700) is left in a state neither final nor
    // cancelled. Only the first sale counts, with its own payment.
    const auto kept =
        sell("2025-05-02", "10:00:00", 1, R"({"lines":[[1,null,null,"",1000]],"payments":[["card",11800,""]]})");
    const auto dropped = sell("2025-05-02", "10:05:00", 1, R"({"lines":[[1,null,null,"",2000]]})");
    const auto odd = sell("2025-05-02", "10:10:00", 1, R"({"lines":[[7,null,null,"",1000]]})");
    const auto taken_back = write_return(kept.id, "2025-05-03", "11:00:00", {{line_id(kept, 1), 1000}}, "cash");
    const auto before = must(sales_summary(shop, test::kFrom, test::kTo, 0));
    EXPECT_EQ(fmt::format("{} {} {} {}", before.bills, before.returns, before.cancelled, before.net_sales),
              "3 1 0 28300");
    cancel(taken_back);
    cancel(dropped.id);
    exec(fmt::format("UPDATE bills SET status='held' WHERE id={}", odd.id));
    const auto s = must(sales_summary(shop, test::kFrom, test::kTo, 0));
    EXPECT_EQ(text(s), "1 0 2 | 11800 0 10000 900 900 0 0 0 | 11800 7000 3000 11800 | card 11800");
    // The branch has none of them.
    EXPECT_EQ(must(sales_summary(shop, test::kFrom, test::kTo, 2)).cancelled, 0);
}

TEST_F(SalesSummaryOwnTrade, AFigurePastSixtyFourBitsIsRefused) {
    const auto big = [&](std::int64_t seq, std::string_view column) {
        exec(fmt::format(
            "INSERT INTO bills(kind,outlet_id,counter,number,fy,seq,date,user,tax_mode,gross,discount,taxable,cgst,"
            "sgst,igst,cess,round_off,total,cost) VALUES('sale',1,'1','X{0}','2526',{0},'2025-05-02','Asha','no_tax',"
            "0,0,0,0,0,0,0,0,0,0)",
            seq));
        exec(fmt::format("UPDATE bills SET {}=9223372036854775807 WHERE number='X{}'", column, seq));
    };
    big(1, "cess");
    EXPECT_TRUE(sales_summary(shop, test::kFrom, test::kTo, 0));
    big(2, "cess");
    EXPECT_EQ(sales_summary(shop, test::kFrom, test::kTo, 0).error().text(), "database error: integer overflow");
    exec("DELETE FROM bills");
    big(3, "total");
    exec("INSERT INTO payments(bill_id,mode,amount) SELECT id,'cash',total FROM bills");
    EXPECT_EQ(must(sales_summary(shop, test::kFrom, test::kTo, 0)).by_mode,
              (std::vector<ModeTotal>{{"cash", INT64_MAX}}));
    exec("INSERT INTO payments(bill_id,mode,amount) SELECT id,'cash',1 FROM bills");
    EXPECT_EQ(sales_summary(shop, test::kFrom, test::kTo, 0).error().text(), "database error: integer overflow");
}

TEST_F(SalesSummaryOwnTrade, AReturnTakingAFigurePastSixtyFourBitsIsRefused) {
    // The sales' sum fits; less a return of -1 it would be one past the
    // largest figure, and a return of 1 brings it back.
    const auto bill = [&](std::string_view kind, std::int64_t seq, std::int64_t total) {
        exec(fmt::format(
            "INSERT INTO bills(kind,outlet_id,counter,number,fy,seq,date,user,tax_mode,gross,discount,taxable,cgst,"
            "sgst,igst,cess,round_off,total,cost) VALUES('{0}',1,'1','X{1}','2526',{1},'2025-05-02','Asha','no_tax',"
            "0,0,0,0,0,0,0,0,{2},0)",
            kind, seq, total));
    };
    bill("sale", 1, INT64_MAX);
    bill("return", 2, -1);
    EXPECT_EQ(sales_summary(shop, test::kFrom, test::kTo, 0).error().text(), "database error: integer overflow");
    exec("UPDATE bills SET total=1 WHERE number='X2'");
    EXPECT_EQ(must(sales_summary(shop, test::kFrom, test::kTo, 0)).net_sales, INT64_MAX - 1);
}

TEST_F(SalesSummaryOwnTrade, AProfitPastSixtyFourBitsIsRefused) {
    exec(
        "INSERT INTO bills(kind,outlet_id,counter,number,fy,seq,date,user,tax_mode,gross,discount,taxable,cgst,sgst,"
        "igst,cess,round_off,total,cost) VALUES('sale',1,'1','X1','2526',1,'2025-05-02','Asha','no_tax',0,0,"
        "9223372036854775807,0,0,0,0,0,0,-1)");
    EXPECT_EQ(sales_summary(shop, test::kFrom, test::kTo, 0).error().text(), "database error: integer overflow");
}

using GroupedTest = test::ReportTest;

TEST_F(GroupedTest, SumsTheLinesOfFinalBillsPerKey) {
    // Lines rather than bills: the totals leave out the bills' round-off
    // (small_inter's 12), and a line's cost is its own.
    const struct {
        Grouping by;
        std::int64_t outlet;
        const char* rows;
    } cases[] = {
        {{"b.outlet_id", "MAX(b.number)", "1"},
         0,
         "[1] S1/2526/00004: 18500 5 476750 59038 535788 214000 262750"
         " | [2] S2/2526/00002: 6000 2 12050000 2169000 14219000 9035000 3015000"},
        {{"b.outlet_id", "MAX(b.number)", "1"},
         2,
         "[2] S2/2526/00002: 6000 2 12050000 2169000 14219000 9035000 3015000"},
        // A key that is neither text nor an integer reads as "".
        {{"NULL", "'all'", "1"}, 0, "[] all: 24500 7 12526750 2228038 14754788 9249000 3277750"},
        {{"0.5", "'half'", "1"}, 1, "[] half: 18500 5 476750 59038 535788 214000 262750"},
        {{"x'31'", "'blob'", "1"}, 2, "[] blob: 6000 2 12050000 2169000 14219000 9035000 3015000"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(text(must(grouped(shop, test::kFrom, test::kTo, c.outlet, c.by))), c.rows) << c.by.key;
}

class GroupedOwnTrade : public test::ReportShop {};

TEST_F(GroupedOwnTrade, EachLinesCostIsRoundedOnItsOwnBeforeTheSign) {
    // Sugar at a cost of 4500 a kg: 1 g costs 4.5 paise, rounded to 5; 3 g
    // cost 13.5, rounded to 14. One bill of both costs 19, not the 18 of
    // the 4 g together; returning the 1 g takes back 5.
    exec("UPDATE items SET cost=4500 WHERE id=7");
    const auto sale = sell("2025-05-02", "10:00:00", 1, R"({"lines":[[7,null,null,"",1],[7,null,null,"",3]]})");
    const Grouping by_bill{"b.kind", "'x'", "1"};
    EXPECT_EQ(must(grouped(shop, test::kFrom, test::kTo, 0, by_bill)).at(0).cost, 19);
    write_return(sale.id, "2025-05-03", "10:00:00", {{line_id(sale, 1), 1}}, "cash");
    const auto rows = must(grouped(shop, test::kFrom, test::kTo, 0, by_bill));
    ASSERT_EQ(rows.size(), 2u);
    EXPECT_EQ(fmt::format("{} {} {}", rows[0].key, rows[0].qty, rows[0].cost), "return -1 -5");
    EXPECT_EQ(fmt::format("{} {} {}", rows[1].key, rows[1].qty, rows[1].cost), "sale 4 19");
}

}  // namespace
}  // namespace zpos
