#include "billing/cancel.h"

#include <cstdint>
#include <string>

#include <fmt/format.h>
#include <gtest/gtest.h>

#include "billing/returns_fixture.h"
#include "shop/shop_file.h"
#include "shop/two_counters_fixture.h"

namespace zpos {
namespace {

using test::must;

class CancelBill : public test::ReturnsTest {
protected:
    // The customer's account rows a bill is the reference of.
    std::string ledger_of(std::int64_t bill_id) {
        return text_of(fmt::format(
            "SELECT COALESCE(group_concat(kind||' '||amount||' '||mode||' '||date||' s'||session_id||' '||note, ', '),"
            "'') FROM (SELECT * FROM customer_txns WHERE ref_id={} ORDER BY id)",
            bill_id));
    }

    // A store credit of 2200 from a walk-in's return of one soap.
    std::string store_credit() {
        const auto sold = sale(R"({"lines":[[1,null,null,"",1000]]})");
        return take_back(sold, {{1, 1000}}, "voucher").store_credit_code.value();
    }
};

// Ravi's sale of 2 soaps, 4400, paid 1000 by store credit, 2000 on account,
// 5 points and 900 in cash, earning 39 points on the 3900 not paid in
// points; he has spent all but 10 of his points since.
TEST_F(CancelBill, ASaleIsUndoneWhole) {
    const auto code = store_credit();
    set_settings([](Settings& s) { s.points_per_100 = 100; });
    const auto sold = sale(fmt::format(R"({{"customer_id":{},"lines":[[1,null,null,"",2000]],"payments":)"
                                       R"([["voucher",1000,"{}"],["credit",2000,""],["points",500,""],)"
                                       R"(["cash",900,""]]}})",
                                       ravi, code));
    ASSERT_EQ(fmt::format("{} {} {}", sold.total, sold.points_earned, sold.points_used), "4400 39 5");
    ASSERT_EQ(must(store_credit_left(shop, code)), 1200);
    exec(fmt::format("UPDATE customers SET points=10 WHERE id={}", ravi));

    ASSERT_TRUE(cancel_bill(shop, sold.id, "  wrong customer\t"));
    EXPECT_EQ(moves_of(sold.id), "sale 1 1 -2000 1500 2025-05-10, cancel 1 1 2000 1500 2025-05-10");
    EXPECT_EQ(stock(1), 10000);
    EXPECT_EQ(must(store_credit_left(shop, code)), 2200);
    // Dated with the bill, outside any counter day.
    EXPECT_EQ(ledger_of(sold.id),
              "sale 2000 credit 2025-05-10 s1 Bill S1/2526/00002, cancel -2000 credit 2025-05-10 "
              "s0 Cancelled S1/2526/00002");
    EXPECT_EQ(must(customer(shop, ravi)).due, 0);
    // 10 less the 39 earned plus the 5 spent: below 0, as it stands.
    EXPECT_EQ(points(ravi), -24);
    const auto after = must(load_bill(shop, sold.id));
    EXPECT_EQ(
        fmt::format("{} '{}' {} {}", after.status, after.cancel_reason, after.lines.size(), after.payments.size()),
        "cancelled 'wrong customer' 1 4");
    EXPECT_EQ(last_audit(), fmt::format("cancel bill {} S1/2526/00002 (wrong customer)", sold.id));
}

// Ravi's sale of 2 soaps earning 44 points; one comes back on his account
// (22 points back), the other as a store credit (22 more).
TEST_F(CancelBill, AReturnIsUndoneAndItsSaleCanThenBeCancelled) {
    set_settings([](Settings& s) { s.points_per_100 = 100; });
    const auto sold = sale(fmt::format(R"({{"customer_id":{},"lines":[[1,null,null,"",2000]]}})", ravi));
    const auto on_account = take_back(sold, {{1, 1000}}, "credit");
    const auto as_credit = take_back(sold, {{1, 1000}}, "voucher");
    ASSERT_EQ(fmt::format("{} {} {}", sold.points_earned, on_account.points_earned, as_credit.points_earned),
              "44 22 22");
    ASSERT_EQ(points(ravi), 40);
    ASSERT_EQ(stock(1), 10000);

    ASSERT_TRUE(cancel_bill(shop, on_account.id, "kept it"));
    EXPECT_EQ(moves_of(on_account.id), "return 1 1 1000 1500 2025-05-10, cancel 1 1 -1000 1500 2025-05-10");
    EXPECT_EQ(ledger_of(on_account.id),
              "return -2200 credit 2025-05-10 s1 Return R1/2526/00001 against S1/2526/00001, "
              "cancel 2200 credit 2025-05-10 s0 Cancelled R1/2526/00001");
    EXPECT_EQ(points(ravi), 62);

    // A sale with a return still final cannot go; once the return is
    // cancelled it can.
    auto refused = cancel_bill(shop, sold.id, "void");
    ASSERT_FALSE(refused);
    EXPECT_EQ(refused.error().text(), "items from this bill were returned; cancel the return first");
    ASSERT_TRUE(cancel_bill(shop, as_credit.id, "kept it"));
    EXPECT_EQ(int_of(fmt::format("SELECT COUNT(*) FROM store_credits WHERE bill_id={}", as_credit.id)), 0);
    EXPECT_FALSE(store_credit_left(shop, "R1/2526/00002"));
    EXPECT_EQ(points(ravi), 84);
    EXPECT_EQ(stock(1), 8000);
    EXPECT_EQ(must(load_bill(shop, sold.id)).lines[0].returned_qty, 0);

    ASSERT_TRUE(cancel_bill(shop, sold.id, "void"));
    EXPECT_EQ(stock(1), 10000);
    EXPECT_EQ(points(ravi), 40);
    EXPECT_EQ(must(customer(shop, ravi)).due, 0);
}

TEST_F(CancelBill, EachRefusalInItsOrderWritesNothing) {
    add_user("Meena", Role::Cashier);
    const auto code = store_credit();
    const auto spent_from = must(bill_by_number(shop, code));
    sale(
        fmt::format(R"({{"lines":[[1,null,null,"",1000]],"payments":[["voucher",100,"{}"],["cash",2100,""]]}})", code));
    const auto returned = sale(R"({"lines":[[1,null,null,"",2000]]})");
    take_back(returned, {{1, 1000}});
    const auto cancelled = sale(R"({"lines":[[1,null,null,"",1000]]})");
    ASSERT_TRUE(cancel_bill(shop, cancelled.id, "test"));
    const auto plain = sale(R"({"lines":[[1,null,null,"",1000]]})");
    const struct {
        const char* user;
        std::int64_t bill;
        const char* reason;
        std::string refusal;
    } cases[] = {
        {"", plain.id, "x", "please log in first"},
        {"Meena", plain.id, "x", "Meena cannot do this; ask the owner or a manager"},
        {"Asha", plain.id, " \t\u3000", "give a reason for cancelling"},
        {"Asha", 999, "x", "not found: bill 999"},
        {"Asha", cancelled.id, "x", "this bill is already cancelled"},
        {"Asha", returned.id, "x", "items from this bill were returned; cancel the return first"},
        {"Asha", spent_from.id, "x", fmt::format("store credit {} from this return has already been used", code)},
        // At fault twice: the earlier refusal.
        {"Meena", 999, "", "Meena cannot do this; ask the owner or a manager"},
        {"Asha", 999, "", "give a reason for cancelling"},
    };
    const auto before = rows();
    for (const auto& c : cases) {
        if (*c.user) login(c.user);
        else logout();
        auto cancelling = cancel_bill(shop, c.bill, c.reason);
        ASSERT_FALSE(cancelling) << c.refusal;
        EXPECT_EQ(cancelling.error().text(), c.refusal);
        EXPECT_EQ(rows(), before) << c.refusal;
    }
    login("Asha");
    EXPECT_TRUE(cancel_bill(shop, plain.id, "x"));
}

// What the bill moved is what is moved back, whatever the items are now: a
// service that became goods moved nothing, goods that became a service did.
TEST_F(CancelBill, StockGoesBackAsTheBillMovedIt) {
    const auto sold = sale(R"({"lines":[[2,null,null,"",1000],[1,null,null,"",2000]]})");
    exec("UPDATE items SET is_service=1-is_service WHERE id IN (1,2)");
    const auto back = take_back(sold, {{1, 1000}, {2, 1000}});
    ASSERT_TRUE(cancel_bill(shop, back.id, "kept"));
    EXPECT_EQ(moves_of(back.id), "return 1 1 1000 1500 2025-05-10, cancel 1 1 -1000 1500 2025-05-10");
    ASSERT_TRUE(cancel_bill(shop, sold.id, "void"));
    EXPECT_EQ(moves_of(sold.id), "sale 1 1 -2000 1500 2025-05-10, cancel 1 1 2000 1500 2025-05-10");
    EXPECT_EQ(stock(1), 10000);
    EXPECT_EQ(stock(2), 0);
}

TEST_F(CancelBill, AFailedAuditRowLeavesTheBillAsItWas) {
    const auto sold = sale(fmt::format(R"({{"customer_id":{},"lines":[[1,null,null,"",2000]],"payments":)"
                                       R"([["credit",4400,""]]}})",
                                       ravi));
    exec(
        "CREATE TRIGGER no_cancel_audit BEFORE INSERT ON audit_log WHEN NEW.action='cancel' "
        "BEGIN SELECT RAISE(ABORT,'audit refused'); END");
    const auto before = rows();
    auto cancelling = cancel_bill(shop, sold.id, "void");
    ASSERT_FALSE(cancelling);
    EXPECT_EQ(cancelling.error().text(), "database error: audit refused");
    EXPECT_EQ(rows(), before);
    EXPECT_EQ(must(load_bill(shop, sold.id)).status, "final");
}

// A file made before the stock ledger had its reference index gets it when
// put into use, and a bill's own moves are found through it.
TEST_F(CancelBill, AnOlderFileGetsItsStockReferenceIndexWhenPutIntoUse) {
    auto has_index = [&] { return int_of("SELECT COUNT(*) FROM sqlite_master WHERE name='stock_moves_ref'"); };
    ASSERT_EQ(has_index(), 1);
    exec("DROP INDEX stock_moves_ref");
    ASSERT_TRUE(start_using(shop));
    EXPECT_EQ(has_index(), 1);

    auto st =
        must(shop.db.prepare("EXPLAIN QUERY PLAN SELECT outlet_id,item_id,variant_id,batch_id,qty,cost FROM "
                             "stock_moves WHERE ref_id=?1 AND kind=?2 ORDER BY id"));
    std::string plan;
    while (must(st.step())) plan += must(st.text(3)) + "; ";
    EXPECT_NE(plan.find("INDEX stock_moves_ref (ref_id=? AND kind=?)"), std::string::npos) << plan;
}

// Two counters cancelling one bill at once: the second waits for the
// first and finds the bill cancelled.
TEST_F(CancelBill, OnlyOneOfTwoCountersCancelsABill) {
    const auto sold = sale(fmt::format(R"({{"customer_id":{},"lines":[[1,null,null,"",2000]],"payments":)"
                                       R"([["credit",4400,""]]}})",
                                       ravi));
    Shop other = test::open_second_counter(dir.file("shop.zpos"), shop.user);
    auto [first, second] = test::collide(
        shop, other, [&](Shop& s) { return cancel_bill(s, sold.id, "first"); },
        [&](Shop& s) { return cancel_bill(s, sold.id, "second"); });
    ASSERT_TRUE(first) << first.error().text();
    ASSERT_FALSE(second);
    EXPECT_EQ(second.error().text(), "this bill is already cancelled");
    EXPECT_EQ(moves_of(sold.id), "sale 1 1 -2000 1500 2025-05-10, cancel 1 1 2000 1500 2025-05-10");
    EXPECT_EQ(must(customer(shop, ravi)).due, 0);
    EXPECT_EQ(must(load_bill(shop, sold.id)).cancel_reason, "first");
    EXPECT_EQ(int_of("SELECT COUNT(*) FROM audit_log WHERE action='cancel'"), 1);
}

}  // namespace
}  // namespace zpos
