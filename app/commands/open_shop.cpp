/*
 * Swaps and empties the open-shop slot through `with`, so both wait for a running command and both
 * are refused once the lock is broken.
 */
#include "open_shop.h"

namespace zpos::cmd {

std::expected<void, std::string> ShopLock::replace(OpenShop shop) {
    return with([&](std::optional<OpenShop>& slot) -> std::expected<void, std::string> {
        slot.reset();
        slot.emplace(std::move(shop));
        return {};
    });
}

std::expected<void, std::string> ShopLock::clear() {
    return with([](std::optional<OpenShop>& slot) -> std::expected<void, std::string> {
        slot.reset();
        return {};
    });
}

// Takes the mutex itself, so it must not be called from inside `with`.
bool ShopLock::poisoned() const {
    std::lock_guard lock(mutex_);
    return poisoned_;
}

std::string ShopLock::failure_text(const char* what) {
    return fmt::format("internal error: {}", what ? what : "unknown failure");
}

}  // namespace zpos::cmd
