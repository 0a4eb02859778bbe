// The sales summary reads the daily totals the file keeps: whatever happens
// to the bills and payments, it answers what reading them answers.
#include <functional>
#include <string>
#include <vector>

#include <fmt/format.h>
#include <gtest/gtest.h>

#include "reports/report_fixture.h"
#include "reports/sales.h"
#include "shop/shop_file.h"

namespace zpos {
namespace {

using test::must;

std::string text(const Result<SalesSummary>& r) {
    if (!r) return r.error().text();
    const SalesSummary& s = *r;
    std::string modes;
    for (const auto& m : s.by_mode) modes += fmt::format("{}{} {}", modes.empty() ? "" : ", ", m.mode, m.amount);
    return fmt::format("{} {} {} | {} {} {} {} {} {} {} {} | {} {} {} {} | {}", s.bills, s.returns, s.cancelled,
                       s.gross, s.discount, s.taxable, s.cgst, s.sgst, s.igst, s.cess, s.round_off, s.net_sales, s.cost,
                       s.profit, s.avg_bill, modes);
}

class SalesDaysTest : public test::ReportTest {
protected:
    // Every period and outlet asked, each answered as reading the bills
    // answers it; "" when all agree, else the first that does not.
    std::string disagreeing() {
        const struct {
            const char* from;
            const char* to;
            std::int64_t outlet;
        } periods[] = {
            {"2025-01-01", "2025-12-31", 0},  {test::kFrom, test::kTo, 0},     {test::kFrom, test::kTo, 1},
            {test::kFrom, test::kTo, branch}, {"2025-05-03", "2025-05-03", 0}, {"2025-05-20", "2025-05-21", 1},
        };
        for (const auto& p : periods) {
            const std::string read = text(sales_summary(shop, p.from, p.to, p.outlet));
            const std::string by_bills = text(sales_summary_by_bills(shop, p.from, p.to, p.outlet));
            if (read != by_bills)
                return fmt::format("{} {} {}: {} where the bills give {}", p.from, p.to, p.outlet, read, by_bills);
        }
        return "";
    }
    std::int64_t unknown_days() {
        return int_of(
            "SELECT (SELECT COUNT(*) FROM sales_days WHERE total_up IS NULL OR cess_up IS NULL)+"
            "(SELECT COUNT(*) FROM sales_day_modes WHERE up IS NULL)");
    }
};

// Each step changes the bills or their payments as a save, a cancellation
// or a damaged file would; after each one every summary agrees.
TEST_F(SalesDaysTest, AnswerWhatTheBillsAnswerThroughEveryChange) {
    const struct {
        const char* what;
        std::function<void()> change;
        bool known;  // every total still known, so the totals answer
    } steps[] = {
        {"the trade as it is", [] {}, true},
        {"a sale at each outlet",
         [&] {
             sell("2025-05-03", "12:00:00", 1, R"({"lines":[[1,null,null,"",2000]],"payments":[["upi",23600,""]]})");
             sell("2025-05-03", "12:05:00", branch, R"({"lines":[[3,null,null,"",1000]]})");
         },
         true},
        {"a return of a whole sale",
         [&] {
             write_return(walk_in.id, "2025-05-21", "10:00:00", {{line_id(walk_in, 1), 1000}}, "voucher");
         },
         true},
        {"a sale cancelled", [&] { cancel(b2b_intra.id); }, true},
        {"a payment's amount and mode changed",
         [&] { exec(fmt::format("UPDATE payments SET amount=amount-100,mode='card' WHERE bill_id={}", walk_in.id)); },
         true},
        {"a payment moved to a bill of another day and outlet",
         [&] {
             exec(fmt::format("UPDATE payments SET bill_id={} WHERE id=(SELECT MIN(id) FROM payments WHERE bill_id={})",
                              b2b_inter.id, walk_in.id));
         },
         true},
        {"a payment replaced in place",
         [&] {
             exec(
                 fmt::format("INSERT OR REPLACE INTO payments(id,bill_id,mode,amount) SELECT MIN(id),{0},'upi',5 "
                             "FROM payments WHERE bill_id={0}",
                             b2b_intra.id));
         },
         true},
        {"a payment's id given to another, which it replaces",
         [&] {
             exec(
                 fmt::format("UPDATE OR REPLACE payments SET id=(SELECT MIN(id) FROM payments WHERE bill_id={0}) "
                             "WHERE id=(SELECT MAX(id) FROM payments WHERE bill_id={0})",
                             b2b_intra.id));
         },
         true},
        {"a payment deleted", [&] { exec(fmt::format("DELETE FROM payments WHERE bill_id={}", b2b_inter.id)); }, true},
        {"a bill's money changed",
         [&] { exec(fmt::format("UPDATE bills SET total=total+7,cess=5 WHERE id={}", small_inter.id)); }, true},
        {"a bill neither final nor cancelled",
         [&] { exec(fmt::format("UPDATE bills SET status='held' WHERE id={}", large_inter.id)); }, true},
        {"bills deleted with their payments",
         [&] {
             exec("DELETE FROM store_credits");
             exec("DELETE FROM customer_txns");
             exec("DELETE FROM payments WHERE bill_id IN (SELECT id FROM bills WHERE date='2025-05-03')");
             exec("UPDATE bill_lines SET original_line_id=0");
             exec("UPDATE bills SET original_bill_id=NULL");
             exec("DELETE FROM bill_lines WHERE bill_id IN (SELECT id FROM bills WHERE date='2025-05-03')");
             exec("DELETE FROM bills WHERE date='2025-05-03'");
         },
         true},
        // From here on some total is left unknown, and the bills answer.
        {"a bill replaced by itself",
         [&] { exec(fmt::format("INSERT OR REPLACE INTO bills SELECT * FROM bills WHERE id={}", before.id)); }, false},
        {"a bill moved to another day",
         [&] { exec(fmt::format("UPDATE bills SET date='2025-05-20' WHERE id={}", small_inter.id)); }, false},
        {"an amount that is not a whole number",
         [&] { exec(fmt::format("UPDATE payments SET amount=1.5 WHERE bill_id={}", walk_in.id)); }, false},
        {"a cess past 64 bits on a day, a cancelled bill's among them",
         [&] { exec("UPDATE bills SET cess=9223372036854775807 WHERE date='2025-05-02'"); }, false},
        // Only a file changed with its foreign keys off can hold these.
        {"a bill's id changed through the name rowid",
         [&] {
             exec("PRAGMA foreign_keys=OFF");
             exec(fmt::format("UPDATE bills SET rowid=99999 WHERE id={}", return_b2b));
         },
         false},
        {"a payment naming a bill by a number that is not whole",
         [&] { exec(fmt::format("INSERT INTO payments(bill_id,mode,amount) VALUES({}.5,'cash',1)", walk_in.id)); },
         false},
        {"the sum refused",
         [&] { exec("UPDATE bills SET cess=9223372036854775807 WHERE kind='sale' AND status='final'"); }, false},
    };
    for (const auto& step : steps) {
        step.change();
        EXPECT_EQ(disagreeing(), "") << step.what;
        EXPECT_TRUE(!step.known || unknown_days() == 0) << step.what << ": a total left unknown";
    }
}

// The summary takes its figures from the totals while they are known, and
// from the bills where one of the period's is not.
TEST_F(SalesDaysTest, TheSummaryReadsTheTotalsWhileTheyAreKnown) {
    const std::string by_bills = text(sales_summary_by_bills(shop, test::kFrom, test::kTo, 0));
    EXPECT_EQ(unknown_days(), 0);
    exec("UPDATE sales_days SET total_up=total_up+1 WHERE date='2025-05-03' AND kind='sale'");
    EXPECT_EQ(must(sales_summary(shop, test::kFrom, test::kTo, 0)).net_sales,
              must(sales_summary_by_bills(shop, test::kFrom, test::kTo, 0)).net_sales + 1);
    exec("UPDATE sales_days SET total_up=NULL,total_down=NULL WHERE date='2025-05-03' AND kind='sale'");
    EXPECT_EQ(text(sales_summary(shop, test::kFrom, test::kTo, 0)), by_bills);
}

// A file made before the daily totals, or one that lost a part of them,
// gets them whole when put into use, filled from its bills; a day past 64
// bits is left unknown rather than keeping the file from opening.
TEST_F(SalesDaysTest, AnOlderFileGetsThemFilledWhenPutIntoUse) {
    exec("INSERT INTO payments(bill_id,mode,amount) VALUES(" + std::to_string(walk_in.id) +
         ",'gift',9223372036854775807)," + "(" + std::to_string(walk_in.id) + ",'gift',9223372036854775807)");
    exec("UPDATE bills SET cess=9223372036854775807 WHERE date='2025-05-20'");
    const std::string sql_of_parts =
        "SELECT group_concat(type||' '||name,', ') FROM (SELECT type,name FROM sqlite_master WHERE "
        "name LIKE 'sales_day%' ORDER BY name)";
    const std::string parts = text_of(sql_of_parts);
    for (const char* lost : {"all", "sales_day_modes_update", "sales_days"}) {
        if (std::string(lost) == "all") {
            for (const char* trigger :
                 {"sales_days_insert", "sales_days_update", "sales_days_delete", "sales_day_modes_bill_moved",
                  "sales_day_modes_insert", "sales_day_modes_update", "sales_day_modes_delete"})
                exec(fmt::format("DROP TRIGGER {}", trigger));
            exec("DROP TABLE sales_days");
            exec("DROP TABLE sales_day_modes");
        } else if (std::string(lost) == "sales_days") {
            // Without its table the triggers cannot run: rows change unseen
            // only in a file that lost it.
            exec("DROP TABLE sales_days");
        } else {
            exec(fmt::format("DROP TRIGGER {}", lost));
            exec(fmt::format("UPDATE payments SET amount=amount+1 WHERE bill_id={}", b2b_intra.id));
        }
        ASSERT_TRUE(start_using(shop)) << lost;
        EXPECT_EQ(text_of(sql_of_parts), parts) << lost;
        // The day past 64 bits and the mode past it are unknown; every
        // other day is known.
        EXPECT_EQ(unknown_days(), 2) << lost;
        EXPECT_EQ(int_of("SELECT COUNT(*) FROM sales_days"),
                  int_of("SELECT COUNT(*) FROM (SELECT DISTINCT outlet_id,date,kind FROM bills)"))
            << lost;
        EXPECT_EQ(disagreeing(), "") << lost;
    }
    // The filled totals go on as kept ones.
    sell("2025-05-04", "12:00:00", 1, R"({"lines":[[1,null,null,"",1000]],"payments":[["cash",11800,""]]})");
    EXPECT_EQ(disagreeing(), "");
}

}  // namespace
}  // namespace zpos
