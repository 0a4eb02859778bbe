// Two counters on one shop file, each with a connection of its own, as two
// copies of the program at two tills have: the tests make two saves collide
// at the one moment that matters. The first counter's save has written its
// rows and holds the file's write lock at its commit, and the second
// counter's save is waiting for that lock, so whatever the second one
// checked before it waited saw the file without the first one's rows.
#pragma once

#include <sqlite3.h>

#include <chrono>
#include <condition_variable>
#include <filesystem>
#include <mutex>
#include <optional>
#include <stdexcept>
#include <thread>
#include <utility>

#include <gtest/gtest.h>

#include "shop/shop.h"
#include "shop/shop_file.h"
#include "shop/test_fixture.h"

namespace zpos::test {

namespace two_counters_detail {

// Only a broken handoff ever waits this long; it keeps such a test from
// hanging, it is not part of any check.
inline constexpr auto kHangGuard = std::chrono::seconds(5);
// The shop file's busy wait, in the 1 ms steps the handler below sleeps.
inline constexpr int kBusyTries = 5000;

struct Handoff {
    std::mutex m;
    std::condition_variable cv;
    bool armed = true;
    bool first_at_commit = false;
    bool second_waited = false;
};

// The first counter's commit hook: runs once, with the rows written and the
// write lock held, and lets the commit go on once the second counter waits.
inline int hold_commit(void* arg) {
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
inline int note_wait(void* arg, int tries) {
    auto& h = *static_cast<Handoff*>(arg);
    if (tries == 0) {
        std::lock_guard lock(h.m);
        h.second_waited = true;
        h.cv.notify_all();
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
    return tries < kBusyTries ? 1 : 0;
}

}  // namespace two_counters_detail

// A second counter's handle on the shop file: a connection of its own with
// the options every connection to a shop file has, `user` logged in.
inline Shop open_second_counter(const std::filesystem::path& file, std::optional<User> user = std::nullopt) {
    auto db = must(db::Connection::open(file.string(), false));
    if (auto r = set_connection_options(db); !r) throw std::runtime_error(r.error().text());
    return Shop{std::move(db), std::move(user)};
}

// Runs `first` on the first counter and `second` on the second, so that
// `second` begins while `first` is held at its commit; answers both results.
template <typename First, typename Second>
auto collide(Shop& first_counter, Shop& second_counter, First first, Second second) {
    using namespace two_counters_detail;
    Handoff h;
    sqlite3_commit_hook(first_counter.db.raw(), hold_commit, &h);
    sqlite3_busy_handler(second_counter.db.raw(), note_wait, &h);
    std::optional<decltype(first(first_counter))> first_result;
    std::thread first_thread([&] { first_result.emplace(first(first_counter)); });
    {
        std::unique_lock lock(h.m);
        h.cv.wait_for(lock, kHangGuard, [&] { return h.first_at_commit; });
    }
    auto second_result = second(second_counter);
    first_thread.join();
    sqlite3_commit_hook(first_counter.db.raw(), nullptr, nullptr);
    sqlite3_busy_timeout(second_counter.db.raw(), 5000);
    // Both really met at the lock; otherwise the test proves nothing.
    EXPECT_TRUE(h.first_at_commit);
    EXPECT_TRUE(h.second_waited);
    return std::pair{std::move(*first_result), std::move(second_result)};
}

}  // namespace zpos::test
