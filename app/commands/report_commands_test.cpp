/*
 * Sends report sub-commands to the dispatcher as JSON text and compares whole answer texts, so key
 * order, row order and number form are all checked. The calls go through one lock, which carries
 * the shop and the login from one call to the next. The answers describe the same trade from
 * several sides, and their figures tie together: the month's category, staff and hour totals each
 * add up to 14754788, which is net_sales 14754800 less the round_off of 12. A change to the
 * fixture's trade therefore moves figures in several tests at once. The last test covers who may
 * ask at all.
 */
#include <string>

#include <gtest/gtest.h>

#include "dispatch.h"
#include "reports/report_fixture.h"

namespace zpos::cmd {
namespace {

// The report sub-commands through `pos` over the month of trade of the
// report fixture, its shop opened in a lock of its own with the owner
// logged in.
class ReportCommands : public test::ReportTest {
protected:
    // The cashier has to be added before the shop is moved into the lock. After the move the
    // fixture's own `shop` no longer holds it, and the sub-commands reach it through the lock.
    ReportCommands() {
        add_user("Meena", Role::Cashier, "4321");
        EXPECT_TRUE(lock.replace(OpenShop{std::move(shop), "/shops/kaveri.zpos"}));
    }

    // The answer text, or "ERR " and the error text.
    std::string pos(std::string_view cmd, std::string_view a_text) {
        // The argument text is parsed before the dispatch, so a case must hold well-formed JSON.
        // Values of the wrong type still parse and are left for the sub-command to deal with.
        auto answer = pos_dispatch(lock, cmd, rec::parse_incoming(a_text).value());
        return answer ? *answer : "ERR " + answer.error();
    }
    // `rest` is pasted in ahead of `by`, so it must be a non-empty run of JSON members without the
    // outer braces. `by` is pasted unescaped: a single quote passes through, but a double quote or
    // a backslash would change the JSON itself.
    std::string grouped_by(std::string_view by, std::string_view rest = R"("from":"2025-05-01","to":"2025-05-31")") {
        return pos("grouped", fmt::format(R"({{{},"by":"{}"}})", rest, by));
    }

