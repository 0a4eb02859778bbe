/*
 * Holds the data directory behind a mutex and works out, from the environment or the password
 * database, where it belongs. application_data_dir touches no AppState; a caller passes its result
 * to set_data_dir.
 */
#include "app_state.h"

#include <pwd.h>
#include <unistd.h>

#include <cstdlib>
#include <string>
#include <vector>

namespace zpos::shell {

namespace {

// The same text stands in app_config().identifier; changing it moves the data folder.
constexpr const char* kIdentifier = "com.drovantics.pos";

std::optional<std::string> password_home() {
    long size = sysconf(_SC_GETPW_R_SIZE_MAX);
    // sysconf answers -1 when it names no limit, hence the fallback size. The strings of `entry`
    // live in this buffer, so the path is copied out on return.
    std::vector<char> buffer(size > 0 ? static_cast<std::size_t>(size) : 16384);
    passwd entry{};
    passwd* found = nullptr;
    if (getpwuid_r(getuid(), &entry, buffer.data(), buffer.size(), &found) != 0 || !found || !found->pw_dir ||
        !*found->pw_dir)
        return std::nullopt;
    return std::string(found->pw_dir);
}

}  // namespace

void AppState::set_data_dir(std::filesystem::path dir) {
    std::lock_guard lock(data_dir_mutex_);
    data_dir_ = std::move(dir);
}

std::optional<std::filesystem::path> AppState::data_dir() const {
    std::lock_guard lock(data_dir_mutex_);
    return data_dir_;
}

std::filesystem::path application_data_dir() {
    // A relative XDG_DATA_HOME would put the files wherever the program
    // happened to be started, so it is not used.
    if (const char* xdg = std::getenv("XDG_DATA_HOME"); xdg && xdg[0] == '/')
        return std::filesystem::path(xdg) / kIdentifier;
    std::optional<std::string> home;
    if (const char* h = std::getenv("HOME"); h && *h) home = h;
    else home = password_home();
    if (!home) return {};
    return std::filesystem::path(*home) / ".local" / "share" / kIdentifier;
}

}  // namespace zpos::shell
