// Two copies of the program at two counters of one shop, each a test server
// with a data folder and a connection of its own to the one shop file, sent
// the same document at the same moment: the last unit of an item, one bill
// to cancel or to return, one held bill, one store credit, a day closed at
// the counter the other one bills at. Of each pair the file takes one; the
// other is refused in the operation's own words, never with a database
// error, and nothing is taken twice. The test lays out the shop and reads
// the file through a third connection of its own.
#include <stdlib.h>

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <latch>
#include <memory>
#include <regex>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include <fmt/format.h>
#include <gtest/gtest.h>
#include <httplib.h>
#include <nlohmann/json.hpp>

#include "base/dates.h"
#include "billing/bill.h"
#include "billing/draft.h"
#include "billing/finalise.h"
#include "billing/held_bills.h"
#include "billing/returns.h"
#include "items/adjust.h"
#include "items/item.h"
#include "items/stock.h"
#include "server_fixture.h"
#include "shop/counter_day.h"
#include "shop/settings.h"
#include "shop/shop_file.h"
#include "shop/test_fixture.h"

namespace zpos {
namespace {

using nlohmann::json;
namespace fs = std::filesystem;
using test::must;

// Each race is run this many times, each time on documents of its own.
constexpr int kRounds = 10;
// How long the test holds the file's write lock while both counters save:
// well inside the 5 s a save waits for it.
constexpr auto kLockHeld = std::chrono::milliseconds(1500);

constexpr std::int64_t kOutlet = 1;
constexpr std::int64_t kBigNote = 10'000'000;
constexpr std::int64_t kFloat = 50'000;

StockLineIn units_of(std::int64_t item_id, std::int64_t qty) {
    StockLineIn line;
    line.item_id = item_id;
    line.qty = qty;
    return line;
}

DraftLine line_of(std::int64_t item_id, std::int64_t qty) {
    DraftLine line;
    line.item_id = item_id;
    line.qty = qty;
    return line;
}

// One counter: a test server with its own data folder, the shop file open
// and the owner logged in.
class Counter {
public:
    Counter(const fs::path& data_home, const fs::path& shop_file, std::string counter) : counter_(std::move(counter)) {
        fs::create_directories(data_home);
        server_ = std::make_unique<test::ServerProcess>(data_home);
        std::smatch match;
        const std::string& line = server_->first_line();
        if (!std::regex_match(line, match, std::regex(R"(listening on http://127\.0\.0\.1:(\d+)/)")))
            throw std::runtime_error("the test server did not start: " + line);
        client_ = std::make_unique<httplib::Client>("127.0.0.1", std::stoi(match[1].str()));
        client_->set_connection_timeout(10);
        client_->set_read_timeout(30);
        client_->set_write_timeout(10);
        expect_ok(call("shop_open", {{"path", shop_file.string()}}));
        expect_ok(pos("login", {{"name", test::kOwnerName}, {"pin", test::kOwnerPin}}));
    }

    const std::string& counter() const { return counter_; }

    // One bridge call; its {"ok": …} or {"err": …}.
    json call(const std::string& cmd, const json& args) {
        const auto result = client_->Post("/bridge", json({{"cmd", cmd}, {"args", args}}).dump(), "application/json");
        if (!result) return {{"err", "no answer: " + httplib::to_string(result.error())}};
        if (result->status != 200) return {{"err", fmt::format("status {}: {}", result->status, result->body)}};
        return json::parse(result->body, nullptr, false);
    }
    json pos(const std::string& cmd, const json& a) { return call("pos", {{"cmd", cmd}, {"a", a}}); }

