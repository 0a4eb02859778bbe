/*
 * Keeps the preferences as a JSON file in the data folder, read and written whole. Loading falls
 * back to the defaults when a step fails, and saving drops its errors, so callers get no failure
 * to handle. Nothing is cached or locked here: a caller changing one field must load, change and
 * save the whole record.
 */
#include "prefs.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <system_error>

#include "file_write.h"

namespace zpos::shell {

std::filesystem::path prefs_path(const AppState& state) {
    auto dir = state.data_dir();
    if (!dir || dir->empty()) return {};
    return *dir / "prefs.json";
}

std::string prefs_text(const Prefs& prefs) {
    return rec::to_ordered(prefs).dump(2, ' ', false, rec::OrderedJson::error_handler_t::replace);
}

Prefs load_prefs(const AppState& state) {
    auto path = prefs_path(state);
    if (path.empty()) return {};
    // Opened without waiting, so a named pipe put in its place cannot hold
    // up the caller; only a plain file is read.
    int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) return {};
    std::string text;
    bool read_whole = false;
    struct stat info;
    // Asked of the open descriptor and not of the path, so the file checked is the file read.
    if (::fstat(fd, &info) == 0 && S_ISREG(info.st_mode)) {
        char buffer[4096];
        for (;;) {
            ssize_t n = ::read(fd, buffer, sizeof buffer);
            if (n < 0 && errno == EINTR) continue;
            if (n <= 0) {
                // Zero means the end was reached; a negative result leaves read_whole false, so a
                // part read before an error is not used.
                read_whole = n == 0;
                break;
            }
            text.append(buffer, static_cast<std::size_t>(n));
        }
    }
    ::close(fd);
    if (!read_whole) return {};
    return rec::from_stored_text<Prefs>(text).value_or(Prefs{});
}

void save_prefs(const AppState& state, const Prefs& prefs) {
    auto path = prefs_path(state);
    if (path.empty()) return;
    std::error_code ec;
    // Passing ec keeps a file system failure from throwing; the write below is tried regardless.
    std::filesystem::create_directories(path.parent_path(), ec);
    (void)cmd::write_file_replacing(path.string(), prefs_text(prefs));
}

}  // namespace zpos::shell
