// One thread that runs the router's calls in the order they were posted, so
// a long report never blocks the window and calls on the shop never overlap.
#pragma once

#include <condition_variable>
#include <deque>
#include <functional>
#include <mutex>
#include <thread>

namespace zpos::desktop {

class Worker {
public:
    Worker();
    // Stops: the call running now finishes, calls still waiting are dropped.
    ~Worker();
    Worker(const Worker&) = delete;
    Worker& operator=(const Worker&) = delete;

    // Queues a job; jobs posted after stop() are dropped.
    void post(std::function<void()> job);
    // Lets the running job finish, drops the waiting ones and joins the thread.
    void stop();

private:
    void loop();

    std::mutex mutex_;
    std::condition_variable wake_;
    std::deque<std::function<void()>> jobs_;
    bool stopping_ = false;
    std::thread thread_;
};

}  // namespace zpos::desktop
