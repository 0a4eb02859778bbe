/*
 * Checks that writing a file either replaces its whole content or leaves the old file as it was.
 * Tests go through the "write_file" and "set_counter" commands by call(), where "null" is success
 * and "ERR ..." a refusal, or straight to cmd::write_file_replacing. After each write they read
 * the result back from disk and use leftovers() to see that no extra name stayed in the folder.
 * Some tests change the umask, a signal's handling or the file-size limit, which belong to the
 * whole process, so each change is undone before the test ends.
 */
#include "file_write.h"

#include <signal.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include "shell_fixture.h"

namespace zpos::shell::test {
namespace {

namespace fs = std::filesystem;

// The mask drops the file type from st_mode and keeps the permission, set-id and sticky bits, so a
// plain file compares as 0644 rather than 0100644.
unsigned mode_of(const fs::path& p) {
    struct stat info;
    EXPECT_EQ(::stat(p.c_str(), &info), 0) << p;
    return info.st_mode & 07777;
}

// Names in the folder other than those given: temporary files left behind.
std::vector<std::string> leftovers(const fs::path& dir, std::initializer_list<std::string_view> known) {
    // Looks at one level only and compares whole names. A known name that is absent is not
    // reported, so tests check separately that the expected file exists.
    std::vector<std::string> out;
    for (const auto& entry : fs::directory_iterator(dir)) {
        std::string name = entry.path().filename().string();
        if (std::find(known.begin(), known.end(), name) == known.end()) out.push_back(name);
    }
    return out;
}

// Puts the file-creation mask back when the test ends.
class ScopedUmask {
public:
    // umask() can only be read by setting it, so the one call both applies the new mask and yields
    // the old one.
    explicit ScopedUmask(mode_t mask) : before_(::umask(mask)) {}
    ~ScopedUmask() { ::umask(before_); }

private:
    mode_t before_;
};

TEST_F(ShellTest, WriteFileCreatesAndReplacesWhole) {
    // Pins the mask so the mode of a new file does not depend on who runs the test: 0666 without
    // the bits in 022 is 0644.
    ScopedUmask mask(022);
    EXPECT_EQ(call("write_file", R"({"path":"<dir>/sales.csv","text":"date,total\n2024-04-01,100\n"})"), "null");
    EXPECT_EQ(read_file(file("sales.csv")), "date,total\n2024-04-01,100\n");
    EXPECT_EQ(mode_of(file("sales.csv")), 0644u);

    // A replaced file keeps its permissions.
    fs::permissions(file("sales.csv"), fs::perms::owner_read | fs::perms::owner_write);
    // The mode is now 0600, which differs from the 0644 a fresh file gets under this mask, so the
    // check below can tell a kept mode from a default one.
    EXPECT_EQ(call("write_file", R"({"path":"<dir>/sales.csv","text":"₹ नया"})"), "null");
    EXPECT_EQ(read_file(file("sales.csv")), "₹ नया");
    EXPECT_EQ(mode_of(file("sales.csv")), 0600u);
    // Empty text is a valid write: the file stays and becomes empty.
    EXPECT_EQ(call("write_file", R"({"path":"<dir>/sales.csv","text":""})"), "null");
    EXPECT_EQ(read_file(file("sales.csv")), "");
    EXPECT_EQ(leftovers(dir.path(), {"sales.csv"}), std::vector<std::string>{});
}

// The longest name a folder takes is written like any other, new or
// replaced, though its temporary file could not carry the whole name.
TEST_F(ShellTest, WriteFileTakesTheLongestName) {
    const std::string name = std::string(251, 'g') + ".csv";
    ASSERT_EQ(name.size(), 255u);
    // The first pass creates the file, the second replaces it.
    for (const char* text : {"first", "second"}) {
        auto written = cmd::write_file_replacing(file(name).string(), text);
        EXPECT_TRUE(written) << written.error();
        EXPECT_EQ(read_file(file(name)), text);
    }
    EXPECT_EQ(leftovers(dir.path(), {name}), std::vector<std::string>{});
}

// A rename onto the link's own path would swap the link for a regular file, so both links must
// still be links afterwards.
TEST_F(ShellTest, WriteFileThroughALinkReplacesItsTarget) {
    fs::create_directory(file("real"));
    put_file(file("real/gstr1.json"), "old");
    // This target is relative and is resolved from the link's own folder, while link2.json holds
    // the path from file(), so the chain covers both forms.
    fs::create_symlink("real/gstr1.json", file("link.json"));
    fs::create_symlink(file("link.json"), file("link2.json"));
    EXPECT_EQ(call("write_file", R"({"path":"<dir>/link2.json","text":"new"})"), "null");
    EXPECT_TRUE(fs::is_symlink(file("link.json")));
    EXPECT_TRUE(fs::is_symlink(file("link2.json")));
    EXPECT_EQ(read_file(file("real/gstr1.json")), "new");
    // A link to nothing yet creates its target.
    fs::create_symlink("real/later.json", file("later.json"));
    EXPECT_EQ(call("write_file", R"({"path":"<dir>/later.json","text":"made"})"), "null");
    EXPECT_TRUE(fs::is_symlink(file("later.json")));
    EXPECT_EQ(read_file(file("real/later.json")), "made");
    EXPECT_EQ(leftovers(file("real"), {"gstr1.json", "later.json"}), std::vector<std::string>{});
}

TEST_F(ShellTest, WriteFileRefusalsCarryTheOsText) {
    fs::create_directory(file("folder"));
    fs::create_symlink("loop2", file("loop1"));
    fs::create_symlink("loop1", file("loop2"));
    const struct {
        const char* args;
        const char* answer;
    } cases[] = {
        {R"({"path":"<dir>/folder","text":"x"})", "ERR Is a directory (os error 21)"},
        {R"({"path":"<dir>/missing/out.csv","text":"x"})", "ERR No such file or directory (os error 2)"},
        {R"({"path":"<dir>/loop1","text":"x"})", "ERR Too many levels of symbolic links (os error 40)"},
        {R"({"path":"<dir>/out\u0000.csv","text":"x"})", "ERR file name contained an unexpected NUL byte"},
        {R"({"path":"","text":"x"})", "ERR No such file or directory (os error 2)"},
    };
    for (const auto& c : cases) EXPECT_EQ(call("write_file", c.args), c.answer) << c.args;
    EXPECT_TRUE(fs::is_directory(file("folder")));
    // This name would appear if the path with the NUL were cut short there, as a C string is.
    EXPECT_FALSE(fs::exists(file("out")));
    EXPECT_EQ(leftovers(dir.path(), {"folder", "loop1", "loop2"}), std::vector<std::string>{});
}

// A named pipe, a socket or a device is no place for an export: each is
// refused before it is opened, at once, and stays what it was.
TEST_F(ShellTest, WriteFileRefusesWhatIsNotARegularFile) {
    ASSERT_EQ(::mkfifo(file("pipe").c_str(), 0600), 0);
    fs::create_symlink("pipe", file("pipe-link"));
    int sock = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    ASSERT_GE(sock, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    const std::string sock_path = file("socket").string();
    // Strictly less leaves room for the closing NUL, which copy() does not add; it comes from the
    // zeroed address.
    ASSERT_LT(sock_path.size(), sizeof address.sun_path);
    sock_path.copy(address.sun_path, sock_path.size());
    ASSERT_EQ(::bind(sock, reinterpret_cast<const sockaddr*>(&address), sizeof address), 0);
    const char* cases[] = {
        R"({"path":"<dir>/pipe","text":"x"})",
        R"({"path":"<dir>/pipe-link","text":"x"})",
        R"({"path":"<dir>/socket","text":"x"})",
        R"({"path":"/dev/null","text":"x"})",
    };
    for (const char* args : cases) {
        std::string answer;
        // Opening a pipe for writing waits until a reader appears, so a write that did open it
        // could hang here.
        EXPECT_TRUE(returns_in_time(file("pipe"), [&] { answer = call("write_file", args); })) << args;
        EXPECT_EQ(answer, "ERR not a regular file") << args;
    }
    ::close(sock);
    EXPECT_TRUE(fs::is_fifo(file("pipe")));
    EXPECT_TRUE(fs::is_symlink(file("pipe-link")));
    // Closing the descriptor does not remove the name that bind() made, so the socket is still
    // there to check.
    EXPECT_TRUE(fs::is_socket(file("socket")));
    EXPECT_TRUE(fs::is_character_file("/dev/null"));
    EXPECT_EQ(leftovers(dir.path(), {"pipe", "pipe-link", "socket"}), std::vector<std::string>{});
}

// A write that fails part way (here: the file-size limit) leaves the old
// export whole and no temporary file behind.
TEST_F(ShellTest, AFailedOverwriteKeepsThePreviousFile) {
    put_file(file("gstr1.json"), "{\"previous\":true}");
    struct sigaction ignore {
    }, before{};
    // By default SIGXFSZ ends the process. Once ignored, a write past the limit fails with EFBIG
    // instead, so this comes before the limit is lowered and is undone after it is raised.
    ignore.sa_handler = SIG_IGN;
    ::sigaction(SIGXFSZ, &ignore, &before);
    rlimit was{};
    ::getrlimit(RLIMIT_FSIZE, &was);
    rlimit small = was;
    // Only the soft limit drops; with the hard limit untouched, an unprivileged process can raise
    // it again. Of the 4096 bytes, 8 fit before writing fails.
    small.rlim_cur = 8;
    ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &small), 0);
    auto answer = cmd::write_file_replacing(file("gstr1.json").string(), std::string(4096, 'x'));
    ::setrlimit(RLIMIT_FSIZE, &was);
    ::sigaction(SIGXFSZ, &before, nullptr);
    // Checked only after the limit is restored, since a failed ASSERT returns from the test at
    // once and would otherwise leave the limit in force.
    ASSERT_FALSE(answer);
    EXPECT_EQ(answer.error(), "File too large (os error 27)");
    EXPECT_EQ(read_file(file("gstr1.json")), "{\"previous\":true}");
    EXPECT_EQ(leftovers(dir.path(), {"gstr1.json"}), std::vector<std::string>{});
}

// The preferences are written the same way: a failed write keeps the old
// file, and activation still works.
TEST_F(ShellTest, AFailedPrefsWriteKeepsTheOldFile) {
    ASSERT_EQ(call("set_counter", R"({"outletId":1,"counter":"1"})"), "null");
    std::string before = read_file(prefs_file());
    struct sigaction ignore {
    }, old_action{};
    ignore.sa_handler = SIG_IGN;
    ::sigaction(SIGXFSZ, &ignore, &old_action);
    rlimit was{};
    ::getrlimit(RLIMIT_FSIZE, &was);
    rlimit small = was;
    small.rlim_cur = 4;
    ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &small), 0);
    std::string answer = call("set_counter", R"({"outletId":2,"counter":"a much longer counter name"})");
    ::setrlimit(RLIMIT_FSIZE, &was);
    ::sigaction(SIGXFSZ, &old_action, nullptr);
    // The command answers as on success even though the save failed, so only the comparison with
    // the earlier content shows that the disk was not changed.
    EXPECT_EQ(answer, "null");
    EXPECT_EQ(read_file(prefs_file()), before);
    EXPECT_EQ(leftovers(prefs_file().parent_path(), {"prefs.json"}), std::vector<std::string>{});
}

}  // namespace
}  // namespace zpos::shell::test
