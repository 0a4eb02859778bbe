// The running totals of the accounts and the stock through the saves that
// change their ledgers: sales, returns and cancellations, and two counters
// saving at once.
#include <string>

#include <fmt/format.h>
#include <gtest/gtest.h>

#include "billing/returns_fixture.h"
#include "shop/running_totals_fixture.h"
#include "shop/two_counters_fixture.h"

namespace zpos {
namespace {

using test::must;
using test::ReturnsTest;

// A history of every kind of save that moves stock or an account, each
// checked against the ledgers as it is made; the readers then answer the
// ledgers' sums.
TEST_F(ReturnsTest, RunningTotalsFollowSalesReturnsAndCancellations) {
    const auto check = [&](const char* after) { EXPECT_EQ(test::totals_disagreeing(shop.db), "") << after; };
    const auto on_account = sale(fmt::format(
        R"({{"customer_id":{},"lines":[[1,null,null,"",2000],[3,null,null,"",1500]],"payments":[["credit",13400,""]]}})",
        ravi));
    check("a sale on account");
    const auto paid =
        sale(fmt::format(R"({{"customer_id":{},"lines":[[4,null,null,"",3000],[2,null,null,"",1000]]}})", kiran));
    check("a sale paid in cash, with a service");
    const auto back = take_back(on_account, {{1, 1000}}, "credit");
    check("a return refunded on account");
    take_back(paid, {{1, 1000}}, "cash");
    check("a return paid out in cash");
    ASSERT_TRUE(cancel_bill(shop, back.id, "wrong line"));
    check("a return cancelled");
    ASSERT_TRUE(cancel_bill(shop, on_account.id, "wrong customer"));
    check("a sale cancelled");
    EXPECT_EQ(fmt::format("{} {} {} {}", stock(1), stock(3), stock(4), must(customer(shop, ravi)).due),
              fmt::format("{} {} {} {}", test::int_of(shop.db, "SELECT SUM(qty) FROM stock_moves WHERE item_id=1"),
                          test::int_of(shop.db, "SELECT SUM(qty) FROM stock_moves WHERE item_id=3"),
                          test::int_of(shop.db, "SELECT SUM(qty) FROM stock_moves WHERE item_id=4"),
                          test::int_of(shop.db, fmt::format("SELECT COALESCE(SUM(amount),0) FROM customer_txns "
                                                            "WHERE customer_id={}",
                                                            ravi))));
}

// Two counters selling the same item on the same account at one moment:
// each counter's triggers run in its own transaction under the file's write
// lock, so neither total loses the other's change.
TEST_F(ReturnsTest, RunningTotalsHoldWhenTwoCountersSellAtOnce) {
    must(open_day(shop, 1, "2", test::kSaleDay, 0));
    Shop other = test::open_second_counter(dir.file("shop.zpos"), shop.user);
    const auto draft_at = [&](const char* counter) {
        auto d = must(parse_draft_json(fmt::format(
            R"({{"counter":"{}","customer_id":{},"lines":[[1,null,null,"",3000]],"payments":[["credit",6600,""]]}})",
            counter, ravi)));
        d.date = test::kSaleDay;
        d.outlet_id = 1;
        return d;
    };
    const Draft first = draft_at("1");
    const Draft second = draft_at("2");
    auto [a, b] = test::collide(
        shop, other, [&](Shop& s) { return finalise_bill(s, first); },
        [&](Shop& s) { return finalise_bill(s, second); });
    ASSERT_TRUE(a) << a.error().text();
    ASSERT_TRUE(b) << b.error().text();
    EXPECT_EQ(test::totals_disagreeing(shop.db), "");
    EXPECT_EQ(stock(1), 4000);
    EXPECT_EQ(must(customer(shop, ravi)).due, 13200);
    EXPECT_EQ(must(stock_on_hand(other, 1, std::nullopt, 1)), 4000);
}

}  // namespace
}  // namespace zpos
