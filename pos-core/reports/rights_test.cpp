/*
 * Checks that four reports refuse a cashier and a logged-out user before running any SQL, and
 * still answer a user who has the right. A SQLite trace hook counts statements while the refused
 * calls run.
 */
#include <sqlite3.h>

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "reports/cmp08.h"
#include "reports/gst_rates.h"
#include "reports/report_fixture.h"
#include "reports/sales.h"

namespace zpos {
namespace {

// sqlite3_trace_v2's statement callback: counts the statements run.
int count_statement(unsigned, void* count, void*, void*) {
    ++*static_cast<int*>(count);
    return 0;
}

using ReportRights = test::ReportTest;

TEST_F(ReportRights, OnlyOwnersAndManagersSeeReportsAndNothingIsReadFirst) {
    add_user("Meena", Role::Cashier);
    const Grouping by{"b.date", "b.date", "1"};
    auto refusal = [&]() -> std::vector<std::string> {
        int statements = 0;
        // Installed only after the login or logout, so their own statements are not counted.
        sqlite3_trace_v2(shop.db.raw(), SQLITE_TRACE_STMT, count_statement, &statements);
        std::vector<std::string> out = {
            sales_summary(shop, test::kFrom, test::kTo, 0).error().text(),
            grouped(shop, test::kFrom, test::kTo, 0, by).error().text(),
            gst_rate_summary(shop, test::kFrom, test::kTo).error().text(),
            cmp08_summary(shop, test::kFrom, test::kTo).error().text(),
        };
        // The hook holds a pointer to the local counter, so it has to come off before the lambda
        // returns.
        sqlite3_trace_v2(shop.db.raw(), 0, nullptr, nullptr);
        // Fails if a report runs a statement before its role check.
        EXPECT_EQ(statements, 0);
        return out;
    };
    login("Meena");
    const std::string cashier = "Meena cannot do this; ask the owner or a manager";
    EXPECT_EQ(refusal(), (std::vector<std::string>{cashier, cashier, cashier, cashier}));
    logout();
    const std::string nobody = "please log in first";
    EXPECT_EQ(refusal(), (std::vector<std::string>{nobody, nobody, nobody, nobody}));
    login("Vikram");
    // Without these successes, reports that refused everyone would pass. Outlet 0 means all
    // outlets.
    EXPECT_TRUE(sales_summary(shop, test::kFrom, test::kTo, 0));
    EXPECT_TRUE(grouped(shop, test::kFrom, test::kTo, 0, by));
    EXPECT_TRUE(gst_rate_summary(shop, test::kFrom, test::kTo));
    EXPECT_TRUE(cmp08_summary(shop, test::kFrom, test::kTo));
}

}  // namespace
}  // namespace zpos
