// The process-wide state: the application data directory and the open shop.
#pragma once

#include <filesystem>
#include <mutex>
#include <optional>

namespace zpos::shell {

class AppState {
public:
    // Recorded once at start-up, before the first command.
    void set_data_dir(std::filesystem::path dir);
    std::optional<std::filesystem::path> data_dir() const;

private:
    mutable std::mutex data_dir_mutex_;
    std::optional<std::filesystem::path> data_dir_;
};

// The folder of the program's own files: the identifier under XDG_DATA_HOME,
// or under ~/.local/share when that is not set.
std::filesystem::path application_data_dir();

}  // namespace zpos::shell
