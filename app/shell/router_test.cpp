/*
 * Drives the router with JSON text and compares whole answers, then looks at the files each call
 * left on disk. Refusals are expected with "ERR " in front, and `<dir>`, `<today>` and `<at>`
 * stand for the folder, date and times that change from run to run. Within a test the steps share
 * one application state, so an open shop, a login or a broken lock carries over to the steps after
 * it. A few tests go round the text helpers and use the router, the dispatcher or the database
 * directly.
 */
#include "router.h"

#include <sys/stat.h>
#include <unistd.h>

#include <stdexcept>

#include "shell_fixture.h"

namespace zpos::shell::test {
namespace {

namespace fs = std::filesystem;

// The answer to creating or opening the shop of `kShopForm` at `path`, with
// nothing remembered yet: keys in field order, not sorted.
std::string shop_info(std::string_view path, std::int64_t prefs_outlet = 0, std::string_view prefs_counter = "") {
    // The path is put into the JSON as it is, so a caller must pass text that needs no escaping.
    // Doubled braces are literal ones for the formatter; the three single pairs take the path, the
    // outlet and the counter.
    return fmt::format(
        R"({{"path":"{}","settings":{{"shop_name":"Corner Store","legal_name":"Corner Store",)"
        R"("address":"1 Market Road, Pune","phone":"98200 00000","email":"","tax_id":"27AAPFU0939F1ZV",)"
        R"("state_code":"27","country":"IN","composition":false,"composition_rate_bp":100,"unregistered":false,)"
        R"("round_to":100,"allow_negative_stock":true,"block_expired":true,"require_day_open":true,)"
        R"("cashier_can_return":false,"upi_vpa":"","upi_name":"","points_per_100":0,"point_value":100,)"
        R"("receipt_footer":"Thank you. Please visit again.","print_width":"80","scale_prefix":"21",)"
        R"("scale_code_digits":5,"scale_weight_digits":5,"expiry_alert_days":60,"books_mode":"off",)"
        R"("books_path":"","books_detail":"per_bill"}},"outlets":[{{"id":1,"code":"M","name":"Main shop",)"
        R"("address":"1 Market Road, Pune","phone":"98200 00000","gstin":"27AAPFU0939F1ZV","state_code":"27",)"
        R"("bill_prefix":"S1/","return_prefix":"R1/","active":true}}],"users":["Asha"],"prefs_outlet":{},)"
        R"("prefs_counter":"{}"}})",
        path, prefs_outlet, prefs_counter);
}

// Names must match exactly, so a capital letter or a trailing space makes a name unknown. An
// argument is refused before its command runs, with the reason it did not read.
TEST_F(ShellTest, RefusesUnknownNamesAndArgumentsThatDoNotRead) {
    const struct {
        const char* command;
        // Where several arguments are bad, the first one read decides the answer: `{}` for `pos`
        // names `cmd` and not `a`, and `{"shop":{}}` for `shop_create` names `path` although the
        // shop is incomplete too. A null `a` passes, because it is taken as any JSON, but a null
        // `path` is not a string.
        const char* args;
        const char* answer;
    } cases[] = {
        {"Pos", R"({"cmd":"whoami","a":{}})", "ERR Command Pos not found"},
        {"pos ", R"({"cmd":"whoami","a":{}})", "ERR Command pos  not found"},
        {"SHOP_OPEN", R"({"path":"x"})", "ERR Command SHOP_OPEN not found"},
        {"", "{}", "ERR Command  not found"},
        {"shop_demo ", R"({"path":"<dir>/demo.zpos"})", "ERR Command shop_demo  not found"},
        {"Shop_demo", R"({"path":"<dir>/demo.zpos"})", "ERR Command Shop_demo not found"},
        {"shop_demo", R"({"file":"<dir>/demo.zpos"})",
         "ERR invalid args `path` for command `shop_demo`: command shop_demo missing required key path"},
        {"print_page", "{}", "ERR Command print_page not found"},
        {"pos", "{}", "ERR invalid args `cmd` for command `pos`: command pos missing required key cmd"},
        {"pos", "[]", "ERR invalid args `cmd` for command `pos`: command pos missing required key cmd"},
        {"pos", R"({"cmd":"whoami"})", "ERR invalid args `a` for command `pos`: command pos missing required key a"},
        {"pos", R"({"cmd":5,"a":{}})",
         "ERR invalid args `cmd` for command `pos`: invalid type: integer `5`, expected a string"},
        {"pos", R"({"cmd":"whoami","a":null})", "ERR No shop file is open."},
        {"pos", R"({"cmd":"nothing","a":[1]})", "ERR No shop file is open."},
        {"shop_open", "{}",
         "ERR invalid args `path` for command `shop_open`: command shop_open missing required key path"},
        {"shop_open", R"({"path":null})",
         "ERR invalid args `path` for command `shop_open`: invalid type: null, expected a string"},
        {"shop_open", R"({"path":"<dir>/none.zpos"})", "ERR not found: shop file"},
        {"shop_open", R"({"path":"<dir>/a\u0000b"})", "ERR not found: shop file"},
        {"shop_create", R"({"path":"<dir>/x.zpos"})",
         "ERR invalid args `shop` for command `shop_create`: command shop_create missing required key shop"},
        {"shop_create", R"({"shop":{}})",
         "ERR invalid args `path` for command `shop_create`: command shop_create missing required key path"},
        {"shop_create",
         R"({"path":"<dir>/x.zpos","shop":{"shop_name":"S","country":"IN","state_code":"","tax_id":"","address":"","phone":"","owner_name":"","outlet_name":""}})",
         "ERR invalid args `shop` for command `shop_create`: missing field `owner_pin`"},
        {"shop_create", R"({"path":"<dir>/x.zpos","shop":["S","IN"]})",
         "ERR invalid args `shop` for command `shop_create`: invalid length 2, expected struct NewShop with 9 "
         "elements"},
        {"shop_create", R"({"path":"<dir>/x.zpos","shop":"S"})",
         "ERR invalid args `shop` for command `shop_create`: invalid type: string \"S\", expected struct NewShop"},
        {"set_counter", R"({"counter":"1"})",
         "ERR invalid args `outletId` for command `set_counter`: command set_counter missing required key outletId"},
        {"set_counter", R"({"outlet_id":1,"counter":"1"})",
         "ERR invalid args `outletId` for command `set_counter`: command set_counter missing required key outletId"},
        {"set_counter", R"({"outletId":1.5,"counter":"1"})",
         "ERR invalid args `outletId` for command `set_counter`: invalid type: floating point `1.5`, expected i64"},
        {"set_counter", R"({"outletId":1})",
         "ERR invalid args `counter` for command `set_counter`: command set_counter missing required key counter"},
        // Written without fraction or exponent, a number too large for 64
        // bits is an integer out of range, in the digits the page sent.
        {"set_counter", R"({"outletId":100000000000000000000000,"counter":"1"})",
         "ERR invalid args `outletId` for command `set_counter`: invalid value: integer `100000000000000000000000`, "
         "expected i64"},
        {"set_counter", R"({"outletId":-9223372036854775809,"counter":"1"})",
         "ERR invalid args `outletId` for command `set_counter`: invalid value: integer `-9223372036854775809`, "
         "expected i64"},
        {"set_counter", R"({"outletId":1e23,"counter":"1"})",
         "ERR invalid args `outletId` for command `set_counter`: invalid type: floating point "
         "`9.999999999999999e+22`, expected i64"},
        {"shop_open", R"({"path":100000000000000000000000})",
         "ERR invalid args `path` for command `shop_open`: invalid type: integer `100000000000000000000000`, expected "
         "a string"},
        {"write_file", R"({"path":"<dir>/out.csv"})",
         "ERR invalid args `text` for command `write_file`: command write_file missing required key text"},
        {"write_file", R"({"path":"<dir>/out.csv","text":["a"]})",
         "ERR invalid args `text` for command `write_file`: invalid type: sequence, expected a string"},
        {"recent_shops", "5", "[]"},
        {"today_date", "[]", R"("<today>")"},
        {"shop_close", "{}", "null"},
        {"shop_close", "{}", "null"},
    };
    // No row opens a shop, so a `pos` call whose arguments read gets as far as "No shop file is
    // open.", even for a sub-command called `nothing`. The two closing rows show that closing with
    // no shop open answers null both times.
    for (const auto& c : cases) EXPECT_EQ(call(c.command, c.args), c.answer) << c.command << " " << c.args;
    // Nothing was made on the way: no shop file, no export, no preferences.
    EXPECT_FALSE(fs::exists(file("x.zpos")));
    // The rows with this path were refused by the name of the command or for sending `file` in
    // place of `path`.
    EXPECT_FALSE(fs::exists(file("demo.zpos")));
    // `text` is read before the write begins, so a missing or wrong `text` leaves no empty export
    // behind.
    EXPECT_FALSE(fs::exists(file("out.csv")));
    EXPECT_FALSE(fs::exists(prefs_file()));
}

TEST_F(ShellTest, CreateOpenCloseAndReopen) {
    // Creating also opens the shop, which is why the next calls work without `shop_open`.
    EXPECT_EQ(create("a.zpos"), shop_info("<dir>/a.zpos"));
    // Opening a shop logs nobody in: the user is null and each permission listed is false until
    // the login below.
    EXPECT_EQ(pos("whoami", "{}"),
              R"({"can":{"cancel":false,"items":false,"price":false,"purchase":false,"reports":false,)"
              R"("return":false,"settings":false,"stock":false,"users":false},"path":"<dir>/a.zpos",)"
              R"("today":"<today>","user":null})");
    EXPECT_EQ(pos("login", R"({"name":"Asha","pin":"1234"})"),
              R"({"active":true,"id":1,"max_discount_bp":10000,"name":"Asha","outlet_id":null,"role":"owner"})");
    // Replies sort their keys where ShopInfo keeps field order.
    EXPECT_EQ(pos("outlets", "{}"), R"([{"active":true,"address":"1 Market Road, Pune","bill_prefix":"S1/","code":"M",)"
                                    R"("gstin":"27AAPFU0939F1ZV","id":1,"name":"Main shop","phone":"98200 00000",)"
                                    R"("return_prefix":"R1/","state_code":"27"}])");

    // Refusals before activation leave the open shop and its login alone.
    fs::create_directory(file("folder.zpos"));
    // A path that is taken is refused whether a shop file or, as in the next line, a folder holds
    // it.
    EXPECT_EQ(create("a.zpos"), "ERR a shop file already exists at that location");
    EXPECT_EQ(create("folder.zpos"), "ERR a shop file already exists at that location");
    EXPECT_EQ(call("shop_open", R"({"path":"<dir>/gone.zpos"})"), "ERR not found: shop file");
    // The login made above still shows, so the three refused calls neither replaced the session
    // nor reset it.
    EXPECT_EQ(pos("whoami", "{}").find(R"("user":{"active":true,"id":1)") != std::string::npos, true);

    EXPECT_EQ(call("shop_close", "{}"), "null");
    EXPECT_EQ(pos("whoami", "{}"), "ERR No shop file is open.");
    // A second close has nothing to close and still answers null, so the page need not know
    // whether a shop is open.
    EXPECT_EQ(call("shop_close", "{}"), "null");

    // Opening answers with the same text as creating did, including the path in the form the
    // caller sent it.
    EXPECT_EQ(call("shop_open", R"({"path":"<dir>/a.zpos"})"), shop_info("<dir>/a.zpos"));
    // A new session starts with nobody logged in.
    EXPECT_NE(pos("whoami", "{}").find(R"("user":null)"), std::string::npos);
    // The same file by another path text is another recent entry, and that
    // text is the path the session reports.
    EXPECT_EQ(call("shop_open", R"({"path":"<dir>//a.zpos"})"), shop_info("<dir>//a.zpos"));
    EXPECT_NE(pos("whoami", "{}").find(R"("path":"<dir>//a.zpos")"), std::string::npos);
    // Newest first, and entries are told apart by their text. `<dir>/a.zpos` was both created and
    // opened but is listed once, while the spelling with two slashes has an entry of its own.
    EXPECT_EQ(call("recent_shops", "{}"), R"(["<dir>//a.zpos","<dir>/a.zpos"])");
}

// The login screen offers only those who may log in, in the order they
// were added.
TEST_F(ShellTest, ShopInfoNamesOnlyTheActiveUsers) {
    ASSERT_EQ(create("a.zpos"), shop_info("<dir>/a.zpos"));
    // Looking at the first character is enough here: a reply is an object and starts with a brace,
    // a refusal starts with the E of "ERR".
    ASSERT_EQ(pos("login", R"({"name":"Asha","pin":"1234"})").substr(0, 1), "{");
    // An `id` of 0 adds a user. Asha already has id 1, so the three additions answer 2, 3 and 4.
    // Ravi is saved inactive and must be missing from the list below.
    ASSERT_EQ(pos("save_user", R"({"role":"cashier","id":0,"name":"Ravi","pin":"1111","active":false})"), "2");
    ASSERT_EQ(pos("save_user", R"({"role":"manager","id":0,"name":"Mina","pin":"2222"})"), "3");
    ASSERT_EQ(pos("save_user", R"({"role":"cashier","id":0,"name":"Bela","pin":"3333"})"), "4");
    ASSERT_EQ(call("shop_close", "{}"), "null");
    std::string expected = shop_info("<dir>/a.zpos");
    const std::string one = R"("users":["Asha"])";
    // Mina comes before Bela because she was added first; sorting by name would turn them round.
    // If the users text were not found in the expected answer, `replace` would throw, so a change
    // to `shop_info` cannot slip by here unnoticed.
    expected.replace(expected.find(one), one.size(), R"("users":["Asha","Mina","Bela"])");
    EXPECT_EQ(call("shop_open", R"({"path":"<dir>/a.zpos"})"), expected);
}

// The file is made by the call itself, so a creation that fails can take it
// away again, and a corrected retry at the same path is not refused.
TEST_F(ShellTest, AFailedCreateLeavesNoFileBehind) {
    // SQLite keeps its shared memory for a write-ahead database in a file with this ending. One is
    // put there beforehand for `b.zpos` only, so the two names compare a clean folder with one
    // that holds a stranger's file.
    put_file(file("b.zpos-shm"), "not ours");
    // Each form breaks one rule: a PIN of two digits, a shop name of spaces only, and state 29
    // beside a GSTIN that starts with 27.
    const struct {
        const char* shop;
        const char* answer;
    } cases[] = {
        {R"({"shop_name":"Corner","country":"IN","state_code":"27","tax_id":"","address":"","phone":"","owner_name":"","owner_pin":"12","outlet_name":""})",
         "ERR PIN must be 4 to 12 digits"},
        {R"({"shop_name":"  ","country":"IN","state_code":"27","tax_id":"","address":"","phone":"","owner_name":"","owner_pin":"1234","outlet_name":""})",
         "ERR shop name is required"},
        {R"({"shop_name":"Corner","country":"IN","state_code":"29","tax_id":"27AAPFU0939F1ZV","address":"","phone":"","owner_name":"","owner_pin":"1234","outlet_name":""})",
         "ERR the state must match the first two digits of the GSTIN"},
    };
    for (const char* name : {"a.zpos", "b.zpos"}) {
        for (const auto& c : cases) {
            // The same path is tried three times in a row. Had an earlier failure left its file,
            // the next answer would be "a shop file already exists at that location" and not the
            // reason expected here.
            EXPECT_EQ(call("shop_create", fmt::format(R"({{"path":"<dir>/{}","shop":{}}})", name, c.shop)), c.answer);
            EXPECT_FALSE(fs::exists(file(name))) << name << " " << c.answer;
            EXPECT_FALSE(fs::exists(file(std::string(name) + "-wal")));
        }
    }
    // A companion file that was there before is not the call's to remove.
    EXPECT_EQ(read_file(file("b.zpos-shm")), "not ours");
    EXPECT_FALSE(fs::exists(file("a.zpos-shm")));
    // Failed creations are not remembered as recent shops, so no preferences have been written
    // yet.
    EXPECT_FALSE(fs::exists(prefs_file()));

    EXPECT_EQ(create("a.zpos"), shop_info("<dir>/a.zpos"));
    // Only the creation that succeeded is listed, once, in spite of the three failed tries at the
    // same path.
    EXPECT_EQ(call("recent_shops", "{}"), R"(["<dir>/a.zpos"])");
    // A folder that does not exist gives the database's own text.
    EXPECT_EQ(create("no/such/dir.zpos"), "ERR database error: unable to open database file");
    EXPECT_EQ(call("shop_create", fmt::format(R"({{"path":"<dir>/nul\u0000.zpos","shop":{}}})", kShopForm)),
              "ERR database error: file name contained an unexpected NUL byte");
    EXPECT_FALSE(fs::exists(file("nul")));
}

// Preferences that cannot be kept are passed over: shops are still made and
// opened, stay open, and the counter choice still answers.
TEST_F(ShellTest, PrefsThatCannotBeWrittenStopNothing) {
    // This folder is meant to hold the preferences file. Each case blocks it in another way, and
    // the folder is cleared away after the case.
    const fs::path data = prefs_file().parent_path();
    const struct {
        const char* what;
        std::function<void()> make;
    } cases[] = {
        {"prefs.json a folder", [&] { fs::create_directories(prefs_file()); }},
        {"prefs.json a named pipe",
         [&] {
             // Opening a named pipe for reading normally waits until someone opens it for writing,
             // so code that simply opened the preferences could hang here and not fail. The steps
             // are therefore run through `returns_in_time`.
             fs::create_directories(data);
             ASSERT_EQ(::mkfifo(prefs_file().c_str(), 0600), 0);
         }},
        {"the data folder a file",
         [&] {
             // The parent has to exist before `data` can be made as a plain file. With a file in
             // the folder's place, nothing can be created beneath it.
             fs::create_directories(data.parent_path());
             put_file(data, "not a folder");
         }},
    };
    int n = 0;
    for (const auto& c : cases) {
        c.make();
        // A new number for each case, as in `<dir>/1.zpos`, because the shop files stay on disk
        // and creating at a used path would be refused.
        std::string path = fmt::format("<dir>/{}.zpos", ++n);
        auto create_open_and_choose = [&] {
            EXPECT_EQ(call("shop_create", fmt::format(R"({{"path":"{}","shop":{}}})", path, kShopForm)),
                      shop_info(path))
                << c.what;
            EXPECT_NE(pos("whoami", "{}").find(fmt::format(R"("path":"{}")", path)), std::string::npos) << c.what;
            // The answer is null although the choice cannot be kept. After the reopening below,
            // the shop information still has outlet 0 and an empty counter, the defaults of
            // `shop_info`.
            EXPECT_EQ(call("set_counter", R"({"outletId":1,"counter":"2"})"), "null") << c.what;
            EXPECT_EQ(call("shop_close", "{}"), "null");
            EXPECT_EQ(call("shop_open", fmt::format(R"({{"path":"{}"}})", path)), shop_info(path)) << c.what;
            EXPECT_NE(pos("whoami", "{}").find(fmt::format(R"("path":"{}")", path)), std::string::npos) << c.what;
            // Two calls that would normally be remembered have succeeded by now, yet the list is
            // empty and reading it is no error.
            EXPECT_EQ(call("recent_shops", "{}"), "[]") << c.what;
            EXPECT_EQ(call("shop_close", "{}"), "null");
        };
        EXPECT_TRUE(returns_in_time(prefs_file(), create_open_and_choose)) << c.what;
        // Removes the folder, or the plain file in its place, so that the next case starts with
        // nothing there.
        fs::remove_all(data);
    }
}

// A plain SQLite database (rollback journal) with the given statements run.
void make_database(const fs::path& path, std::string_view sql) {
    // Passing true lets the connection make a missing file; called on a file that exists, the
    // helper adds its statements to it. The connection closes on return, before the caller reads
    // the bytes.
    auto db = zpos::test::must(db::Connection::open(path.string(), true));
    if (!sql.empty()) {
        Result<void> done = db.exec(sql);
        // A failed ASSERT returns from this helper only. The test that called it goes on, though
        // it is marked as failed.
        ASSERT_TRUE(done) << done.error().text();
    }
}

// A real shop file whose stored version reads `version`, put back into the
// rollback journal so that the file alone holds everything.
void make_shop_file(const fs::path& path, std::string_view version_sql) {
    {
        // The inner block closes the connection before the check for a leftover log. A connection
        // still open could keep its companion files there.
        auto shop = zpos::test::must(zpos::test::create_shop_file(path, zpos::test::india_shop()));
        // `version_sql` goes in as SQL text, quotes included, so `'01'` is stored as the text 01
        // and not as the number 1.
        Result<void> done =
            shop.db.exec(fmt::format("UPDATE meta SET value={} WHERE key='schema_version'", version_sql));
        ASSERT_TRUE(done) << done.error().text();
        // Leaving write-ahead mode first moves the logged pages into the main file. Without this,
        // comparing the bytes of that one file would miss changes still in the log.
        ASSERT_TRUE(shop.db.exec("PRAGMA journal_mode=DELETE"));
    }
    ASSERT_FALSE(fs::exists(path.string() + "-wal"));
}

// SQLite records write-ahead mode in the database file itself, so a new connection reports `wal`
// for a file that was switched and `delete` for one that was not. This shows whether an open
// changed the mode.
std::string journal_mode(const fs::path& path) {
    auto db = zpos::test::must(db::Connection::open(path.string(), false));
    return zpos::test::text_of(db, "PRAGMA journal_mode");
}

// A refused open must leave no trace: the same bytes, the same journal mode, no companion files,
// no open shop and no recent entry.
TEST_F(ShellTest, OpenRefusesWhatIsNotAShopFileAndLeavesItAsItWas) {
    const std::string kVersion = "ERR this file is not an ZAVRELO POS shop file, or was made by a different version";
    const struct {
        const char* name;
        std::function<void(const fs::path&)> make;
        // The answer depends on how far the open gets. Plain text is no database at all, while
        // SQLite takes an empty file as a database without tables, so there the missing `meta`
        // table is named. A version with a space, a fraction or a minus sign, or one too large for
        // 64 bits, gets the same text as version 2.
        std::string answer;
    } cases[] = {
        {"text.zpos", [](const fs::path& p) { put_file(p, "Item,Qty\nSoap,2\n"); },
         "ERR database error: file is not a database"},
        {"empty.zpos", [](const fs::path& p) { put_file(p, ""); }, "ERR database error: no such table: meta"},
        {"other.db",
         [](const fs::path& p) { make_database(p, "CREATE TABLE notes(t TEXT); INSERT INTO notes VALUES('x');"); },
         "ERR database error: no such table: meta"},
        {"no-version.db",
         [](const fs::path& p) { make_database(p, "CREATE TABLE meta(key TEXT PRIMARY KEY, value TEXT);"); }, kVersion},
        {"numeric.db",
         [](const fs::path& p) {
             make_database(
                 p, "CREATE TABLE meta(key TEXT PRIMARY KEY, value); INSERT INTO meta VALUES('schema_version',1);");
         },
         "ERR database error: column 0 (value) holds an integer where text was expected"},
        {"v2.zpos", [](const fs::path& p) { make_shop_file(p, "'2'"); }, kVersion},
        {"space.zpos", [](const fs::path& p) { make_shop_file(p, "' 1'"); }, kVersion},
        {"fraction.zpos", [](const fs::path& p) { make_shop_file(p, "'1.0'"); }, kVersion},
        {"blank.zpos", [](const fs::path& p) { make_shop_file(p, "''"); }, kVersion},
        {"huge.zpos", [](const fs::path& p) { make_shop_file(p, "'99999999999999999999'"); }, kVersion},
        {"minus.zpos", [](const fs::path& p) { make_shop_file(p, "'-1'"); }, kVersion},
        // Right version, but what the login screen needs does not read.
        {"no-users.zpos",
         [](const fs::path& p) {
             make_shop_file(p, "'1'");
             make_database(p, "DROP TABLE users;");
         },
         "ERR database error: no such table: users"},
        {"no-outlets.zpos",
         [](const fs::path& p) {
             make_shop_file(p, "'1'");
             make_database(p, "PRAGMA foreign_keys=OFF; DROP TABLE outlets;");
         },
         "ERR database error: no such table: outlets"},
    };
    for (const auto& c : cases) {
        fs::path p = file(c.name);
        c.make(p);
        // Read after the file is made and before the open, so that any byte written by the refused
        // call shows up.
        std::string before = read_file(p);
        EXPECT_EQ(call("shop_open", fmt::format(R"({{"path":"<dir>/{}"}})", c.name)), c.answer) << c.name;
        // Compared inside EXPECT_TRUE so that a difference prints the name of the file and not its
        // whole binary content.
        EXPECT_TRUE(read_file(p) == before) << c.name << " was changed";
        EXPECT_FALSE(fs::exists(p.string() + "-wal")) << c.name;
        EXPECT_FALSE(fs::exists(p.string() + "-shm")) << c.name;
    }
    EXPECT_EQ(journal_mode(file("other.db")), "delete");
    EXPECT_EQ(journal_mode(file("v2.zpos")), "delete");
    // This one has the right version and fails later, when the users are read. That it still
    // reports `delete` means the switch to write-ahead mode had not been made by then.
    EXPECT_EQ(journal_mode(file("no-users.zpos")), "delete");
    EXPECT_EQ(pos("whoami", "{}"), "ERR No shop file is open.");
    EXPECT_FALSE(fs::exists(prefs_file()));
}

// The stored text is read as a number: leading zeros and a plus sign still give one, unlike the `'
// 1'` and `'1.0'` refused above.
TEST_F(ShellTest, OpenAcceptsTheVersionWrittenAsAnyDecimalOne) {
    int n = 0;
    for (const char* version : {"'1'", "'01'", "'+1'", "'0001'"}) {
        fs::path p = file(fmt::format("shop{}.zpos", ++n));
        make_shop_file(p, version);
        // Establishes the starting mode, without which the `wal` expected after the open would
        // prove nothing.
        ASSERT_EQ(journal_mode(p), "delete");
        // The call sends the real path and the helper's answer shows `<dir>` in its place, so the
        // expected text has to be masked in the same way.
        EXPECT_EQ(call("shop_open", fmt::format(R"({{"path":"{}"}})", p.string())), mask(shop_info(p.string())))
            << version;
        // The file passed, so it now keeps the write-ahead journal.
        EXPECT_EQ(journal_mode(p), "wal") << version;
    }
}

// A holder of the open shop that fails by an exception breaks the lock for
// the rest of the process; the commands that need no shop keep working.
TEST_F(ShellTest, ABrokenLockRefusesShopCommandsForGood) {
    ASSERT_EQ(create("a.zpos"), shop_info("<dir>/a.zpos"));
    cmd::CommandTable table = cmd::pos_commands();
    // Throws where other failures return an error value. Only an exception leaving the holder of
    // the lock is meant to break it.
    table.add("explode", [](cmd::Call&) -> Result<cmd::Json> { throw std::logic_error("a fault inside"); });
    // Goes to the dispatcher directly, because the router's call takes no table and so could not
    // reach the added command. The exception comes back as an error text, not as a throw.
    auto failed = cmd::pos_dispatch(state.open_shop(), table, "explode", nlohmann::json::object());
    ASSERT_FALSE(failed);
    EXPECT_EQ(failed.error(), "internal error: a fault inside");

    const std::string kPoisoned = "ERR poisoned lock: another task failed inside";
    EXPECT_EQ(pos("whoami", "{}"), kPoisoned);
    // The broken lock wins over everything else: an unknown sub-command with an array for its
    // arguments gets the same text as a proper call.
    EXPECT_EQ(pos("no_such_thing", "[]"), kPoisoned);
    EXPECT_EQ(call("shop_close", "{}"), kPoisoned);
    EXPECT_EQ(call("shop_open", R"({"path":"<dir>/a.zpos"})"), kPoisoned);
    // Creating gets as far as activation; the complete file stays for later.
    EXPECT_EQ(create("b.zpos"), kPoisoned);
    EXPECT_TRUE(fs::exists(file("b.zpos")));
    // So does a demo: it is built whole, and kept.
    EXPECT_EQ(call("shop_demo", R"({"path":"<dir>/demo.zpos"})"), kPoisoned);
    EXPECT_TRUE(fs::exists(file("demo.zpos")));
    // Both new files are listed although neither could be activated, so remembering a shop does
    // not depend on activation. Newest first: the demo was made after `b.zpos`.
    EXPECT_EQ(call("recent_shops", "{}"), R"(["<dir>/demo.zpos","<dir>/b.zpos","<dir>/a.zpos"])");
    // From here on the commands touch the preferences, an export and the clock. None of them takes
    // the broken lock, so they answer as usual.
    EXPECT_EQ(call("set_counter", R"({"outletId":1,"counter":"2"})"), "null");
    EXPECT_EQ(call("write_file", R"({"path":"<dir>/out.csv","text":"a,b\n"})"), "null");
    EXPECT_EQ(call("today_date", "{}"), R"("<today>")");
}

// `a` is read where it lies in the arguments: however deep a value in it
// nests, the router neither copies nor walks it on the way to the
// sub-command.
TEST_F(ShellTest, ADeepArgumentIsNeverCopied) {
    ASSERT_EQ(create("a.zpos"), shop_info("<dir>/a.zpos"));
    nlohmann::json deep = 1;
    // Builds 100,000 objects inside one another from the innermost out. Both moves matter: a copy
    // of the value at each step would repeat all the levels made so far, and copying JSON recurses
    // once per level, which can use up the stack.
    for (int i = 0; i < 100'000; ++i) {
        nlohmann::json outer = nlohmann::json::object();
        outer["k"] = std::move(deep);
        deep = std::move(outer);
    }
    nlohmann::json a = {{"name", "Asha"}, {"pin", "1234"}};
    // Login needs only the name and the PIN; the deep value travels beside them under a key of its
    // own.
    a["note"] = std::move(deep);
    nlohmann::json args = {{"cmd", "login"}};
    args["a"] = std::move(a);
    // Called with the built value and not through the text helper, which would first have to write
    // the nested value out and parse it again.
    auto answer = router.call("pos", args);
    ASSERT_TRUE(answer) << answer.error();
    EXPECT_EQ(*answer,
              R"({"active":true,"id":1,"max_discount_bp":10000,"name":"Asha","outlet_id":null,"role":"owner"})");
}

// An error text may quote bytes of the shop file; what reaches the page is
// always UTF-8, the broken bytes replaced by U+FFFD.
TEST_F(ShellTest, ErrorTextsReachThePageAsUtf8) {
    ASSERT_EQ(create("a.zpos"), shop_info("<dir>/a.zpos"));
    ASSERT_EQ(pos("login", R"({"name":"Asha","pin":"1234"})").substr(0, 1), "{");
    ASSERT_EQ(pos("open_day", R"({"outlet_id":1,"counter":"1","date":"2024-04-01","opening_cash":0})"), "1");
    {
        // A second connection changes the row while the shop is open in the router. The bytes are
        // the letter A and FF, which cannot occur in UTF-8, and the cast stores them as text
        // without checking them.
        auto other = zpos::test::must(db::Connection::open(file("a.zpos").string(), false));
        ASSERT_TRUE(other.exec("UPDATE sessions SET opened_by=CAST(X'41FF' AS TEXT)"));
    }
    // A second opening is refused with a text that quotes the stored name. EF BF BD is U+FFFD in
    // UTF-8, put in place of the single byte FF.
    EXPECT_EQ(pos("open_day", R"({"outlet_id":1,"counter":"1","date":"2024-04-01","opening_cash":0})"),
              "ERR counter 1 is already open since <at> (opened by A\xEF\xBF\xBD)");
    // The same bytes in a successful reply come out repaired as well. The router mends only error
    // texts, so here the replacement has already happened when the reply was written as JSON.
    EXPECT_NE(pos("current_session", R"({"outlet_id":1,"counter":"1"})").find("\"opened_by\":\"A\xEF\xBF\xBD\""),
              std::string::npos);
    EXPECT_EQ(pos("logout", "{}"), "null");
}

// The whole road of a counter day, as the page drives it.
TEST_F(ShellTest, ADayOpenedMovedAndClosed) {
    ASSERT_EQ(create("day.zpos"), shop_info("<dir>/day.zpos"));
    // An open shop is not enough for this sub-command: before the login it is refused, and the
    // opening further down still gets id 1.
    ASSERT_EQ(pos("open_day", R"({"outlet_id":1,"counter":"1","date":"2024-04-01","opening_cash":5000})"),
              "ERR please log in first");
    ASSERT_EQ(pos("login", R"({"name":"Asha","pin":"1234"})"),
              R"({"active":true,"id":1,"max_discount_bp":10000,"name":"Asha","outlet_id":null,"role":"owner"})");
    // The session while it is open: the closing fields are null, and the counter reads 1 although
    // the page sends a blank one, so a blank counter is taken as counter 1.
    const char* kOpen =
        R"({"closed_at":null,"closed_by":null,"counted_cash":null,"counter":"1","date":"2024-04-01",)"
        R"("denominations":"","expected_cash":null,"id":1,"note":"","opened_at":"<at>","opened_by":"Asha",)"
        R"("opening_cash":5000,"outlet_id":1,"status":"open"})";
    // The order matters, since each step builds on the rows left by those before it. Expected cash
    // is 5000 + 500 - 700 = 4800, and a count of 4700 gives a difference of -100. An amount sent
    // as the text "700" is refused as not more than zero, while names, reasons and notes are
    // stored without the spaces around them.
    const struct {
        const char* cmd;
        const char* a;
        std::string answer;
    } steps[] = {
        {"current_session", R"({"outlet_id":1,"counter":"1"})", "null"},
        {"open_day", R"({"outlet_id":1,"counter":" ","date":"2024-04-01","opening_cash":5000})", "1"},
        {"open_day", R"({"outlet_id":1,"counter":"1","date":"2024-04-02","opening_cash":0})",
         "ERR counter 1 is already open since <at> (opened by Asha)"},
        {"open_day", R"({"outlet_id":9,"counter":"2","date":"2024-04-01","opening_cash":0})",
         "ERR not found: outlet 9"},
        {"current_session", R"({"outlet_id":1,"counter":"1"})", kOpen},
        {"cash_move", R"({"outlet_id":1,"counter":"1","kind":"pay_in","amount":500,"reason":" float top-up "})", "1"},
        {"cash_move", R"({"outlet_id":1,"counter":"1","kind":"pay_out","amount":700,"reason":"tea"})", "2"},
        {"cash_move", R"({"outlet_id":1,"counter":"1","kind":"Pay_out","amount":700,"reason":"tea"})",
         "ERR choose pay in or pay out"},
        {"cash_move", R"({"outlet_id":1,"counter":"1","kind":"pay_out","amount":"700","reason":"tea"})",
         "ERR amount must be more than zero"},
        {"cash_move", R"({"outlet_id":1,"counter":"2","kind":"pay_out","amount":700,"reason":"tea"})",
         "ERR open the day at this counter first"},
        {"day_summary", R"({"id":1})",
         R"({"bills":0,"books_note":"","by_mode":[],"cancelled":0,"cash_paid_suppliers":0,"cash_received":0,)"
         R"("cash_refunds":0,"cash_sales":0,"counted_cash":null,"difference":null,"discount":0,"expected_cash":4800,)"
         R"("opening_cash":5000,"pay_in":500,"pay_out":700,"returns":0,"returns_total":0,"sales_total":0,)"
         R"("session_id":1,"tax":0,"taxable":0})"},
        {"day_summary", R"({"id":7})", "ERR not found: day 7"},
        {"close_day", R"({"id":1,"counted":4700,"denominations":" 2000x2, 500x1, 100x2 ","note":" short by 100 "})",
         R"({"bills":0,"books_note":"","by_mode":[],"cancelled":0,"cash_paid_suppliers":0,"cash_received":0,)"
         R"("cash_refunds":0,"cash_sales":0,"counted_cash":4700,"difference":-100,"discount":0,"expected_cash":4800,)"
         R"("opening_cash":5000,"pay_in":500,"pay_out":700,"returns":0,"returns_total":0,"sales_total":0,)"
         R"("session_id":1,"tax":0,"taxable":0})"},
        {"close_day", R"({"id":1,"counted":4700,"denominations":"","note":""})", "ERR this day is already closed"},
        {"current_session", R"({"outlet_id":1,"counter":"1"})", "null"},
        {"sessions", R"({"from":"2024-04-01","to":"2024-04-30"})",
         R"([{"closed_at":"<at>","closed_by":"Asha","counted_cash":4700,"counter":"1","date":"2024-04-01",)"
         R"("denominations":"2000x2, 500x1, 100x2","expected_cash":4800,"id":1,"note":"short by 100",)"
         R"("opened_at":"<at>","opened_by":"Asha","opening_cash":5000,"outlet_id":1,"status":"closed"}])"},
        {"sessions", R"({"from":"2024-05-01","to":"2024-04-01"})", "[]"},
    };
    // The summary asked for before closing has null for the counted cash and the difference;
    // closing fills in both and leaves the other figures as they were.
    for (const auto& s : steps) EXPECT_EQ(pos(s.cmd, s.a), s.answer) << s.cmd << " " << s.a;

    // What the file holds: the day closed once, both moves on its date, and
    // one audit row per opening, move and closing.
    ASSERT_EQ(call("shop_close", "{}"), "null");
    // Reads the file through a connection of its own after the shop is closed, so the checks see
    // what was stored and not what the session remembers.
    auto db = zpos::test::must(db::Connection::open(file("day.zpos").string(), false));
    // Two rows only: the refused moves, with a wrong kind, a text amount or a counter not opened,
    // left nothing behind.
    EXPECT_EQ(zpos::test::text_of(db,
                                  "SELECT group_concat(kind||' '||amount||' '||reason||' '||date||' '||user,'; ') "
                                  "FROM cash_moves"),
              "pay_in 500 float top-up 2024-04-01 Asha; pay_out 700 tea 2024-04-01 Asha");
    // `ifnull` is needed for the shop's own row, which has no entity id: joining NULL to text
    // gives NULL, and `group_concat` would drop the row. The login has an empty detail, hence the
    // space before its semicolon. Refused steps, such as the second closing, add no row.
    EXPECT_EQ(zpos::test::text_of(db,
                                  "SELECT group_concat(action||' '||entity||' '||ifnull(entity_id,'-')||' '||detail,"
                                  "'; ') FROM audit_log"),
              "create shop - Corner Store; login user 1 ; open day 1 counter 1, opening cash 5000; "
              "create pay_in 1 500 float top-up; create pay_out 2 700 tea; close day 1 expected 4800 counted 4700");
}

}  // namespace
}  // namespace zpos::shell::test
