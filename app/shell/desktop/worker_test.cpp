#include "worker.h"

#include <future>
#include <memory>
#include <vector>

#include <gtest/gtest.h>

namespace zpos::desktop {
namespace {

TEST(Worker, RunsJobsOneAtATimeInOrderOffTheCallersThread) {
    std::vector<int> order;  // touched only by the worker until the last job is seen done
    std::thread::id ran_on;
    std::promise<void> done;
    {
        Worker worker;
        for (int i = 0; i < 100; ++i) worker.post([&order, i] { order.push_back(i); });
        worker.post([&] {
            ran_on = std::this_thread::get_id();
            done.set_value();
        });
        done.get_future().wait();
    }
    ASSERT_EQ(order.size(), 100u);
    for (int i = 0; i < 100; ++i) EXPECT_EQ(order[i], i);
    EXPECT_NE(ran_on, std::this_thread::get_id());
}

TEST(Worker, StopLetsTheRunningJobFinishAndDropsTheRest) {
    // Signals when the waiting job is thrown away rather than run.
    struct Dropped {
        std::promise<void>* signal;
        ~Dropped() { signal->set_value(); }
    };
    std::promise<void> started;
    std::promise<void> dropped;
    std::promise<void> release;
    bool first_finished = false;
    bool second_ran = false;
    Worker worker;
    worker.post([&] {
        started.set_value();
        release.get_future().wait();
        first_finished = true;
    });
    worker.post([&second_ran, d = std::make_shared<Dropped>(&dropped)] { second_ran = true; });
    started.get_future().wait();
    // stop() waits for the running job, so it is released from another
    // thread once stop() has thrown the waiting one away.
    std::thread releaser([&] {
        dropped.get_future().wait();
        release.set_value();
    });
    worker.stop();
    releaser.join();
    EXPECT_TRUE(first_finished);
    EXPECT_FALSE(second_ran);
    worker.post([&] { second_ran = true; });  // after stop: dropped, not run
    worker.stop();                            // and a second stop is harmless
    EXPECT_FALSE(second_ran);
}

}  // namespace
}  // namespace zpos::desktop
