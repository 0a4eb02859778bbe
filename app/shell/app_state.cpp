#include "app_state.h"

#include <cstdlib>

namespace zpos::shell {

void AppState::set_data_dir(std::filesystem::path dir) {
    std::lock_guard lock(data_dir_mutex_);
    data_dir_ = std::move(dir);
}

std::optional<std::filesystem::path> AppState::data_dir() const {
    std::lock_guard lock(data_dir_mutex_);
    return data_dir_;
}

std::filesystem::path application_data_dir() {
    constexpr const char* kIdentifier = "com.drovantics.pos";
    if (const char* xdg = std::getenv("XDG_DATA_HOME"); xdg && *xdg) return std::filesystem::path(xdg) / kIdentifier;
    const char* home = std::getenv("HOME");
    return std::filesystem::path(home ? home : ".") / ".local" / "share" / kIdentifier;
}

}  // namespace zpos::shell
