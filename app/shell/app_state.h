// The process-wide state: the application data directory and the open shop,
// each behind its own lock, so no command ever needs both at once.
#pragma once

#include <filesystem>
#include <mutex>
#include <optional>

#include "open_shop.h"

namespace zpos::shell {

class AppState {
public:
    // Recorded once at start-up, before the first command.
    void set_data_dir(std::filesystem::path dir);
    std::optional<std::filesystem::path> data_dir() const;

    // The open shop, if any, behind the lock every command on it takes.
    cmd::ShopLock& open_shop() { return open_shop_; }

private:
    mutable std::mutex data_dir_mutex_;
    std::optional<std::filesystem::path> data_dir_;
    cmd::ShopLock open_shop_;
};

// The folder of the program's own files: the identifier inside the user's
// data folder, which is XDG_DATA_HOME when that is set, non-empty and
// absolute, else ".local/share" in the home directory (HOME when set and not
// empty, else the home of the user's entry in the password database). Empty
// when no home directory can be found at all.
std::filesystem::path application_data_dir();

}  // namespace zpos::shell
