#include "billing/returns.h"

#include <cstdint>
#include <limits>
#include <string>
#include <vector>

#include <fmt/format.h>
#include <gtest/gtest.h>

#include "billing/returns_fixture.h"
#include "shop/two_counters_fixture.h"

namespace zpos {
namespace {

using test::must;

// The eight worked-out amounts of a line and its total.
std::string amounts(const BillLine& l) {
    return fmt::format("{} {} {} {} {} {} {} {} {}", l.base_qty, l.gross, l.discount, l.taxable, l.cgst, l.sgst, l.igst,
                       l.cess, l.total);
}

class CreateReturn : public test::ReturnsTest {};

// Cola 3 × 1001 less 100 within the state: gross 3003, discount 100,
// taxable 2903, 28 % = 813 (CGST 406, SGST 407), 12 % cess 348, total 4064.
// Two units for Kiran in state 29: gross 2002, taxable 1902, IGST 533, cess
// 228, total 2663.
TEST_F(CreateReturn, EachLineTakesItsShareAndTheLastTheExactRest) {
    const auto within = sale(R"({"lines":[[4,null,null,"",3000,null,0,100]]})");
    const auto across = sale(fmt::format(R"({{"customer_id":{},"lines":[[4,null,null,"",2000,null,0,100]]}})", kiran));
    ASSERT_EQ(amounts(within.lines[0]), "3000 3003 100 2903 406 407 0 348 4064");
    ASSERT_EQ(amounts(across.lines[0]), "2000 2002 100 1902 0 0 533 228 2663");

    const auto first = take_back(within, {{1, 1000}});
    const auto second = take_back(within, {{1, 1000}});
    // A third of each column, rounded on its own: 967.67 is 968, 135.33 is
    // 135, 135.67 is 136; the line's total is its own sum.
    EXPECT_EQ(amounts(first.lines[0]), "1000 1001 33 968 135 136 0 116 1355");
    EXPECT_EQ(amounts(second.lines[0]), "1000 1001 33 968 135 136 0 116 1355");
    EXPECT_EQ(fmt::format("{} {}", first.total, first.round_off), "1400 45");
    // A cancelled return gives its units back; the rest is measured against
    // the one return still final, so the two add up to the sale exactly.
    ASSERT_TRUE(cancel_bill(shop, second.id, "wrong line"));
    const auto rest = take_back(within, {{1, 2000}});
    EXPECT_EQ(amounts(rest.lines[0]), "2000 2002 67 1935 271 271 0 232 2709");
    EXPECT_EQ(fmt::format("{} {}", rest.total, rest.round_off), "2700 -9");
    EXPECT_EQ(must(load_bill(shop, within.id)).lines[0].returned_qty, 3000);

    // Half of 533 is 266.5, away from zero 267; the rest is 266.
    EXPECT_EQ(amounts(take_back(across, {{1, 1000}}).lines[0]), "1000 1001 50 951 0 0 267 114 1332");
    EXPECT_EQ(amounts(take_back(across, {{1, 1000}}).lines[0]), "1000 1001 50 951 0 0 266 114 1331");
}

TEST_F(CreateReturn, TheReturnIsWrittenWholeAndAnsweredAsItLoads) {
    const auto sold = sale(R"({"customer_name":" Guest ","lines":[[4,null,null,"",3000,null,0,100],)"
                           R"([1,null,null,"",2000,null,0,0," SN7 "]]})");
    auto in = request(sold, {{2, 1000}, {1, 1000}});
    in.counter = " 1 ";
    in.reason = " damaged ";
    const auto back = must(create_return(shop, in));
    EXPECT_EQ(
        fmt::format("{} {} {} {} s{} {} {} | {} {} {} {} {} | {} {} {} {} {} | {} {} {} {} | {} {}", back.kind,
                    back.status, back.outlet_id, back.counter, int{back.session_id == day}, back.number, back.fy,
                    back.date, back.user, back.customer_name, back.place_of_supply, back.tax_mode,
                    int{back.original_bill_id == sold.id}, back.original_number, back.gross, back.discount,
                    back.taxable, back.total, back.round_off, back.tendered, back.change_due, back.cost, back.note),
        "return final 1 1 s1 R1/2526/00001 2526 | 2025-05-10 Asha Guest 27 intra_state | 1 S1/2526/00001 "
        "3101 33 3068 | 3600 39 0 0 | 2200 damaged");
    // Lines in the order asked, copied from the sale line with its own
    // amounts and the sale line it takes back.
    ASSERT_EQ(back.lines.size(), 2u);
    EXPECT_EQ(fmt::format("{} {} {} {} {} {} {}", back.lines[0].line_no, back.lines[0].name, back.lines[0].unit,
                          back.lines[0].price, back.lines[0].serial, back.lines[0].tax_bp,
                          int{back.lines[0].original_line_id == sold.lines[1].id}),
              "1 Soap pcs 2100 SN7 500 1");
    EXPECT_EQ(amounts(back.lines[0]), "1000 2100 0 2100 53 53 0 0 2206");
    EXPECT_EQ(amounts(back.lines[1]), "1000 1001 33 968 135 136 0 116 1355");
    EXPECT_EQ(moves_of(back.id), "return 1 1 1000 1500 2025-05-10, return 1 4 1000 700 2025-05-10");
    EXPECT_EQ(stock(1), 9000);
    EXPECT_EQ(last_audit(), fmt::format("create return {} R1/2526/00001 against S1/2526/00001 total 3600", back.id));
    EXPECT_EQ(back, must(load_bill(shop, back.id)));
}

TEST_F(CreateReturn, TheTotalRoundsAsASaleWould) {
    // Book: 2 × 4950 sold, one back: 4950 before rounding.
    const struct {
        std::int64_t round_to;
        std::int64_t total, round_off;
    } cases[] = {{100, 5000, 50}, {1, 4950, 0}, {10, 4950, 0}, {1000, 5000, 50}, {10000, 0, -4950}};
    for (const auto& c : cases) {
        set_settings([&](Settings& s) { s.round_to = c.round_to; });
        const auto back = take_back(sale(R"({"lines":[[5,null,null,"",2000]]})"), {{1, 1000}});
        EXPECT_EQ(fmt::format("{} {} {}", back.taxable, back.total, back.round_off),
                  fmt::format("4950 {} {}", c.total, c.round_off))
            << c.round_to;
        // The refund of 0 is still written.
        EXPECT_EQ(text_of(fmt::format("SELECT mode||' '||amount FROM payments WHERE bill_id={}", back.id)),
                  fmt::format("cash {}", c.total));
    }
}

// Soap 2 to Ravi, 4400; one back is 2100 + 53 + 53, rounded to 2200.
TEST_F(CreateReturn, EachRefundModeWritesItsOwnRows) {
    const struct {
        const char* mode;
        const char* credit;  // the store credit issued
        const char* ledger;  // the customer's account row
    } cases[] = {
        {"cash", "", ""},
        {"upi", "", ""},
        {"card", "", ""},
        {"credit", "", "return -2200 credit s1 Return R1/2526/00004 against S1/2526/00004"},
        {"voucher", "R1/2526/00005 2200 0", ""},
    };
    for (const auto& c : cases) {
        const auto sold = sale(fmt::format(R"({{"customer_id":{},"lines":[[1,null,null,"",2000]]}})", ravi));
        const auto back = take_back(sold, {{1, 1000}}, c.mode);
        EXPECT_EQ(text_of(fmt::format("SELECT group_concat(mode||' '||amount||' '||reference) FROM payments WHERE "
                                      "bill_id={}",
                                      back.id)),
                  fmt::format("{} 2200 ", c.mode));
        EXPECT_EQ(text_of(fmt::format("SELECT COALESCE(group_concat(code||' '||amount||' '||used),'') FROM "
                                      "store_credits WHERE bill_id={}",
                                      back.id)),
                  c.credit)
            << c.mode;
        EXPECT_EQ(text_of(fmt::format("SELECT COALESCE(group_concat(kind||' '||amount||' '||mode||' s'||"
                                      "(session_id={})||' '||note),'') FROM customer_txns WHERE ref_id={}",
                                      day, back.id)),
                  c.ledger)
            << c.mode;
        EXPECT_EQ(back.store_credit_code.value_or(""), std::string(c.credit).substr(0, 13)) << c.mode;
    }
    EXPECT_EQ(must(store_credit_left(shop, "R1/2526/00005")), 2200);
    EXPECT_EQ(must(customer(shop, ravi)).due, -2200);
}

// Ravi buys 2 lamps for 30000, earning 1 point per 100 rupees: 3 points.
// Each half refunds 15000, a share of 1.5 points, rounded to 2.
TEST_F(CreateReturn, ThePointsTakenBackNeverPassWhatTheSaleEarned) {
    set_settings([](Settings& s) { s.points_per_100 = 1; });
    const auto sold = sale(fmt::format(R"({{"customer_id":{},"lines":[[6,null,null,"",2000]]}})", ravi));
    ASSERT_EQ(sold.points_earned, 3);
    ASSERT_EQ(points(ravi), 43);
    const auto first = take_back(sold, {{1, 1000}});
    const auto second = take_back(sold, {{1, 1000}});
    EXPECT_EQ(fmt::format("{} {}", first.points_earned, second.points_earned), "2 1");
    EXPECT_EQ(points(ravi), 40);
    // A cancelled return's points no longer count against the sale.
    ASSERT_TRUE(cancel_bill(shop, second.id, "counted twice"));
    EXPECT_EQ(points(ravi), 41);
    EXPECT_EQ(take_back(sold, {{1, 1000}}).points_earned, 1);
    EXPECT_EQ(points(ravi), 40);

    // 30 points earned; the customer has spent all but 3 since, and ends
    // at 0, not below.
    set_settings([](Settings& s) { s.points_per_100 = 10; });
    const auto other = sale(fmt::format(R"({{"customer_id":{},"lines":[[6,null,null,"",2000]]}})", kiran));
    exec(fmt::format("UPDATE customers SET points=3 WHERE id={}", kiran));
    EXPECT_EQ(take_back(other, {{1, 1000}}).points_earned, 15);
    EXPECT_EQ(points(kiran), 0);
}

TEST_F(CreateReturn, EachRefusalInItsOrderWritesNothing) {
    add_user("Meena", Role::Cashier);
    const auto walk_in = sale(R"({"lines":[[1,null,null,"",2000]]})");
    const auto ravis = sale(fmt::format(R"({{"customer_id":{},"lines":[[1,null,null,"",2000]]}})", ravi));
    const auto back = take_back(ravis, {{1, 1000}});
    const auto cancelled = sale(R"({"lines":[[1,null,null,"",1000]]})");
    ASSERT_TRUE(cancel_bill(shop, cancelled.id, "test"));
    auto with = [&](const Bill& b, auto change) {
        auto in = request(b, {{1, 1000}});
        change(in);
        return in;
    };
    auto as_is = [](ReturnInput&) {};
    const struct {
        const char* user;
        ReturnInput in;
        std::string refusal;
    } cases[] = {
        {"", with(walk_in, as_is), "please log in first"},
        {"Meena", with(walk_in, as_is), "Meena cannot do this; ask the owner or a manager"},
        {"Asha", with(walk_in, [](ReturnInput& r) { r.original_bill_id = 999; }), "not found: bill 999"},
        {"Asha", with(back, as_is), "returns can only be made against a saved sale bill"},
        {"Asha", with(cancelled, as_is), "returns can only be made against a saved sale bill"},
        {"Asha", with(walk_in, [](ReturnInput& r) { r.date = "2025-5-10"; }),
         "'2025-5-10' is not a date (use YYYY-MM-DD)"},
        {"Asha", with(walk_in, [](ReturnInput& r) { r.date = "2025-05-09"; }),
         "the return date is before the bill date"},
        {"Asha", with(walk_in, [](ReturnInput& r) { r.counter = "2"; }),
         "open the day at this counter first (Day → Open)"},
        {"Asha", with(walk_in, [](ReturnInput& r) { r.refund_mode = "points"; }),
         "choose how to refund: cash, UPI, card, customer account or store credit"},
        {"Asha", with(walk_in, [](ReturnInput& r) { r.refund_mode = "Cash"; }),
         "choose how to refund: cash, UPI, card, customer account or store credit"},
        {"Asha", with(walk_in, [](ReturnInput& r) { r.refund_mode = "credit"; }),
         "the bill has no customer account to credit"},
        {"Asha",
         with(walk_in,
              [](ReturnInput& r) {
                  r.lines = {{r.lines[0].line_id, 0}, {r.lines[0].line_id, -1000}};
              }),
         "choose at least one item to return"},
        {"Asha",
         with(walk_in,
              [&](ReturnInput& r) {
                  r.lines = {{line_id(ravis, 1), 1000}};
              }),
         "that item is not on the bill"},
        {"Asha", with(walk_in, [](ReturnInput& r) { r.lines[0].qty = 2500; }), "Soap: only 2 left to return"},
        {"Asha", with(ravis, [](ReturnInput& r) { r.lines[0].qty = 1001; }), "Soap: only 1 left to return"},
        // At fault twice: the earlier refusal.
        {"Asha",
         with(walk_in,
              [](ReturnInput& r) {
                  r.date = "2025-05-09";
                  r.refund_mode = "x";
              }),
         "the return date is before the bill date"},
        {"Asha",
         with(walk_in,
              [](ReturnInput& r) {
                  r.refund_mode = "credit";
                  r.lines.clear();
              }),
         "the bill has no customer account to credit"},
        {"Asha",
         with(walk_in,
              [&](ReturnInput& r) {
                  r.lines = {{r.lines[0].line_id, 5000}, {line_id(back, 1), 1}};
              }),
         "Soap: only 2 left to return"},
    };
    const auto before = rows();
    for (const auto& c : cases) {
        if (*c.user) login(c.user);
        else logout();
        auto saved = create_return(shop, c.in);
        ASSERT_FALSE(saved) << c.refusal;
        EXPECT_EQ(saved.error().text(), c.refusal);
        EXPECT_EQ(rows(), before) << c.refusal;
    }

    // An unknown outlet is found when the return is numbered.
    login("Asha");
    set_settings([](Settings& s) { s.require_day_open = false; });
    const auto settled = rows();
    auto elsewhere = create_return(shop, with(walk_in, [](ReturnInput& r) { r.outlet_id = 99; }));
    ASSERT_FALSE(elsewhere);
    EXPECT_EQ(elsewhere.error().text(), "not found: outlet 99");
    EXPECT_EQ(rows(), settled);

    // Each passes just inside: on the sale's own day, by a cashier the
    // settings let take returns, the whole of what is left.
    set_settings([](Settings& s) { s.cashier_can_return = true; });
    login("Meena");
    EXPECT_TRUE(create_return(shop, with(walk_in, as_is)));
    EXPECT_TRUE(create_return(shop, with(ravis, as_is)));
}

// Entries naming one sale line are one line of the return, at the place
// of the first: each measured alone against the 1.5 kg left would let
// 2 kg come back.
TEST_F(CreateReturn, EntriesOfOneLineAreTakenTogether) {
    // Rice 2.5 kg = 15000, Soap 2 = 4410.
    const auto sold = sale(R"({"lines":[[3,null,null,"",2500],[1,null,null,"",2000]]})");
    take_back(sold, {{1, 1000}});
    const std::int64_t top = std::numeric_limits<std::int64_t>::max();
    const std::vector<std::pair<int, std::int64_t>> refused[] = {
        {{1, 1000}, {1, 1000}},
        {{1, 1000}, {2, 1000}, {1, 501}},
        {{1, top}, {1, 1}},
        {{1, top}, {1, top}},
    };
    const auto before = rows();
    for (const auto& lines : refused) {
        auto saved = create_return(shop, request(sold, lines));
        ASSERT_FALSE(saved);
        EXPECT_EQ(saved.error().text(), "Rice: only 1.5 left to return");
        EXPECT_EQ(rows(), before);
    }
    const auto back = take_back(sold, {{1, 500}, {2, 1000}, {1, 0}, {1, 1000}});
    ASSERT_EQ(back.lines.size(), 2u);
    // The 1.5 kg are the whole rest: 15000 less the 6000 already refunded.
    EXPECT_EQ(fmt::format("{} {} {}", back.lines[0].name, back.lines[0].qty, amounts(back.lines[0])),
              "Rice 1500 1500 9000 0 9000 0 0 0 0 9000");
    EXPECT_EQ(fmt::format("{} {}", back.lines[1].name, back.lines[1].qty), "Soap 1000");
    EXPECT_EQ(must(load_bill(shop, sold.id)).lines[0].returned_qty, 2500);
}

TEST_F(CreateReturn, AnotherOutletTakesTheGoodsBackInItsOwnSeries) {
    const auto branch = add_branch();
    const auto branch_day = must(open_day(shop, branch, "1", test::kSaleDay, 0));
    const auto sold = sale(R"({"lines":[[1,null,null,"",2000]]})");
    auto in = request(sold, {{1, 1000}});
    in.outlet_id = branch;
    const auto back = must(create_return(shop, in));
    EXPECT_EQ(fmt::format("{} {} {}", back.number, int{back.outlet_id == branch}, int{back.session_id == branch_day}),
              "R2/2526/00001 1 1");
    EXPECT_EQ(stock(1, branch), 1000);
    EXPECT_EQ(stock(1, 1), 8000);
    // The main outlet's own series is untouched.
    EXPECT_EQ(take_back(sold, {{1, 1000}}).number, "R1/2526/00001");
    // Cancelled, it takes the goods out where it put them.
    ASSERT_TRUE(cancel_bill(shop, back.id, "wrong shop"));
    EXPECT_EQ(stock(1, branch), 0);
    EXPECT_EQ(stock(1, 1), 9000);
}

// What the sale moved is what comes back, whatever the item is now: a
// service that became goods moved nothing, goods that became a service did.
TEST_F(CreateReturn, StockComesBackAsTheSaleMovedIt) {
    const auto sold = sale(R"({"lines":[[2,null,null,"",1000],[1,null,null,"",2000]]})");
    exec("UPDATE items SET is_service=1-is_service WHERE id IN (1,2)");
    const auto back = take_back(sold, {{1, 1000}, {2, 1000}});
    EXPECT_EQ(moves_of(back.id), "return 1 1 1000 1500 2025-05-10");
    EXPECT_EQ(stock(1), 9000);
    EXPECT_EQ(stock(2), 0);
}

TEST_F(CreateReturn, AFailedAuditRowLeavesNoReturn) {
    const auto sold = sale(R"({"lines":[[1,null,null,"",2000]]})");
    exec(
        "CREATE TRIGGER no_return_audit BEFORE INSERT ON audit_log WHEN NEW.entity='return' "
        "BEGIN SELECT RAISE(ABORT,'audit refused'); END");
    const auto before = rows();
    auto saved = create_return(shop, request(sold, {{1, 1000}}, "voucher"));
    ASSERT_FALSE(saved);
    EXPECT_EQ(saved.error().text(), "database error: audit refused");
    EXPECT_EQ(rows(), before);
}

// Two counters taking back the last soap of one sale at once: the second
// waits for the first and finds nothing left.
TEST_F(CreateReturn, TwoCountersCannotBothTakeBackTheLastUnit) {
    must(open_day(shop, 1, "2", test::kSaleDay, 0));
    const auto sold = sale(R"({"lines":[[1,null,null,"",2000]]})");
    take_back(sold, {{1, 1000}});
    Shop other = test::open_second_counter(dir.file("shop.zpos"), shop.user);
    auto at_two = request(sold, {{1, 1000}});
    at_two.counter = "2";
    auto [first, second] = test::collide(
        shop, other,
        [&](Shop& s) {
            return create_return(s, request(sold, {{1, 1000}}));
        },
        [&](Shop& s) { return create_return(s, at_two); });
    ASSERT_TRUE(first) << first.error().text();
    ASSERT_FALSE(second);
    EXPECT_EQ(second.error().text(), "Soap: only 0 left to return");
    EXPECT_EQ(int_of("SELECT COUNT(*) FROM bills WHERE kind='return'"), 2);
    EXPECT_EQ(stock(1), 10000);
}

TEST(ReturnLineAmount, ShareByQuantityOrTheExactRest) {
    BillLine sold;
    sold.qty = 3000;
    const struct {
        std::int64_t qty;
        bool whole_rest;
        std::int64_t value, taken, amount;
    } cases[] = {
        {1000, false, 10000, 0, 3333},
        {2000, false, 10000, 0, 6667},
        {1000, true, 10000, 6666, 3334},
        {1500, false, 1, 0, 1},  // an exact half, away from zero
        {1500, false, -1, 0, -1},
        {1000, false, std::numeric_limits<std::int64_t>::max(), 0, 3074457345618258602},
        {1000, true, std::numeric_limits<std::int64_t>::max(), -1, -1},  // no 64-bit rest
        // Unit-at-a-time returns of a small line never take back more than
        // it held: 1 and 1 of 2 leave nothing for the third.
        {1000, false, 2, 1, 1},
        {1000, false, 2, 2, 0},
        {1000, false, -2, -2, 0},
        {1000, false, 10000, 9000, 1000},
    };
    for (const auto& c : cases) {
        auto amount = return_line_amount(c.qty, sold, c.whole_rest, c.value, c.taken);
        EXPECT_EQ(amount.value_or(-1), c.amount) << c.qty << " of " << c.value;
    }
    sold.qty = 0;
    EXPECT_EQ(return_line_amount(1000, sold, false, 500, 0), 0);
    EXPECT_EQ(copy_bill_line(sold), sold);
}

TEST(SumLineValues, BaseQuantityAtUnitCostRoundedPerLine) {
    auto line = [](std::int64_t base_qty, std::int64_t cost) {
        BillLine l;
        l.base_qty = base_qty;
        l.cost = cost;
        return l;
    };
    EXPECT_EQ(sum_line_values(std::vector<BillLine>{}), 0);
    // 0.5 × 3 is 1.5, 2; twice over 4, where one sum over 3 units would be 3.
    EXPECT_EQ(sum_line_values(std::vector{line(500, 3), line(500, 3)}), 4);
    EXPECT_EQ(sum_line_values(std::vector{line(1000, std::numeric_limits<std::int64_t>::max()), line(1000, 1)}),
              std::nullopt);
}

}  // namespace
}  // namespace zpos
