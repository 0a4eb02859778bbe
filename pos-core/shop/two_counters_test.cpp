// Two counters on one shop file, each with a connection of its own, as two
// copies of the program at two tills have. Each test makes the two saves
// collide at the one moment that matters: the first counter's save has
// written its rows and holds the file's write lock at its commit, and the
// second counter's save is waiting for that lock. Whatever the second one
// checked before it waited saw the file without the first one's rows.
#include <sqlite3.h>

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <optional>
#include <thread>
#include <utility>

#include <gtest/gtest.h>

#include "shop/counter_day.h"
#include "shop/outlets.h"
#include "shop/shop_file.h"
#include "shop/test_fixture.h"
#include "shop/users.h"

namespace zpos {
namespace {

using test::must;

// Only a broken handoff ever waits this long; it keeps such a test from
// hanging, it is not part of any check.
constexpr auto kHangGuard = std::chrono::seconds(5);
// The shop file's busy wait, in the 1 ms steps the handler below sleeps.
constexpr int kBusyTries = 5000;

struct Handoff {
    std::mutex m;
    std::condition_variable cv;
    bool armed = true;
    bool first_at_commit = false;
    bool second_waited = false;
};

// The first counter's commit hook: runs once, with the rows written and the
// write lock held, and lets the commit go on once the second counter waits.
int hold_commit(void* arg) {
    auto& h = *static_cast<Handoff*>(arg);
    std::unique_lock lock(h.m);
    if (!h.armed) return 0;
    h.armed = false;
    h.first_at_commit = true;
    h.cv.notify_all();
    h.cv.wait_for(lock, kHangGuard, [&] { return h.second_waited; });
    return 0;
}

// The second counter's busy handler: the file's own 5 s wait, which also
// tells the first counter that the second one is now waiting.
int note_wait(void* arg, int tries) {
    auto& h = *static_cast<Handoff*>(arg);
    if (tries == 0) {
        std::lock_guard lock(h.m);
        h.second_waited = true;
        h.cv.notify_all();
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
    return tries < kBusyTries ? 1 : 0;
}

// The shop of the fixture is the first counter (Asha, the owner); `other` is
// the second, a connection of its own to the same file with the options
// every connection to a shop file has.
class TwoCounters : public test::ShopTest {
protected:
    TwoCounters() : other(open_other()), outlet(int_of("SELECT id FROM outlets WHERE code='M'")) {}

    Shop open_other() {
        auto db = must(db::Connection::open(dir.file("shop.zpos").string(), false));
        if (auto r = set_connection_options(db); !r) throw std::runtime_error(r.error().text());
        return Shop{std::move(db), std::nullopt};
    }

    // Puts the user of that name into the second counter's handle.
    void login_other(std::string_view name) {
        auto st = must(shop.db.prepare("SELECT id FROM users WHERE name=?1"));
        st.bind(1, name);
        auto id = must(st.one_int64());
        other.user = must(get_user(other, id));
    }

    // Runs `first` on the first counter and `second` on the second, so that
    // `second` begins while `first` is held at its commit. Answers both
    // results.
    template <typename First, typename Second>
    auto collide(First first, Second second) {
        Handoff h;
        sqlite3_commit_hook(shop.db.raw(), hold_commit, &h);
        sqlite3_busy_handler(other.db.raw(), note_wait, &h);
        std::optional<decltype(first(shop))> first_result;
        std::thread first_counter([&] { first_result.emplace(first(shop)); });
        {
            std::unique_lock lock(h.m);
            h.cv.wait_for(lock, kHangGuard, [&] { return h.first_at_commit; });
        }
        auto second_result = second(other);
        first_counter.join();
        sqlite3_commit_hook(shop.db.raw(), nullptr, nullptr);
        sqlite3_busy_timeout(other.db.raw(), 5000);
        // Both really met at the lock; otherwise the test proves nothing.
        EXPECT_TRUE(h.first_at_commit);
        EXPECT_TRUE(h.second_waited);
        return std::pair{std::move(*first_result), std::move(second_result)};
    }

    std::int64_t audits(std::string_view action, std::string_view entity) {
        return int_of(fmt::format("SELECT COUNT(*) FROM audit_log WHERE action='{}' AND entity='{}'", action, entity));
    }

    Shop other;
    std::int64_t outlet;
};

TEST_F(TwoCounters, ShareOneFileInWriteAheadLogging) {
    EXPECT_EQ(text_of("PRAGMA journal_mode"), "wal");
    EXPECT_EQ(test::text_of(other.db, "PRAGMA journal_mode"), "wal");
    EXPECT_EQ(test::int_of(other.db, "PRAGMA busy_timeout"), 5000);
}

TEST_F(TwoCounters, OpenOneCounterOnce) {
    add_user("Ravi", Role::Cashier);
    login_other("Ravi");
    auto [first, second] = collide([&](Shop& s) { return open_day(s, outlet, "1", "2024-01-15", 5000); },
                                   [&](Shop& s) { return open_day(s, outlet, " 1 ", "2024-01-16", 0); });
    ASSERT_TRUE(first) << first.error().text();
    ASSERT_FALSE(second);
    const auto opened_at = text_of(fmt::format("SELECT opened_at FROM sessions WHERE id={}", *first));
    EXPECT_EQ(second.error().text(), fmt::format("counter 1 is already open since {} (opened by Asha)", opened_at));
    EXPECT_EQ(int_of("SELECT COUNT(*) FROM sessions"), 1);
    EXPECT_EQ(audits("open", "day"), 1);
}

TEST_F(TwoCounters, CloseOneDayOnce) {
    add_user("Ravi", Role::Cashier);
    login_other("Ravi");
    const auto day = must(open_day(shop, outlet, "1", "2024-01-15", 5000));
    auto [first, second] = collide([&](Shop& s) { return close_day(s, day, 5000, "500x10", "exact"); },
                                   [&](Shop& s) { return close_day(s, day, 4000, "", "short"); });
    ASSERT_TRUE(first) << first.error().text();
    ASSERT_FALSE(second);
    EXPECT_EQ(second.error().text(), "this day is already closed");
    // The first count stands.
    EXPECT_EQ(text_of(fmt::format("SELECT closed_by||'|'||counted_cash||'|'||note FROM sessions WHERE id={}", day)),
              "Asha|5000|exact");
    EXPECT_EQ(audits("close", "day"), 1);
}

TEST_F(TwoCounters, NoPayOutIntoADayClosedMeanwhile) {
    add_user("Ravi", Role::Cashier);
    login_other("Ravi");
    const auto day = must(open_day(shop, outlet, "1", "2024-01-15", 5000));
    auto [first, second] = collide([&](Shop& s) { return close_day(s, day, 5000, "", ""); },
                                   [&](Shop& s) { return cash_move(s, outlet, "1", "pay_out", 700, "tea"); });
    ASSERT_TRUE(first) << first.error().text();
    ASSERT_FALSE(second);
    EXPECT_EQ(second.error().text(), "open the day at this counter first");
    EXPECT_EQ(int_of("SELECT COUNT(*) FROM cash_moves"), 0);
    EXPECT_EQ(audits("create", "pay_out"), 0);
    // The day closed on the cash it held.
    EXPECT_EQ(must(day_summary(shop, day)).difference, 0);
}

TEST_F(TwoCounters, TwoOwnersCannotDemoteEachOther) {
    const auto bina = add_user("Bina", Role::Owner);
    login_other("Bina");
    auto demote = [](std::int64_t id, std::string name) {
        return [id, name](Shop& s) {
            return save_user(s, UserIn{.id = id,
                                       .name = name,
                                       .role = Role::Manager,
                                       .pin = "",
                                       .max_discount_bp = 0,
                                       .outlet_id = std::nullopt,
                                       .active = true});
        };
    };
    const auto alters = audits("alter", "user");
    auto [first, second] = collide(demote(bina, "Bina"), demote(owner_id, test::kOwnerName));
    ASSERT_TRUE(first) << first.error().text();
    ASSERT_FALSE(second);
    EXPECT_EQ(second.error().text(), "the shop needs at least one active owner");
    EXPECT_EQ(must(count_active_owners(shop)), 1);
    EXPECT_EQ(text_of(fmt::format("SELECT role FROM users WHERE id={}", owner_id)), "owner");
    EXPECT_EQ(audits("alter", "user"), alters + 1);
}

TEST_F(TwoCounters, TwoNewOutletsCannotTakeOnePrefix) {
    login_other(test::kOwnerName);
    auto new_outlet = [](const char* code, const char* return_prefix) {
        return [code, return_prefix](Shop& s) {
            return save_outlet(s, Outlet{.id = 0,
                                         .code = code,
                                         .name = code,
                                         .address = "",
                                         .phone = "",
                                         .gstin = "",
                                         .state_code = "",
                                         .bill_prefix = "S2/",
                                         .return_prefix = return_prefix,
                                         .active = true});
        };
    };
    auto [first, second] = collide(new_outlet("B", "R2/"), new_outlet("C", "R3/"));
    ASSERT_TRUE(first) << first.error().text();
    ASSERT_FALSE(second);
    EXPECT_EQ(second.error().text(), "another outlet already uses that prefix");
    EXPECT_EQ(int_of("SELECT COUNT(*) FROM outlets WHERE bill_prefix='S2/'"), 1);
    EXPECT_EQ(audits("create", "outlet"), 1);
}

}  // namespace
}  // namespace zpos