    static void expect_ok(const json& reply) {
        if (!reply.is_object() || !reply.contains("ok")) throw std::runtime_error("refused: " + reply.dump());
    }

private:
    std::string counter_;
    std::unique_ptr<test::ServerProcess> server_;
    std::unique_ptr<httplib::Client> client_;
};

// A draft of `qty` thousandths of the item at the counter, paid as given
// (in cash when no payment is given).
json draft_of(const std::string& counter, std::int64_t item_id, std::int64_t qty, json payments = json::array()) {
    return {{"outlet_id", kOutlet},
            {"counter", counter},
            {"lines", json::array({{{"item_id", item_id}, {"qty", qty}}})},
            {"payments", std::move(payments)}};
}

// A reply as a failure shows it: a saved bill by its number.
std::string brief(const json& reply) {
    if (reply.contains("ok") && reply["ok"].is_object() && reply["ok"].contains("number"))
        return fmt::format("bill {}", reply["ok"]["number"].get<std::string>());
    return reply.dump().substr(0, 300);
}

class TwoCounters : public ::testing::Test {
protected:
    void SetUp() override {
        file_ = dir_.file("shop.zpos");
        shop_.emplace(must(test::create_shop_file(file_, test::india_shop())));
        shop_->user = must(check_login(*shop_, test::kOwnerName, test::kOwnerPin));
        auto settings = must(load_settings(*shop_));
        settings.allow_negative_stock = false;
        settings.require_day_open = true;
        must(save_settings(*shop_, settings));
        soap_ = add_item("Soap");
        last_ = add_item("Last Tin");
        must(adjust_stock(*shop_, kOutlet, units_of(soap_, 1'000'000'000), today(), "count"));
        must(start_using(*shop_));
        for (const char* counter : {"1", "2"}) must(open_day(*shop_, kOutlet, counter, today(), 0));

        first_.emplace(dir_.path() / "first", file_, "1");
        second_.emplace(dir_.path() / "second", file_, "2");
    }

    std::string today() { return must(shop_today(shop_->db)); }

    std::int64_t add_item(const char* name) {
        Item it;
        it.name = name;
        it.unit = "pcs";
        it.price = 1000;
        it.active = true;
        return must(save_item(*shop_, it));
    }

    // A sale of `qty` thousandths of soap made at the test's own connection.
    Bill own_sale(std::int64_t qty) {
        Draft d;
        d.outlet_id = kOutlet;
        d.counter = "2";
        d.lines.push_back(line_of(soap_, qty));
        return must(finalise_bill(*shop_, d));
    }

    std::int64_t int_of(const std::string& sql) { return test::int_of(shop_->db, sql); }

    // Sends one call from each counter at the same moment and answers both
    // replies, each with how long it took.
    struct Reply {
        json body;
        std::chrono::milliseconds took{};
        std::chrono::steady_clock::time_point came;
    };
    template <typename First, typename Second>
    std::pair<Reply, Reply> race(First first, Second second) {
        std::latch start(2);
        Reply a, b;
        auto timed = [&](auto&& send, Reply& reply) {
            start.arrive_and_wait();
            const auto began = std::chrono::steady_clock::now();
            reply.body = send();
            reply.came = std::chrono::steady_clock::now();
            reply.took = std::chrono::duration_cast<std::chrono::milliseconds>(reply.came - began);
        };
        // The call sent from the test's own thread sets off a little later;
        // the two swap places from race to race.
        if (races_++ % 2 == 0) {
            std::thread other([&] { timed(second, b); });
            timed(first, a);
            other.join();
        } else {
            std::thread other([&] { timed(first, a); });
            timed(second, b);
            other.join();
        }
        return {std::move(a), std::move(b)};
    }

    // Of two replies, the one the file took and the other's refusal; fails
    // the test unless exactly one was answered and the other refused with
    // one of `refusals`.
    std::optional<json> one_winner(const std::pair<Reply, Reply>& replies, const std::vector<std::string>& refusals,
                                   std::string_view race_name) {
        const auto& [a, b] = replies;
        for (const auto* r : {&a, &b}) {
            // A save that meets the other counter's lock waits for it.
            EXPECT_LT(r->took, std::chrono::seconds(5)) << race_name << ": " << brief(r->body);
        }
        const bool a_won = a.body.contains("ok"), b_won = b.body.contains("ok");
        if (a_won == b_won) {
            ADD_FAILURE() << race_name << ": " << brief(a.body) << " and " << brief(b.body);
            return std::nullopt;
        }
        const json& lost = a_won ? b.body : a.body;
        const std::string refusal = lost.value("err", "");
        EXPECT_NE(std::ranges::find(refusals, refusal), refusals.end())
            << race_name << ": the loser got " << brief(lost);
        ++wins_[a_won ? 0 : 1];
        return (a_won ? a.body : b.body)["ok"];
    }

    test::TempDir dir_;
    fs::path file_;
    std::optional<Shop> shop_;
    std::optional<Counter> first_, second_;
    std::int64_t soap_ = 0, last_ = 0;
    int wins_[2] = {0, 0};
    int races_ = 0;
};

TEST_F(TwoCounters, TakeEachDocumentOnceAndRefuseTheOtherInItsOwnWords) {
    const auto bills_before = int_of("SELECT COUNT(*) FROM bills");
    std::int64_t own_bills = 0, answered_bills = 0;

    // The last unit of an item, sold at both counters.
    for (int round = 0; round < kRounds; ++round) {
        must(adjust_stock(*shop_, kOutlet, units_of(last_, 1000), today(), "found one"));
        auto sell = [&](Counter* c) {
            return [&, c] { return c->pos("finalise_bill", {{"draft", draft_of(c->counter(), last_, 1000)}}); };
        };
        const auto won = one_winner(race(sell(&*first_), sell(&*second_)), {"Last Tin: only 0 in stock"}, "last unit");
        if (won) ++answered_bills;
        EXPECT_EQ(must(stock_on_hand(*shop_, last_, std::nullopt, kOutlet)), 0) << "round " << round;
    }
    EXPECT_EQ(int_of(fmt::format("SELECT COUNT(*) FROM bill_lines WHERE item_id={}", last_)), kRounds);

    // One bill cancelled at both counters.
    for (int round = 0; round < kRounds; ++round) {
        const auto bill = own_sale(2000);
        ++own_bills;
        auto cancel = [&](Counter* c) {
            return [&, c] { return c->pos("cancel_bill", {{"id", bill.id}, {"reason", "keyed twice"}}); };
        };
        one_winner(race(cancel(&*first_), cancel(&*second_)), {"this bill is already cancelled"}, "cancel");
        EXPECT_EQ(int_of(fmt::format("SELECT COUNT(*) FROM stock_moves WHERE kind='cancel' AND ref_id={}", bill.id)),
                  1);
        EXPECT_EQ(int_of(fmt::format("SELECT COUNT(*) FROM audit_log WHERE action='cancel' AND entity_id={}", bill.id)),
                  1);
    }

    // One bill returned whole at both counters.
    for (int round = 0; round < kRounds; ++round) {
        const auto bill = own_sale(2000);
        ++own_bills;
        auto take_back = [&](Counter* c) {
            return [&, c] {
                return c->pos("create_return",
                              {{"ret",
                                {{"original_bill_id", bill.id},
                                 {"counter", c->counter()},
                                 {"lines", json::array({{{"line_id", bill.lines[0].id}, {"qty", 2000}}})},
                                 {"refund_mode", "cash"},
                                 {"reason", "damaged"}}}});
            };
        };
        if (one_winner(race(take_back(&*first_), take_back(&*second_)), {"Soap: only 0 left to return"}, "return"))
            ++answered_bills;
        EXPECT_EQ(int_of(fmt::format("SELECT SUM(qty) FROM stock_moves WHERE kind='return' AND ref_id IN "
                                     "(SELECT id FROM bills WHERE original_bill_id={})",
                                     bill.id)),
                  2000);
    }

    // One bill cancelled at one counter while the other takes it back.
    for (int round = 0; round < kRounds; ++round) {
        const auto bill = own_sale(1000);
        ++own_bills;
        auto cancel = [&] { return first_->pos("cancel_bill", {{"id", bill.id}, {"reason", "keyed twice"}}); };
        auto take_back = [&] {
            return second_->pos("create_return",
                                {{"ret",
                                  {{"original_bill_id", bill.id},
                                   {"counter", "2"},
                                   {"lines", json::array({{{"line_id", bill.lines[0].id}, {"qty", 1000}}})},
                                   {"refund_mode", "cash"}}}});
        };
        const auto won = one_winner(race(cancel, take_back),
                                    {"items from this bill were returned; cancel the return first",
                                     "returns can only be made against a saved sale bill"},
                                    "cancel or return");
        const auto returns = int_of(fmt::format("SELECT COUNT(*) FROM bills WHERE original_bill_id={}", bill.id));
        const auto cancelled = int_of(fmt::format("SELECT status='cancelled' FROM bills WHERE id={}", bill.id));
        EXPECT_EQ(returns + cancelled, 1) << "round " << round;
        if (won && returns == 1) ++answered_bills;
    }

    // One held bill recalled at both counters.
    for (int round = 0; round < kRounds; ++round) {
        Draft d;
        d.outlet_id = kOutlet;
        d.lines.push_back(line_of(soap_, 1000));
        d.note = fmt::format("table {}", round);
        const auto held = must(hold_bill(*shop_, d, ""));
        auto recall = [&](Counter* c) { return [&, c] { return c->pos("recall_bill", {{"id", held}}); }; };
        const auto won = one_winner(race(recall(&*first_), recall(&*second_)), {"not found: held bill"}, "recall");
        if (won) {
            EXPECT_EQ((*won)["note"], d.note);
        }
        EXPECT_EQ(int_of("SELECT COUNT(*) FROM held_bills"), 0);
    }

    // One store credit spent whole at both counters.
    for (int round = 0; round < kRounds; ++round) {
        const auto sale = own_sale(3000);
        ReturnInput in;
        in.original_bill_id = sale.id;
        in.counter = "2";
        in.lines.push_back(ReturnLineIn{.line_id = sale.lines[0].id, .qty = 3000});
        in.refund_mode = "voucher";
        const auto credit = must(create_return(*shop_, in));
        own_bills += 2;
        const auto code = *credit.store_credit_code;
        auto spend = [&](Counter* c) {
            return [&, c] {
                return c->pos(
                    "finalise_bill",
                    {{"draft",
                      draft_of(c->counter(), soap_, 5000,
                               json::array({{{"mode", "voucher"}, {"amount", credit.total}, {"reference", code}},
                                            {{"mode", "cash"}, {"amount", kBigNote}}}))}});
            };
        };
        if (one_winner(race(spend(&*first_), spend(&*second_)), {fmt::format("store credit {} has only 0 left", code)},
                       "store credit"))
            ++answered_bills;
        EXPECT_EQ(must(store_credit_left(*shop_, code)), 0) << code;
    }

    // A day closed at one counter while the other bills at it: the bill is
    // in the day the close counted, or refused as billed into no day. Each
    // day starts with a float and is counted at what it held before the
    // race (the refunds of the races above may have left the first day
    // with less than nothing).
    int counted_in_close = 0, refused_after_close = 0;
    auto fresh_day = [&] {
        const auto day = must(current_session(*shop_, kOutlet, "1"));
        if (day) must(close_day(*shop_, day->id, 0, "", ""));
        return must(open_day(*shop_, kOutlet, "1", today(), kFloat));
    };
    for (int round = 0; round < kRounds; ++round) {
        const auto day = must(get_session(*shop_, fresh_day()));
        const auto counted = must(day_summary(*shop_, day.id)).expected_cash;
        auto close = [&] { return second_->pos("close_day", {{"id", day.id}, {"counted", counted}}); };
        auto sell = [&] { return first_->pos("finalise_bill", {{"draft", draft_of("1", soap_, 1000)}}); };
        const auto [closed, sold] = race(close, sell);
        ASSERT_TRUE(closed.body.contains("ok")) << brief(closed.body);
        const auto summary = must(day_summary(*shop_, day.id));
        EXPECT_EQ(closed.body["ok"]["bills"], summary.bills);
        EXPECT_EQ(closed.body["ok"]["expected_cash"], summary.expected_cash);
        if (sold.body.contains("ok")) {
            ++answered_bills;
            ++counted_in_close;
            EXPECT_EQ(sold.body["ok"]["session_id"], day.id) << "round " << round;
            EXPECT_EQ(closed.body["ok"]["difference"], -sold.body["ok"]["total"].get<std::int64_t>());
        } else {
            EXPECT_EQ(sold.body, json({{"err", "open the day at this counter first (Day → Open)"}}))
                << "round " << round;
            EXPECT_EQ(closed.body["ok"]["difference"], 0);
            ++refused_after_close;
        }
    }
    fresh_day();

    // Both counters save while a third holds the file's write lock: each
    // waits for it and saves, and neither is answered that the file is busy.
    {
        auto tx = must(db::Transaction::begin(shop_->db));
        std::chrono::steady_clock::time_point released;
        std::thread release([&] {
            std::this_thread::sleep_for(kLockHeld);
            released = std::chrono::steady_clock::now();
            must(tx.commit());
        });
        auto sell = [&](Counter* c) {
            return [&, c] { return c->pos("finalise_bill", {{"draft", draft_of(c->counter(), soap_, 1000)}}); };
        };
        const auto [a, b] = race(sell(&*first_), sell(&*second_));
        release.join();
        for (const auto* r : {&a, &b}) {
            EXPECT_TRUE(r->body.contains("ok")) << brief(r->body);
            EXPECT_GE(r->came, released);
            EXPECT_LT(r->took, std::chrono::seconds(5));
        }
        answered_bills += 2;
    }

    // Every answered document is in the file once, and nothing more is.
    EXPECT_EQ(int_of("SELECT COUNT(*) FROM bills"), bills_before + own_bills + answered_bills);
    EXPECT_EQ(int_of("SELECT COUNT(*) FROM (SELECT 1 FROM bills GROUP BY outlet_id,kind,fy HAVING MAX(seq)<>COUNT(*))"),
              0);
    EXPECT_EQ(int_of("SELECT COUNT(*) FROM (SELECT 1 FROM stock_moves GROUP BY item_id,outlet_id HAVING SUM(qty)<0)"),
              0);
    EXPECT_EQ(int_of("SELECT COUNT(*) FROM store_credits WHERE used>amount"), 0);
    EXPECT_EQ(test::text_of(shop_->db, "PRAGMA integrity_check"), "ok");
    RecordProperty("first_counter_won", wins_[0]);
    RecordProperty("second_counter_won", wins_[1]);
    std::printf(
        "two_counters: of %d races the first counter won %d, the second %d; of %d bills made while the day "
        "closed %d counted in the close and %d were refused\n",
        wins_[0] + wins_[1], wins_[0], wins_[1], kRounds, counted_in_close, refused_after_close);
}

}  // namespace
}  // namespace zpos
