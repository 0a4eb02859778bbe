/*
 * Checks the preferences file both through router calls and through load_prefs, and reads its text
 * from disk where the exact form matters. The tests plant a file, or let calls write one, then ask
 * for the recent shops or the record and compare. Several depend on the order of calls, because
 * one call's write is what the next one reads. The last test stands apart: it sets environment
 * variables and checks which data folder results.
 */
#include "prefs.h"

#include <sys/stat.h>

#include <functional>

#include "shell_fixture.h"

namespace zpos::shell::test {
namespace {

namespace fs = std::filesystem;

TEST_F(ShellTest, PrefsFileTextIsPrettyInFieldOrder) {
    EXPECT_EQ(call("set_counter", R"({"outletId":3,"counter":" 2 "})"), "null");
    EXPECT_EQ(read_file(prefs_file()),
              "{\n"
              "  \"recent\": [],\n"
              "  \"outlet_id\": 3,\n"
              "  \"counter\": \" 2 \"\n"
              "}");
    // Non-ASCII text is written as UTF-8; only JSON's own escapes are used.
    ASSERT_EQ(create(R"(दुकान \"1\".zpos)").substr(0, 7), R"({"path")");
    // Creating a shop adds its path while the outlet and counter from the earlier call stay, so a
    // write must start from the stored record. The doubled braces are for fmt; in the file a quote
    // in the name is preceded by one backslash.
    EXPECT_EQ(read_file(prefs_file()), fmt::format("{{\n"
                                                   "  \"recent\": [\n"
                                                   "    \"{}/दुकान \\\"1\\\".zpos\"\n"
                                                   "  ],\n"
                                                   "  \"outlet_id\": 3,\n"
                                                   "  \"counter\": \" 2 \"\n"
                                                   "}}",
                                                   dir.path().string()));
}

TEST_F(ShellTest, ActivationAnswersTheRememberedCounter) {
    EXPECT_EQ(call("set_counter", R"({"outletId":-4,"counter":"Till A"})"), "null");
    std::string info = create("a.zpos");
    EXPECT_NE(info.find(R"("prefs_outlet":-4,"prefs_counter":"Till A"})"), std::string::npos) << info;
}

// A file that does not read whole reads as all the defaults, and the next
// write replaces it.
TEST_F(ShellTest, UnreadablePrefsReadAsTheDefaults) {
    // The rows fail in different ways: a wrong top-level value, an array with a fourth item, an
    // outlet given as text, a repeated key, text after the closing brace, a byte that is not
    // UTF-8, a number among the paths, an empty file and a cut-off one.
    const char* cases[] = {
        "null",
        R"([["<dir>/a.zpos"],1,"c",4])",
        R"({"recent":["<dir>/a.zpos"],"outlet_id":"3"})",
        R"({"recent":["<dir>/a.zpos"],"recent":["<dir>/a.zpos"]})",
        R"({"recent":["<dir>/a.zpos"]} x)",
        "{\"recent\":[\"<dir>/a.zpos\"],\"counter\":\"\xff\"}",
        R"({"recent":["<dir>/a.zpos", 5]})",
        "",
        "{",
    };
    // The shop named in the rows must exist, because recent_shops leaves out missing files and
    // "[]" would then prove nothing.
    put_file(file("a.zpos"), "exists");
    fs::create_directories(prefs_file().parent_path());
    for (const char* text : cases) {
        put_file(prefs_file(), unmask(text));
        EXPECT_EQ(call("recent_shops", "{}"), "[]") << text;
        EXPECT_EQ(call("set_counter", R"({"outletId":2,"counter":"c"})"), "null");
        // The recent list is empty after the write: the shop in the damaged text is not carried
        // over.
        EXPECT_EQ(read_file(prefs_file()), "{\n  \"recent\": [],\n  \"outlet_id\": 2,\n  \"counter\": \"c\"\n}")
            << text;
    }
}

// Reading stops at nothing that is not a plain file that reads: the page
// gets the defaults, never an error and never a wait.
TEST_F(ShellTest, PrefsThatAreNoReadableFileReadAsTheDefaults) {
    const struct {
        const char* what;
        std::function<void(const fs::path&)> make;
    } cases[] = {
        {"a folder", [](const fs::path& p) { fs::create_directory(p); }},
        {"a named pipe", [](const fs::path& p) { ASSERT_EQ(::mkfifo(p.c_str(), 0600), 0); }},
        // Reading the process's own memory from address 0 fails with EIO.
        {"a file that fails to read", [](const fs::path& p) { fs::create_symlink("/proc/self/mem", p); }},
    };
    put_file(file("a.zpos"), "exists");
    fs::create_directories(prefs_file().parent_path());
    for (const auto& c : cases) {
        c.make(prefs_file());
        std::string answer;
        Prefs read;
        read.outlet_id = -1;  // not the default, so a read that never came back shows
        EXPECT_TRUE(returns_in_time(prefs_file(), [&] {
            answer = call("recent_shops", "{}");
            read = load_prefs(state);
        })) << c.what;
        EXPECT_EQ(answer, "[]") << c.what;
        EXPECT_EQ(read, Prefs{}) << c.what;
        // The path must be free again, since the next case creates its own entry there.
        fs::remove(prefs_file());
    }
}

TEST_F(ShellTest, PrefsReadEitherFormAndDropUnknownKeys) {
    put_file(file("a.zpos"), "exists");
    fs::create_directories(prefs_file().parent_path());
    // The file may be an object read by key or an array read by position: in [["<dir>/a.zpos"],7]
    // the 7 is outlet_id and the absent counter stays "". Spaces around the whole value are
    // accepted.
    const struct {
        const char* text;
        const char* recent;
        std::int64_t outlet_id;
        const char* counter;
    } cases[] = {
        {R"({"recent":["<dir>/a.zpos"],"outlet_id":5,"counter":"x","theme":"dark"})", R"(["<dir>/a.zpos"])", 5, "x"},
        {R"({"counter":"x"})", "[]", 0, "x"},
        {R"([["<dir>/a.zpos"],7])", R"(["<dir>/a.zpos"])", 7, ""},
        {R"(  [[],1,"y"]  )", "[]", 1, "y"},
    };
    for (const auto& c : cases) {
        put_file(prefs_file(), unmask(c.text));
        EXPECT_EQ(call("recent_shops", "{}"), c.recent) << c.text;
        EXPECT_EQ(load_prefs(state).outlet_id, c.outlet_id) << c.text;
        EXPECT_EQ(load_prefs(state).counter, c.counter) << c.text;
    }
    // The values set are the ones already stored, so the call serves to rewrite the file, and
    // theme is gone because only known fields are written.
    put_file(prefs_file(), R"({"recent":[],"outlet_id":5,"counter":"x","theme":"dark"})");
    EXPECT_EQ(call("set_counter", R"({"outletId":5,"counter":"x"})"), "null");
    EXPECT_EQ(read_file(prefs_file()).find("theme"), std::string::npos);
}

TEST_F(ShellTest, RecentShopsFollowTheFilesThatExist) {
    ASSERT_EQ(create("a.zpos").substr(0, 7), R"({"path")");
    ASSERT_EQ(create("b.zpos").substr(0, 7), R"({"path")");
    EXPECT_EQ(call("recent_shops", "{}"), R"(["<dir>/b.zpos","<dir>/a.zpos"])");
    ASSERT_EQ(call("shop_close", "{}"), "null");

    // Taken before a file moves: listing hides missing shops but must not write the shorter list
    // back, or a shop that returns could not reappear.
    std::string prefs_before = read_file(prefs_file());
    fs::rename(file("a.zpos"), file("a.moved"));
    EXPECT_EQ(call("recent_shops", "{}"), R"(["<dir>/b.zpos"])");
    EXPECT_EQ(read_file(prefs_file()), prefs_before);
    // Anything at the path counts, and a link counts by what it points to.
    fs::create_symlink(file("a.moved"), file("a.zpos"));
    EXPECT_EQ(call("recent_shops", "{}"), R"(["<dir>/b.zpos","<dir>/a.zpos"])");
    // The link now points at nothing, so a.zpos drops out although the link itself is still there.
    fs::remove(file("a.moved"));
    EXPECT_EQ(call("recent_shops", "{}"), R"(["<dir>/b.zpos"])");
    // An empty file is enough to be listed, so a listing does not promise that the shop will open.
    put_file(file("a.zpos"), "");
    EXPECT_EQ(call("recent_shops", "{}"), R"(["<dir>/b.zpos","<dir>/a.zpos"])");
    EXPECT_EQ(read_file(prefs_file()), prefs_before);
}

TEST_F(ShellTest, RecentListMovesToTheFrontAndKeepsEight) {
    ASSERT_EQ(create("0.zpos").substr(0, 7), R"({"path")");
    // Closed first, so the file alone holds the whole shop.
    ASSERT_EQ(call("shop_close", "{}"), "null");
    for (int i = 1; i <= 8; ++i) fs::copy_file(file("0.zpos"), file(fmt::format("{}.zpos", i)));
    for (int i = 1; i <= 8; ++i)
        ASSERT_EQ(call("shop_open", fmt::format(R"({{"path":"<dir>/{}.zpos"}})", i)).substr(0, 7), R"({"path")");
    // Joins the file names without their extension, newest first, so 8.zpos followed by 7.zpos
    // reads as "87".
    auto recent = [&] {
        std::string names;
        for (const auto& path : load_prefs(state).recent) names += fs::path(path).stem().string();
        return names;
    };
    // Shop 0 was created first and so was in the list; the eighth open made nine and pushed it
    // out.
    EXPECT_EQ(recent(), "87654321");
    ASSERT_EQ(call("shop_open", R"({"path":"<dir>/8.zpos"})").substr(0, 7), R"({"path")");
    EXPECT_EQ(recent(), "87654321");
    ASSERT_EQ(call("shop_open", R"({"path":"<dir>/5.zpos"})").substr(0, 7), R"({"path")");
    // Shop 5 moves from fourth place to the front and keeps no second entry, so the length stays
    // eight.
    EXPECT_EQ(recent(), "58764321");
    ASSERT_EQ(call("shop_open", R"({"path":"<dir>/0.zpos"})").substr(0, 7), R"({"path")");
    // Shop 0 returns at the front and 1, the oldest, drops off the end.
    EXPECT_EQ(recent(), "05876432");
}

TEST_F(ShellTest, WithoutADataFolderPrefsAreDefaultsAndWritesAreDropped) {
    // A state with no data folder makes prefs_path empty, so the write is skipped without an error
    // and the later reads find nothing of outlet 1.
    AppState bare;
    Router bare_router(bare);
    EXPECT_EQ(*bare_router.call("set_counter", nlohmann::json{{"outletId", 1}, {"counter", "1"}}), "null");
    EXPECT_EQ(*bare_router.call("recent_shops", nlohmann::json::object()), "[]");
    EXPECT_EQ(load_prefs(bare), Prefs{});
}

TEST(ApplicationDataDir, XdgOnlyWhenAbsoluteElseHome) {
    const struct {
        std::optional<std::string> xdg;
        std::optional<std::string> home;
        std::string dir;
    } cases[] = {
        {"/data/x", "/home/u", "/data/x/com.drovantics.pos"},
        {"relative/x", "/home/u", "/home/u/.local/share/com.drovantics.pos"},
        {"", "/home/u", "/home/u/.local/share/com.drovantics.pos"},
        {std::nullopt, "/home/u", "/home/u/.local/share/com.drovantics.pos"},
    };
    for (const auto& c : cases) {
        // Declared inside the loop, so they are destroyed before the next case sets its own
        // values.
        std::optional<ScopedEnv> xdg, home;
        if (c.xdg) xdg.emplace("XDG_DATA_HOME", *c.xdg);
        else {
            xdg.emplace("XDG_DATA_HOME", "");
            unsetenv("XDG_DATA_HOME");
        }
        if (c.home) home.emplace("HOME", *c.home);
        EXPECT_EQ(application_data_dir().string(), c.dir) << c.xdg.value_or("(unset)");
    }
    // With HOME empty the password database names the home directory.
    ScopedEnv xdg("XDG_DATA_HOME", "");
    ScopedEnv home("HOME", "");
    // The home folder depends on the account running the test, so just the last part and the
    // absolute form are checked.
    EXPECT_EQ(application_data_dir().filename(), "com.drovantics.pos");
    EXPECT_TRUE(application_data_dir().is_absolute());
}

}  // namespace
}  // namespace zpos::shell::test
