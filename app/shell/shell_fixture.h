// The state, router and folders that the shell's tests share: every test
// gets its own temporary folder, with XDG_DATA_HOME pointing inside it.
#pragma once

#include <fcntl.h>
#include <signal.h>
#include <stdlib.h>
#include <unistd.h>

#include <chrono>
#include <condition_variable>
#include <exception>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <mutex>
#include <optional>
#include <regex>
#include <string>
#include <string_view>
#include <thread>

#include <gtest/gtest.h>

#include "app_state.h"
#include "base/dates.h"
#include "base/json_in.h"
#include "dispatch.h"
#include "router.h"
#include "shop/test_fixture.h"

namespace zpos::shell::test {

using zpos::test::TempDir;

// Sets an environment variable for the life of the object, then puts back
// what was there.
class ScopedEnv {
public:
    ScopedEnv(const char* name, const std::string& value) : name_(name) {
        if (const char* was = std::getenv(name)) before_ = was;
        setenv(name, value.c_str(), 1);
    }
    ~ScopedEnv() {
        if (before_) setenv(name_, before_->c_str(), 1);
        else unsetenv(name_);
    }
    ScopedEnv(const ScopedEnv&) = delete;
    ScopedEnv& operator=(const ScopedEnv&) = delete;

private:
    const char* name_;
    std::optional<std::string> before_;
};

inline std::string read_file(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

inline void put_file(const std::filesystem::path& path, std::string_view bytes) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

// Runs `body` and answers whether it came back within 2 s. A body that is
// stuck on the named pipe at `fifo` (opening, reading or writing it) is let
// go after that by opening the pipe's other end, again and again until it
// returns, so a fault fails the test instead of hanging it.
template <typename Body>
bool returns_in_time(const std::filesystem::path& fifo, Body&& body) {
    std::mutex mutex;
    std::condition_variable finished;
    bool done = false;
    bool late = false;
    // A write released this way may find the pipe's reader gone again.
    struct sigaction ignore {
    }, before{};
    ignore.sa_handler = SIG_IGN;
    ::sigaction(SIGPIPE, &ignore, &before);
    std::thread watchdog([&] {
        std::unique_lock lock(mutex);
        if (finished.wait_for(lock, std::chrono::seconds(2), [&] { return done; })) return;
        late = true;
        while (!done) {
            lock.unlock();
            int fd = ::open(fifo.c_str(), O_RDWR | O_NONBLOCK | O_CLOEXEC);
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
            if (fd >= 0) ::close(fd);
            lock.lock();
            finished.wait_for(lock, std::chrono::milliseconds(50), [&] { return done; });
        }
    });
    std::exception_ptr thrown;
    try {
        body();
    } catch (...) {
        thrown = std::current_exception();
    }
    {
        std::lock_guard lock(mutex);
        done = true;
    }
    finished.notify_all();
    watchdog.join();
    ::sigaction(SIGPIPE, &before, nullptr);
    if (thrown) std::rethrow_exception(thrown);
    return !late;
}

// The form of the shop most tests create, as the page sends it.
inline constexpr const char* kShopForm =
    R"({"shop_name":"Corner Store","country":"IN","state_code":"27","tax_id":"27AAPFU0939F1ZV",)"
    R"("address":"1 Market Road, Pune","phone":"98200 00000","owner_name":"Asha","owner_pin":"1234",)"
    R"("outlet_name":"Main shop"})";

class ShellTest : public ::testing::Test {
protected:
    ShellTest() : xdg_("XDG_DATA_HOME", (dir.path() / "data").string()) { state.set_data_dir(application_data_dir()); }

    // One call through the router. "<dir>" in the arguments stands for the
    // test's folder; in the answer the folder, local timestamps and today's
    // date are masked as "<dir>", "<at>" and "<today>". An error comes back
    // as "ERR " and its text.
    std::string call(std::string_view command, std::string_view args_text) {
        auto answer = router.call(command, rec::parse_incoming(unmask(args_text)).value());
        return mask(answer ? *answer : "ERR " + answer.error());
    }
    std::string pos(std::string_view cmd, std::string_view a_text) {
        return call("pos", fmt::format(R"({{"cmd":"{}","a":{}}})", cmd, a_text));
    }
    std::string create(std::string_view name) {
        return call("shop_create", fmt::format(R"({{"path":"<dir>/{}","shop":{}}})", name, kShopForm));
    }

    std::string unmask(std::string_view text) const {
        return std::regex_replace(std::string(text), std::regex("<dir>"), dir.path().string());
    }
    std::string mask(std::string text) const {
        std::string folder = dir.path().string();
        for (std::size_t at; (at = text.find(folder)) != std::string::npos;) text.replace(at, folder.size(), "<dir>");
        text = std::regex_replace(text, std::regex(R"(\d{4}-\d{2}-\d{2} \d{2}:\d{2}:\d{2})"), "<at>");
        std::string today = today_string();
        for (std::size_t at; (at = text.find(today)) != std::string::npos;) text.replace(at, today.size(), "<today>");
        return text;
    }

    std::filesystem::path file(std::string_view name) const { return dir.file(name); }
    std::filesystem::path prefs_file() const { return dir.path() / "data" / "com.drovantics.pos" / "prefs.json"; }

    TempDir dir;

private:
    ScopedEnv xdg_;

protected:
    AppState state;
    Router router{state};
};

}  // namespace zpos::shell::test
