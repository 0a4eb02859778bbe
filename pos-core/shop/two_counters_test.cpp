// The saves that two counters on one shop file could make at the same
// moment: each check that reads the file runs under its write lock, so the
// second counter sees the first one's rows and is refused in its own words.
#include <optional>
#include <utility>

#include <gtest/gtest.h>

#include "shop/counter_day.h"
#include "shop/outlets.h"
#include "shop/shop_file.h"
#include "shop/test_fixture.h"
#include "shop/two_counters_fixture.h"
#include "shop/users.h"

namespace zpos {
namespace {

using test::must;

// The shop of the fixture is the first counter (Asha, the owner); `other` is
// the second, a connection of its own to the same file with the options
// every connection to a shop file has.
class TwoCounters : public test::ShopTest {
protected:
    // The base class has already made the shop file and logged Asha in by the time `other` is
    // opened on it, so this order of construction matters. `outlet` is looked up through the first
    // counter's connection.
    TwoCounters() : other(open_other()), outlet(int_of("SELECT id FROM outlets WHERE code='M'")) {}

    // Runs while the members are still being initialised, so it may use the base's `dir` but not
    // `other` or `outlet`.
    Shop open_other() { return test::open_second_counter(dir.file("shop.zpos")); }

    // Puts the user of that name into the second counter's handle.
    void login_other(std::string_view name) {
        // The id is read through the first counter and the user through the second, so the user
        // must be committed before this is called.
        auto st = must(shop.db.prepare("SELECT id FROM users WHERE name=?1"));
        st.bind(1, name);
        auto id = must(st.one_int64());
        other.user = must(get_user(other, id));
    }

    // `first` runs on a thread of its own and is held at its commit until `second` meets the lock.
    // Pass the save that should win first and the one that should be refused second.
    template <typename First, typename Second>
    auto collide(First first, Second second) {
        return test::collide(shop, other, first, second);
    }

    std::int64_t audits(std::string_view action, std::string_view entity) {
        return int_of(fmt::format("SELECT COUNT(*) FROM audit_log WHERE action='{}' AND entity='{}'", action, entity));
    }

    Shop other;
    std::int64_t outlet;
};

// In write-ahead logging a reader isn't blocked by the writer, so the second counter can go on
// reading the last committed state until it asks for the write lock. The busy timeout belongs to
// each connection, which is why it is checked on `other`.
TEST_F(TwoCounters, ShareOneFileInWriteAheadLogging) {
    EXPECT_EQ(text_of("PRAGMA journal_mode"), "wal");
    EXPECT_EQ(test::text_of(other.db, "PRAGMA journal_mode"), "wal");
    EXPECT_EQ(test::int_of(other.db, "PRAGMA busy_timeout"), 5000);
}

TEST_F(TwoCounters, OpenOneCounterOnce) {
    add_user("Ravi", Role::Cashier);
    login_other("Ravi");
    // The second counter asks for " 1 " and another date. The refusal shows that the counter's
    // name is compared trimmed and that a different date doesn't make it a different counter.
    auto [first, second] = collide([&](Shop& s) { return open_day(s, outlet, "1", "2024-01-15", 5000); },
                                   [&](Shop& s) { return open_day(s, outlet, " 1 ", "2024-01-16", 0); });
    ASSERT_TRUE(first) << first.error().text();
    ASSERT_FALSE(second);
    // The time is read back from the row because the refusal quotes it. The name in it is Asha's,
    // who opened the day, not that of Ravi, who is refused.
    const auto opened_at = text_of(fmt::format("SELECT opened_at FROM sessions WHERE id={}", *first));
    EXPECT_EQ(second.error().text(), fmt::format("counter 1 is already open since {} (opened by Asha)", opened_at));
    EXPECT_EQ(int_of("SELECT COUNT(*) FROM sessions"), 1);
    EXPECT_EQ(audits("open", "day"), 1);
}

TEST_F(TwoCounters, CloseOneDayOnce) {
    add_user("Ravi", Role::Cashier);
    login_other("Ravi");
    // The day is opened before the collision, so the two closings are all that compete.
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
    // Checked before the wait, the day would still look open and the 700 would land in a day
    // already closed. Checked under the lock, it is found closed.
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
    // With Bina there are two active owners, so either demotion would be accepted if it came
    // alone.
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
    // Taken as a baseline, so the check at the end counts the demotions alone.
    const auto alters = audits("alter", "user");
    // Asha demotes Bina while Bina demotes Asha. Once the first commit is in, one active owner is
    // left, so the second save counts 1 and is refused.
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
    // The two outlets differ in code, name and return prefix and share the bill prefix "S2/", so
    // that prefix is the one thing that can clash.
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
    // The refused outlet leaves no audit row either, since a save and its audit row stand or fall
    // together.
    EXPECT_EQ(audits("create", "outlet"), 1);
}

}  // namespace
}  // namespace zpos