    // The same lock goes to each call of pos(), which is why a login or logout made in one call
    // decides what the next one answers.
    ShopLock lock;
};

// The figures can be worked from one another. In the first case taxable 12526750 + cgst 23350 +
// sgst 23350 + igst 2177738 + cess 3600 + round_off 12 gives net_sales 14754800, which is also the
// sum of by_mode. Profit is taxable less cost, 12526750 - 9249000 = 3277750. The average divides
// net_sales by the bills without the returns, 14754800 / 5 = 2950960. With two returns and no
// bill, the average is 0 although net_sales is -23600. An empty argument object gives zeros and an
// empty by_mode, not an error.
TEST_F(ReportCommands, SalesSummary) {
    const struct {
        const char* a;
        const char* answer;
    } cases[] = {
        {R"({"from":"2025-05-01","to":"2025-05-31","outlet_id":0})",
         R"({"avg_bill":2950960,"bills":5,"by_mode":[["card",14219000],["cash",323400],["upi",200000],)"
         R"(["credit",12400]],"cancelled":1,"cess":3600,"cgst":23350,"cost":9249000,"discount":11800,)"
         R"("gross":12588050,"igst":2177738,"net_sales":14754800,"profit":3277750,"returns":2,"round_off":12,)"
         R"("sgst":23350,"taxable":12526750})"},
        {R"({"from":"2025-05-01","to":"2025-05-31","outlet_id":2})",
         R"({"avg_bill":7109500,"bills":2,"by_mode":[["card",14219000]],"cancelled":0,"cess":0,"cgst":0,)"
         R"("cost":9035000,"discount":0,"gross":12059000,"igst":2169000,"net_sales":14219000,"profit":3015000,)"
         R"("returns":0,"round_off":0,"sgst":0,"taxable":12050000})"},
        // An outlet sent as text reads as 0: every outlet.
        {R"({"from":"2025-05-20","to":"2025-05-21","outlet_id":"2"})",
         R"({"avg_bill":0,"bills":0,"by_mode":[["cash",-11800],["credit",-11800]],"cancelled":0,"cess":0,)"
         R"("cgst":-1800,"cost":-13000,"discount":0,"gross":-21800,"igst":0,"net_sales":-23600,"profit":-7000,)"
         R"("returns":2,"round_off":0,"sgst":-1800,"taxable":-20000})"},
        {R"({})",
         R"({"avg_bill":0,"bills":0,"by_mode":[],"cancelled":0,"cess":0,"cgst":0,"cost":0,"discount":0,"gross":0,)"
         R"("igst":0,"net_sales":0,"profit":0,"returns":0,"round_off":0,"sgst":0,"taxable":0})"},
    };
    for (const auto& c : cases) EXPECT_EQ(pos("sales_summary", c.a), c.answer) << c.a;
}

// Here `bills` counts returns as well: the staff rows hold 2 + 5 = 7, where the summary has 5
// bills and 2 returns, and the 10:00 row is one return with a negative quantity. `tax` takes in
// cess, so Drinks shows 12000, the 8400 of igst and 3600 of cess on the 2800 rate. Rows by hour
// and by day follow the clock and the calendar, not the totals. The six item rows of 2 May at
// outlet 1 add up to 510300, the same as the 09:00 row.
TEST_F(ReportCommands, GroupedByEachGrouping) {
    const struct {
        const char* by;
        const char* rest;
        const char* answer;
    } cases[] = {
        // Largest total first; the service without a category under (none).
        {"category", R"("from":"2025-05-01","to":"2025-05-31")",
         R"([{"bills":1,"cost":9000000,"key":"Electronics","label":"Electronics","profit":3000000,"qty":1000,)"
         R"("tax":2160000,"taxable":12000000,"total":14160000},)"
         R"({"bills":5,"cost":73000,"key":"Toiletries","label":"Toiletries","profit":117000,"qty":15000,)"
         R"("tax":34200,"taxable":190000,"total":224200},)"
         R"({"bills":1,"cost":120000,"key":"Clothing","label":"Clothing","profit":90000,"qty":2000,"tax":10500,)"
         R"("taxable":210000,"total":220500},)"
         R"j({"bills":1,"cost":0,"key":"(none)","label":"(none)","profit":50000,"qty":1000,"tax":9000,)j"
         R"("taxable":50000,"total":59000},)"
         R"({"bills":2,"cost":38000,"key":"Grocery","label":"Grocery","profit":8750,"qty":2500,"tax":2338,)"
         R"("taxable":46750,"total":49088},)"
         R"({"bills":1,"cost":18000,"key":"Drinks","label":"Drinks","profit":12000,"qty":3000,"tax":12000,)"
         R"("taxable":30000,"total":42000}])"},
        {"staff", R"("from":"2025-05-01","to":"2025-05-31")",
         R"([{"bills":2,"cost":9035000,"key":"Vikram","label":"Vikram","profit":3015000,"qty":6000,"tax":2169000,)"
         R"("taxable":12050000,"total":14219000},)"
         R"({"bills":5,"cost":214000,"key":"Asha","label":"Asha","profit":262750,"qty":18500,"tax":59038,)"
         R"("taxable":476750,"total":535788}])"},
        // Two variants of one item apart; Hand Wash and the Repair tie at
        // 59000 and come in the order of their keys.
        {"item", R"("from":"2025-05-02","to":"2025-05-02","outlet_id":1)",
         R"([{"bills":2,"cost":21000,"key":"1-0","label":"Soap","profit":89000,"qty":3000,"tax":19800,)"
         R"("taxable":110000,"total":129800},)"
         R"j({"bills":1,"cost":60000,"key":"8-2","label":"Shirt (L)","profit":50000,"qty":1000,"tax":5500,)j"
         R"("taxable":110000,"total":115500},)"
         R"j({"bills":1,"cost":60000,"key":"8-1","label":"Shirt (M)","profit":40000,"qty":1000,"tax":5000,)j"
         R"("taxable":100000,"total":105000},)"
         R"({"bills":1,"cost":30000,"key":"2-0","label":"Hand Wash","profit":20000,"qty":10000,"tax":9000,)"
         R"("taxable":50000,"total":59000},)"
         R"({"bills":1,"cost":0,"key":"4-0","label":"Repair","profit":50000,"qty":1000,"tax":9000,)"
         R"("taxable":50000,"total":59000},)"
         R"({"bills":1,"cost":32000,"key":"3-0","label":"Rice 5kg","profit":8000,"qty":1000,"tax":2000,)"
         R"("taxable":40000,"total":42000}])"},
        // Hours in their order; 09:15 and 09:50 in one row.
        {"hour", R"("from":"2025-05-01","to":"2025-05-31")",
         R"([{"bills":2,"cost":203000,"key":"09","label":"09:00","profit":257000,"qty":17000,"tax":50300,)"
         R"("taxable":460000,"total":510300},)"
         R"({"bills":1,"cost":-6000,"key":"10","label":"10:00","profit":-4000,"qty":-2000,"tax":-1800,)"
         R"("taxable":-10000,"total":-11800},)"
         R"({"bills":1,"cost":24000,"key":"11","label":"11:00","profit":12750,"qty":4500,"tax":12338,)"
         R"("taxable":36750,"total":49088},)"
         R"({"bills":1,"cost":35000,"key":"14","label":"14:00","profit":15000,"qty":5000,"tax":9000,)"
         R"("taxable":50000,"total":59000},)"
         R"({"bills":1,"cost":9000000,"key":"16","label":"16:00","profit":3000000,"qty":1000,"tax":2160000,)"
         R"("taxable":12000000,"total":14160000},)"
         R"({"bills":1,"cost":-7000,"key":"18","label":"18:00","profit":-3000,"qty":-1000,"tax":-1800,)"
         R"("taxable":-10000,"total":-11800}])"},
        {"day", R"("from":"2025-05-01","to":"2025-05-31","outlet_id":2)",
         R"([{"bills":1,"cost":35000,"key":"2025-05-03","label":"2025-05-03","profit":15000,"qty":5000,)"
         R"("tax":9000,"taxable":50000,"total":59000},)"
         R"({"bills":1,"cost":9000000,"key":"2025-05-10","label":"2025-05-10","profit":3000000,"qty":1000,)"
         R"("tax":2160000,"taxable":12000000,"total":14160000}])"},
        {"hour", R"("from":"2025-07-01","to":"2025-07-31")", "[]"},
    };
    // The message names the grouping alone, and "hour" stands in the table twice, so a failure
    // there is told apart by the answer it prints.
    for (const auto& c : cases) EXPECT_EQ(grouped_by(c.by, c.rest), c.answer) << c.by;
}

TEST_F(ReportCommands, AnyOtherGroupingIsByDayAndNeverReachesTheQuery) {
    // The answer for "day" is the yardstick for the rest of the test.
    const std::string by_day = grouped_by("day", R"("from":"2025-05-01","to":"2025-05-31","outlet_id":2)");
    // Without this check the comparisons below would also hold if the yardstick and the others
    // were the same error or the same empty list.
    ASSERT_TRUE(by_day.starts_with(R"([{"bills":1,"cost":35000,"key":"2025-05-03")")) << by_day;
    // Matching is exact: another case, a trailing space, a column name or a piece of SQL is no
    // grouping, and the answer is the rows by day instead of an error.
    for (const char* by :
         {"", "Category", "HOUR", "item ", "month", "b.user", "category' OR 1=1 --", "1; DROP TABLE bills; --"})
        EXPECT_EQ(grouped_by(by, R"("from":"2025-05-01","to":"2025-05-31","outlet_id":2)"), by_day) << by;
    // `by` missing or not a text reads as "".
    EXPECT_EQ(pos("grouped", R"({"from":"2025-05-01","to":"2025-05-31","outlet_id":2,"by":7})"), by_day);
    // The calls after the loop read the bills again and still find the same rows, so no text given
    // as `by` has altered them.
    EXPECT_EQ(pos("grouped", R"({"from":"2025-05-01","to":"2025-05-31","outlet_id":2})"), by_day);
}

// The sales rows split the month's summary by rate: taxable 256750 + 12240000 + 30000 = 12526750,
// and cgst 6250 + 17100 = 23350. Purchases stand in a list of their own, and a period without
// trade keeps both lists, empty. For cmp08 the turnover is net_sales, tax and rounding included.
// At rate_bp 100, which is 1 %, 14754800 gives 147548, halved into 73774 each for cgst and sgst.
TEST_F(ReportCommands, GstRateSummaryAndCmp08) {
    EXPECT_EQ(pos("gst_rate_summary", R"({"from":"2025-05-01","to":"2025-05-31"})"),
              R"({"purchases":[{"cess":0,"cgst":7500,"igst":0,"rate_bp":500,"sgst":7500,"taxable":300000},)"
              R"({"cess":0,"cgst":8100,"igst":22500,"rate_bp":1800,"sgst":8100,"taxable":215000}],)"
              R"("sales":[{"cess":0,"cgst":6250,"igst":338,"rate_bp":500,"sgst":6250,"taxable":256750},)"
              R"({"cess":0,"cgst":17100,"igst":2169000,"rate_bp":1800,"sgst":17100,"taxable":12240000},)"
              R"({"cess":3600,"cgst":0,"igst":8400,"rate_bp":2800,"sgst":0,"taxable":30000}]})");
    EXPECT_EQ(pos("gst_rate_summary", R"({"from":"2025-07-01","to":"2025-07-31"})"), R"({"purchases":[],"sales":[]})");
    EXPECT_EQ(pos("cmp08_summary", R"({"from":"2025-05-01","to":"2025-05-31"})"),
              R"({"cgst":73774,"from":"2025-05-01","rate_bp":100,"sgst":73774,"to":"2025-05-31",)"
              R"("total_tax":147548,"turnover":14754800})");
    // A `to` that is not text reads as "", and the period then covers nothing: the sums are zero,
    // while the dates are echoed as they were read.
    EXPECT_EQ(pos("cmp08_summary", R"({"from":"2025-05-20","to":7})"),
              R"({"cgst":0,"from":"2025-05-20","rate_bp":100,"sgst":0,"to":"","total_tax":0,"turnover":0})");
}

TEST_F(ReportCommands, RefusedToACashierAndToNobody) {
    const struct {
        const char* cmd;
        const char* a;
    } calls[] = {
        {"sales_summary", R"({"from":"2025-05-01","to":"2025-05-31","outlet_id":0})"},
        {"grouped", R"({"from":"2025-05-01","to":"2025-05-31","outlet_id":0,"by":"item"})"},
        {"gst_rate_summary", R"({"from":"2025-05-01","to":"2025-05-31"})"},
        {"cmp08_summary", R"({"from":"2025-05-01","to":"2025-05-31"})"},
    };
    // Logging in as Meena takes the place of the owner's login. Checking the first character is
    // enough to tell a user object from "ERR ", and the assert stops the test if the calls below
    // would run under the wrong login.
    ASSERT_EQ(pos("login", R"({"name":"Meena","pin":"4321"})").substr(0, 1), "{");
    for (const auto& c : calls)
        EXPECT_EQ(pos(c.cmd, c.a), "ERR Meena cannot do this; ask the owner or a manager") << c.cmd;
    // Logging out leaves nobody in the lock, so the same calls now get the login message instead
    // of the one about the role.
    ASSERT_EQ(pos("logout", "{}"), "null");
    for (const auto& c : calls) EXPECT_EQ(pos(c.cmd, c.a), "ERR please log in first") << c.cmd;
}

}  // namespace
}  // namespace zpos::cmd
