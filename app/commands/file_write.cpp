#include "file_write.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstring>
#include <filesystem>

#include <fmt/format.h>

namespace zpos::cmd {

namespace {

// As many links as the kernel itself follows before it gives up.
constexpr int kMaxLinks = 40;

std::unexpected<std::string> os_error(int err) { return std::unexpected(os_error_text(err)); }

// Follows the chain of symbolic links that `path` names, so the temporary
// file goes beside the file that is really replaced and the link stays a
// link.
std::expected<std::string, int> resolve_links(std::string path) {
    for (int hops = 0;; ++hops) {
        struct stat info;
        if (::lstat(path.c_str(), &info) != 0 || !S_ISLNK(info.st_mode)) return path;
        if (hops == kMaxLinks) return std::unexpected(ELOOP);
        std::string target(static_cast<std::size_t>(info.st_size > 0 ? info.st_size : 255) + 1, '\0');
        for (;;) {
            ssize_t n = ::readlink(path.c_str(), target.data(), target.size());
            if (n < 0) return std::unexpected(errno);
            if (static_cast<std::size_t>(n) < target.size()) {
                target.resize(static_cast<std::size_t>(n));
                break;
            }
            target.resize(target.size() * 2);
        }
        std::filesystem::path next(target);
        if (next.is_relative()) next = std::filesystem::path(path).parent_path() / next;
        path = next.string();
    }
}

int write_all(int fd, std::string_view bytes) {
    while (!bytes.empty()) {
        ssize_t n = ::write(fd, bytes.data(), bytes.size());
        if (n < 0) {
            if (errno == EINTR) continue;
            return errno;
        }
        bytes.remove_prefix(static_cast<std::size_t>(n));
    }
    return 0;
}

std::unexpected<std::string> not_regular() { return std::unexpected(std::string("not a regular file")); }

// Whether what `fd` names turned out to be a plain file after all; a pipe
// or a device put in its place since the test by name is not written.
bool opened_regular(int fd) {
    struct stat info;
    return ::fstat(fd, &info) == 0 && S_ISREG(info.st_mode);
}

std::expected<void, std::string> write_in_place(const std::string& path, std::string_view bytes) {
    int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC | O_NONBLOCK, 0666);
    if (fd < 0) return os_error(errno);
    if (!opened_regular(fd)) {
        ::close(fd);
        return not_regular();
    }
    int err = write_all(fd, bytes);
    if (::close(fd) != 0 && err == 0) err = errno;
    if (err != 0) return os_error(err);
    return {};
}

// Any name the folder accepts for the target must leave room for the
// temporary one beside it, so a long name is cut short in the temporary.
constexpr std::size_t kTemporaryStemBytes = 200;

std::string temporary_name(const std::string& target) {
    static std::atomic<unsigned> counter{0};
    std::filesystem::path p(target);
    std::string stem = p.filename().string();
    if (stem.size() > kTemporaryStemBytes) stem.resize(kTemporaryStemBytes);
    return (p.parent_path() / fmt::format(".{}.{}-{}.tmp", stem, ::getpid(), counter++)).string();
}

void sync_directory(const std::string& target) {
    std::string dir = std::filesystem::path(target).parent_path().string();
    int fd = ::open(dir.empty() ? "." : dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) return;
    ::fsync(fd);
    ::close(fd);
}

}  // namespace

std::string os_error_text(int err) { return fmt::format("{} (os error {})", std::strerror(err), err); }

std::expected<void, std::string> write_file_replacing(std::string_view path_text, std::string_view bytes) {
    if (path_text.find('\0') != std::string_view::npos)
        return std::unexpected(std::string("file name contained an unexpected NUL byte"));
    if (path_text.empty()) return os_error(ENOENT);
    auto resolved = resolve_links(std::string(path_text));
    if (!resolved) return os_error(resolved.error());
    const std::string& target = *resolved;

    struct stat info;
    bool exists = ::stat(target.c_str(), &info) == 0;
    if (exists) {
        // A folder is refused by the open itself, with the system's text.
        if (S_ISDIR(info.st_mode)) return write_in_place(target, bytes);
        // A pipe, a socket or a device holds no export, and opening a pipe
        // for writing would wait for a reader that may never come.
        if (!S_ISREG(info.st_mode)) return not_regular();
        // Renaming would replace a file this process may not write; refuse
        // it as writing in place would.
        int probe = ::open(target.c_str(), O_WRONLY | O_CLOEXEC | O_NONBLOCK);
        if (probe < 0) return os_error(errno);
        bool regular = opened_regular(probe);
        ::close(probe);
        if (!regular) return not_regular();
    }

    std::string temp;
    int fd = -1;
    for (int attempt = 0; fd < 0; ++attempt) {
        temp = temporary_name(target);
        // A new target gets 0666 narrowed by the creation mask, as a plain
        // create would give it.
        fd = ::open(temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, exists ? 0600 : 0666);
        if (fd >= 0) break;
        // A writable file in a folder where nothing new may be made can
        // still be written, as before, only not replaced whole.
        if (exists && (errno == EACCES || errno == EPERM)) return write_in_place(target, bytes);
        if (errno != EEXIST || attempt > 100) return os_error(errno);
    }
    int err = 0;
    if (exists) {
        if (::fchmod(fd, info.st_mode & 07777) != 0) err = errno;
        if (err == 0 && (info.st_uid != ::geteuid() || info.st_gid != ::getegid()))
            (void)!::fchown(fd, info.st_uid, info.st_gid);  // kept where the process may
    }
    if (err == 0) err = write_all(fd, bytes);
    if (err == 0 && ::fsync(fd) != 0) err = errno;
    if (::close(fd) != 0 && err == 0) err = errno;
    if (err == 0 && ::rename(temp.c_str(), target.c_str()) != 0) err = errno;
    if (err != 0) {
        ::unlink(temp.c_str());
        return os_error(err);
    }
    sync_directory(target);
    return {};
}

}  // namespace zpos::cmd
