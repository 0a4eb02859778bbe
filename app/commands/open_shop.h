// The open shop and the lock that every command on it takes.
#pragma once

#include <exception>
#include <expected>
#include <mutex>
#include <new>
#include <optional>
#include <string>
#include <string_view>
#include <type_traits>
#include <utility>

#include <fmt/format.h>

#include "shop/shop.h"

namespace zpos::cmd {

// The open shop as the shell keeps it: the connection with its login, and
// the shop file's path exactly as the page passed it.
struct OpenShop {
    Shop shop;
    std::string path;
};

// The answer of a broken lock, for the rest of the process.
inline constexpr std::string_view kPoisonedLock = "poisoned lock: another task failed inside";

// The slot of the open shop, behind one mutual-exclusion lock. A holder that
// fails by an exception may have left the connection or the login half
// changed, so the lock is then marked broken for good: the failing call is
// answered with a text, and every later taker with `kPoisonedLock`.
class ShopLock {
public:
    // Runs fn(std::optional<OpenShop>&) under the lock. fn answers a
    // std::expected whose error is a text.
    template <typename F>
    auto with(F&& fn) -> std::invoke_result_t<F&, std::optional<OpenShop>&> {
        std::lock_guard lock(mutex_);
        if (poisoned_) return std::unexpected(std::string(kPoisonedLock));
        try {
            return fn(slot_);
        } catch (const std::bad_alloc&) {
            poisoned_ = true;
            return std::unexpected(std::string("out of memory"));
        } catch (const std::exception& e) {
            poisoned_ = true;
            return std::unexpected(failure_text(e.what()));
        } catch (...) {
            poisoned_ = true;
            return std::unexpected(std::string("internal error"));
        }
    }

    // Makes `shop` the open shop, dropping the one before (its connection
    // closes and its login ends). A broken lock refuses, and `shop` is dropped.
    std::expected<void, std::string> replace(OpenShop shop);
    // Leaves no shop open.
    std::expected<void, std::string> clear();

    bool poisoned() const;

private:
    static std::string failure_text(const char* what);

    mutable std::mutex mutex_;
    std::optional<OpenShop> slot_;
    bool poisoned_ = false;
};

}  // namespace zpos::cmd
