/*
 * Drives the dispatcher with JSON text and compares the exact reply or error text, together with
 * database rows where a call should or should not have changed something. Most tests run on the
 * `DispatchTest` fixture, whose shop starts with one outlet, one owner and nobody logged in. Tests
 * that save through sub-commands therefore log in as that owner first, and new users and outlets
 * get ids from 2 upwards. Where a special handler is needed, it is added to a copy of the
 * program's table and passed to the call.
 */
#include "dispatch.h"

#include <stdlib.h>

#include <ctime>
#include <limits>
#include <new>
#include <regex>
#include <stdexcept>

#include <gtest/gtest.h>

#include "base/dates.h"
#include "base/json_in.h"
#include "dispatch_fixture.h"
#include "shop/settings.h"
#include "shop/test_fixture.h"
#include "shop/users.h"

namespace zpos::cmd {
namespace {

using test::must;

class Dispatch : public DispatchTest {
protected:
    // A table with the program's sub-commands and one that echoes how the
    // readers read `v`.
    CommandTable echo_table() {
        // `pos_commands` returns a reference to the shared constant table. Copying it keeps `echo`
        // out of the table the other tests see, and lets the call run through the same lookup as a
        // real sub-command.
        CommandTable t = pos_commands();
        t.add("echo", [](Call& c) -> Result<Json> {
            // The order of these assignments does not matter: reply objects keep their keys
            // sorted, so `at_least_1` comes first in the expected texts and `unless_false` last.
            Json out = Json::object();
            out["integer"] = c.integer("v");
            out["at_least_1"] = c.integer_at_least("v", 1);
            out["text"] = c.text("v");
            out["unless_false"] = c.flag_unless_false("v");
            out["only_true"] = c.flag_only_true("v");
            auto opt = c.optional_integer("v");
            // Three outcomes share this field: the number, null when there is none, or the error
            // text. A strict failure thus stays visible beside the lenient readings and does not
            // end the call.
            out["optional"] = opt ? (*opt ? Json(**opt) : Json(nullptr)) : Json(opt.error().text());
            return out;
        });
        return t;
    }
};

TEST(DispatchNoShop, EveryNameAnswersThatNoShopIsOpen) {
    ShopLock lock;
    // A real name, an unknown one and an empty one get the same answer, because the check for an
    // open shop comes before the name is looked up.
    for (const char* cmd : {"whoami", "users", "no_such_thing", ""}) {
        auto answer = pos_dispatch(lock, cmd, Json::object());
        ASSERT_FALSE(answer) << cmd;
        EXPECT_EQ(answer.error(), "No shop file is open.") << cmd;
    }
}

TEST_F(Dispatch, NamesMatchExactly) {
    // Lookup does not fold case, trim or accept a prefix, and the name is quoted back unchanged,
    // which leaves a trailing space in the message for the empty name. `logout` is the
    // counter-example: an exact name is found, and it answers null even with nobody logged in.
    const struct {
        const char* cmd;
        const char* answer;
    } cases[] = {
        {"Whoami", "ERR unknown command Whoami"},
        {"whoami ", "ERR unknown command whoami "},
        {"who", "ERR unknown command who"},
        {"", "ERR unknown command "},
        {"logout", "null"},
    };
    for (const auto& c : cases) EXPECT_EQ(pos(c.cmd, "{}"), c.answer) << c.cmd;
}

TEST_F(Dispatch, LenientAndStrictReadersOfOneValue) {
    auto table = echo_table();
    // Each row sends one argument text through all the readers. For -7 `integer` gives -7,
    // `at_least_1` raises it to 1 and the strict reader gives -7. For 5.0 the lenient reader gives
    // 0, raised to 1, while the strict one reports a type error. The error wording differs on
    // purpose of the case: a number outside the range is an "invalid value", a value of another
    // kind an "invalid type". When a key is repeated, the last value counts, so 1 followed by 2
    // reads as 2.
    const struct {
        const char* a;
        const char* answer;
    } cases[] = {
        {R"({})", R"({"at_least_1":1,"integer":0,"only_true":false,"optional":null,"text":"","unless_false":true})"},
        {R"({"v":null})",
         R"({"at_least_1":1,"integer":0,"only_true":false,"optional":null,"text":"","unless_false":true})"},
        {R"({"v":-7})",
         R"({"at_least_1":1,"integer":-7,"only_true":false,"optional":-7,"text":"","unless_false":true})"},
        {R"({"v":5.0})",
         R"({"at_least_1":1,"integer":0,"only_true":false,"optional":"argument 'v': invalid type: floating point `5.0`, expected i64","text":"","unless_false":true})"},
        {R"({"v":"5"})",
         R"({"at_least_1":1,"integer":0,"only_true":false,"optional":"argument 'v': invalid type: string \"5\", expected i64","text":"5","unless_false":true})"},
        {R"({"v":9223372036854775808})",
         R"({"at_least_1":1,"integer":0,"only_true":false,"optional":"argument 'v': invalid value: integer `9223372036854775808`, expected i64","text":"","unless_false":true})"},
        {R"({"v":9223372036854775807})",
         R"({"at_least_1":9223372036854775807,"integer":9223372036854775807,"only_true":false,"optional":9223372036854775807,"text":"","unless_false":true})"},
        {R"({"v":-9223372036854775808})",
         R"({"at_least_1":1,"integer":-9223372036854775808,"only_true":false,"optional":-9223372036854775808,"text":"","unless_false":true})"},
        // Too large for 64 bits, written as an integer: out of range for the
        // strict reader, not an integer at all for the lenient one.
        {R"({"v":100000000000000000000000})",
         R"({"at_least_1":1,"integer":0,"only_true":false,"optional":"argument 'v': invalid value: integer `100000000000000000000000`, expected i64","text":"","unless_false":true})"},
        {R"({"v":-9223372036854775809})",
         R"({"at_least_1":1,"integer":0,"only_true":false,"optional":"argument 'v': invalid value: integer `-9223372036854775809`, expected i64","text":"","unless_false":true})"},
        {R"({"v":18446744073709551616})",
         R"({"at_least_1":1,"integer":0,"only_true":false,"optional":"argument 'v': invalid value: integer `18446744073709551616`, expected i64","text":"","unless_false":true})"},
        {R"({"v":1e3})",
         R"({"at_least_1":1,"integer":0,"only_true":false,"optional":"argument 'v': invalid type: floating point `1000.0`, expected i64","text":"","unless_false":true})"},
        {R"({"v":true})",
         R"({"at_least_1":1,"integer":0,"only_true":true,"optional":"argument 'v': invalid type: boolean `true`, expected i64","text":"","unless_false":true})"},
        {R"({"v":false})",
         R"({"at_least_1":1,"integer":0,"only_true":false,"optional":"argument 'v': invalid type: boolean `false`, expected i64","text":"","unless_false":false})"},
        {R"({"v":" x "})",
         R"({"at_least_1":1,"integer":0,"only_true":false,"optional":"argument 'v': invalid type: string \" x \", expected i64","text":" x ","unless_false":true})"},
        {R"({"v":[1]})",
         R"({"at_least_1":1,"integer":0,"only_true":false,"optional":"argument 'v': invalid type: sequence, expected i64","text":"","unless_false":true})"},
        {R"({"v":1,"v":2})",
         R"({"at_least_1":2,"integer":2,"only_true":false,"optional":2,"text":"","unless_false":true})"},
        // An `a` that is not an object has no keys at all.
        {R"([5])", R"({"at_least_1":1,"integer":0,"only_true":false,"optional":null,"text":"","unless_false":true})"},
        {R"(5)", R"({"at_least_1":1,"integer":0,"only_true":false,"optional":null,"text":"","unless_false":true})"},
    };
    for (const auto& c : cases) EXPECT_EQ(pos("echo", c.a, table), c.answer) << c.a;
}

// The names built so far; every other name is unknown until its area adds
// its sub-commands to the table. Building the table here is also where a name
// that two areas add stops the program first.
TEST(PosCommands, TheTableHoldsTheBuiltSubCommands) {
    // One name a line, in byte order.
    const std::vector<std::string> built = {
        "adjust_stock",
        "audit_log",
        "backup",
        "batches",
        "bill",
        "bill_by_number",
        "bills",
        "books_post",
        "books_status",
        "cancel_bill",
        "cash_move",
        "categories",
        "close_day",
        "cmp08_summary",
        "create_return",
        "current_session",
        "customer",
        "customer_statement",
        "day_summary",
        "discard_held",
        "dues_report",
        "einvoice_json",
        "expiry_report",
        "export_tally",
        "finalise_bill",
        "find_customers",
        "grouped",
        "gst_rate_summary",
        "gstr1_json",
        "held_bills",
        "hold_bill",
        "hsn_summary",
        "item",
        "list_prices",
        "login",
        "logout",
        "open_day",
        "outlets",
        "pay_supplier",
        "price_lists",
        "purchase",
        "purchases",
        "quote",
        "recall_bill",
        "receipt_text",
        "receive_from_customer",
        "reminder_text",
        "sales_summary",
        "save_customer",
        "save_item",
        "save_outlet",
        "save_price_list",
        "save_purchase",
        "save_settings",
        "save_supplier",
        "save_user",
        "scan",
        "search_items",
        "sessions",
        "set_list_price",
        "settings",
        "stock_report",
        "store_credit_left",
        "supplier_statement",
        "suppliers",
        "transfer_stock",
        "upi_qr",
        "users",
        "whoami",
    };
    // Compares order as well as content, so a new sub-command has to be entered above at its
    // sorted place. The underscore sorts before small letters in byte order, which is why
    // `bill_by_number` stands before `bills`.
    EXPECT_EQ(pos_commands().names(), built);
}

// An area that adds a name another area has would silently take its place.
TEST(PosCommandsDeathTest, ANameAddedTwiceStopsTheProgramNamingIt) {
    // In this style the child process runs the test binary again from the start and does not just
    // carry on from a fork, which is the more dependable way when threads may exist.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    CommandTable table = pos_commands();
    // The abort happens in the child process, so the test program itself goes on. The pattern is
    // matched against what the child wrote to stderr; the handler given here never runs, since
    // adding it is what fails.
    EXPECT_DEATH(table.add("whoami", [](Call&) -> Result<Json> { return Json(nullptr); }),
                 "sub-command 'whoami' is added twice");
}

TEST_F(Dispatch, RecordArgumentsFailBeforeAnythingChanges) {
    ASSERT_EQ(pos("login", R"({"name":"Asha","pin":"1234"})").substr(0, 1), "{");
    std::string settings_before = text_of("SELECT value FROM meta WHERE key='settings'");
    // Read after the login, because a login writes an audit row of its own. Any difference at the
    // end would then come from the cases below.
    std::int64_t audit_before = int_of("SELECT COUNT(*) FROM audit_log");
    // A missing key and arguments that are a list both reach the record reader as null. One error
    // is reported per call: with `round_to` and `country` both wrong, the answer names `country`
    // although `round_to` is written first, and an outlet lacking both `code` and `active` is
    // refused for `code`. In array form an outlet needs exactly 10 elements, so both 9 and 11 are
    // refused, each with its own wording.
    const struct {
        const char* cmd;
        const char* a;
        const char* answer;
    } cases[] = {
        {"save_settings", R"({})", "ERR argument 'settings': invalid type: null, expected struct Settings"},
        {"save_settings", R"([{"country":"AE"}])",
         "ERR argument 'settings': invalid type: null, expected struct Settings"},
        {"save_settings", R"({"settings":null})",
         "ERR argument 'settings': invalid type: null, expected struct Settings"},
        {"save_settings", R"({"settings":{"round_to":1.5}})",
         "ERR argument 'settings': invalid type: floating point `1.5`, expected i64"},
        {"save_settings", R"({"settings":{"round_to":"x","country":5}})",
         "ERR argument 'settings': invalid type: integer `5`, expected a string"},
        {"save_settings", R"({"settings":{"scale_code_digits":-1}})",
         "ERR argument 'settings': invalid value: integer `-1`, expected u64"},
        {"save_settings", R"({"settings":{"scale_code_digits":18446744073709551616}})",
         "ERR argument 'settings': invalid value: integer `18446744073709551616`, expected u64"},
        {"save_settings", R"({"settings":{"scale_code_digits":-9223372036854775809}})",
         "ERR argument 'settings': invalid value: integer `-9223372036854775809`, expected u64"},
        {"save_settings", R"({"settings":{"country":100000000000000000000000}})",
         "ERR argument 'settings': invalid type: integer `100000000000000000000000`, expected a string"},
        {"save_outlet", R"({"outlet":{"id":100000000000000000000000}})",
         "ERR argument 'outlet': invalid value: integer `100000000000000000000000`, expected i64"},
        {"save_outlet",
         R"({"outlet":{"id":0,"code":"B","name":"B","address":"","phone":"","state_code":"","bill_prefix":"S2/","return_prefix":"R2/","active":true}})",
         "ERR argument 'outlet': missing field `gstin`"},
        {"save_outlet",
         R"({"outlet":{"id":0,"name":"B","address":"","phone":"","gstin":"","state_code":"","bill_prefix":"S2/","return_prefix":"R2/"}})",
         "ERR argument 'outlet': missing field `code`"},
        {"save_outlet", R"({"outlet":[0,"B","B","","","","","S2/","R2/"]})",
         "ERR argument 'outlet': invalid length 9, expected struct Outlet with 10 elements"},
        {"save_outlet", R"({"outlet":[0,"B","B","","","","","S2/","R2/",true,1]})",
         "ERR argument 'outlet': invalid length 11, expected fewer elements in array"},
        // The role is read first, then the optional outlet.
        {"save_user", R"({"role":"Owner","outlet_id":"x","name":"Ravi","pin":"1111"})",
         "ERR 'Owner' is not a role (owner, manager, cashier)"},
        {"save_user", R"({"role":"cashier","outlet_id":"x","name":"Ravi","pin":"1111"})",
         "ERR argument 'outlet_id': invalid type: string \"x\", expected i64"},
        {"save_user", R"({"role":"cashier","outlet_id":1.0,"name":"","pin":"1"})",
         "ERR argument 'outlet_id': invalid type: floating point `1.0`, expected i64"},
        {"save_user", R"({"role":"cashier","outlet_id":-9223372036854775809,"name":"","pin":"1"})",
         "ERR argument 'outlet_id': invalid value: integer `-9223372036854775809`, expected i64"},
    };
    for (const auto& c : cases) EXPECT_EQ(pos(c.cmd, c.a), c.answer) << c.cmd << " " << c.a;
    // 29 good values in field order and one more.
    rec::OrderedJson values = rec::OrderedJson::array();
    // The ordered form matters because an array is matched to the fields by position. Sorted keys
    // would put values under the wrong fields, and the call could then fail on a type before it
    // reached the surplus element.
    const rec::OrderedJson defaults = rec::to_ordered(default_settings());
    for (const auto& value : defaults) values.push_back(value);
    values.push_back("extra");
    // A braced pair whose first element is a string becomes an object member, so the text sent is
    // an object with the single key `settings` holding the 30 values.
    EXPECT_EQ(pos("save_settings", rec::OrderedJson{{"settings", values}}.dump()),
              "ERR argument 'settings': invalid length 30, expected fewer elements in array");
    EXPECT_EQ(text_of("SELECT value FROM meta WHERE key='settings'"), settings_before);
    EXPECT_EQ(int_of("SELECT COUNT(*) FROM audit_log"), audit_before);
    // The fixture's own outlet and owner are the only rows, so a count of 1 in both tables shows
    // that no refused save left anything behind.
    EXPECT_EQ(int_of("SELECT COUNT(*) FROM outlets"), 1);
    EXPECT_EQ(int_of("SELECT COUNT(*) FROM users"), 1);
}

TEST_F(Dispatch, SettingsReadDefaultedFromObjectOrArray) {
    ASSERT_EQ(pos("login", R"({"name":"Asha","pin":"1234"})").substr(0, 1), "{");
    // The unknown key is skipped together with its nested value. Each field not named takes its
    // default, so the stored text equals the default settings with only the country changed.
    EXPECT_EQ(pos("save_settings", R"({"settings":{"country":"AE","no_such_key":[1,{"x":null}]}})"), "null");
    EXPECT_EQ(text_of("SELECT value FROM meta WHERE key='settings'"), rec::to_stored_text([] {
                  Settings s = default_settings();
                  s.country = "AE";
                  return s;
              }()));
    // Settings accept an array shorter than the record, unlike an outlet. The eight values fill
    // the first eight fields and the rest take their defaults, not what the previous save stored.
    // The last three values given already equal the defaults, which is why only five fields are
    // set on `expected`.
    EXPECT_EQ(pos("save_settings", R"({"settings":["Shop","Legal","Addr","Ph","e@x","","","IN"]})"), "null");
    Settings expected = default_settings();
    expected.shop_name = "Shop";
    expected.legal_name = "Legal";
    expected.address = "Addr";
    expected.phone = "Ph";
    expected.email = "e@x";
    EXPECT_EQ(text_of("SELECT value FROM meta WHERE key='settings'"), rec::to_stored_text(expected));
}

// A handler that fails by an exception breaks the lock for good; the call
// itself is answered, and the process goes on.
TEST_F(Dispatch, AFailureInsideBreaksTheLock) {
    // The three throws end in three different texts. An ordinary exception has its message
    // appended, `std::bad_alloc` gets a text of its own although it is a standard exception too,
    // and a thrown number carries no message, so only the general text remains.
    const struct {
        const char* name;
        Handler handler;
        const char* answer;
    } cases[] = {
        {"boom", [](Call&) -> Result<Json> { throw std::runtime_error("boom"); }, "ERR internal error: boom"},
        {"starve", [](Call&) -> Result<Json> { throw std::bad_alloc(); }, "ERR out of memory"},
        {"odd", [](Call&) -> Result<Json> { throw 42; }, "ERR internal error"},
    };
    for (const auto& c : cases) {
        // Each case needs its own lock, since a poisoned one cannot serve the next case. The
        // fixture's `lock` is left out of it, and the last check of the test confirms that it
        // stayed sound.
        ShopLock fresh;
        EXPECT_TRUE(fresh.replace(
            OpenShop{must(test::create_shop_file(dir.file(std::string(c.name) + ".zpos"), test::india_shop())), "p"}));
        CommandTable table = pos_commands();
        table.add(c.name, c.handler);
        auto failed = pos_dispatch(fresh, table, c.name, Json::object());
        ASSERT_FALSE(failed);
        // The table is called through `pos_dispatch` directly and not through `pos`, so the prefix
        // that `pos` would put before an error is added by hand.
        EXPECT_EQ("ERR " + failed.error(), c.answer);
        EXPECT_TRUE(fresh.poisoned());
        // The lock refuses before the table is consulted: a good name, the failing one and an
        // unknown one all get the poison text, and "nothing" is not reported as an unknown
        // command.
        for (const char* next : {"whoami", c.name, "nothing"}) {
            auto answer = pos_dispatch(fresh, table, next, Json::object());
            ASSERT_FALSE(answer);
            EXPECT_EQ(answer.error(), "poisoned lock: another task failed inside");
        }
        // Neither clearing the lock nor putting a newly made shop into it lifts the poisoning;
        // both are refused with the same text as a call.
        EXPECT_EQ(fresh.clear().error(), "poisoned lock: another task failed inside");
        EXPECT_EQ(
            fresh
                .replace(OpenShop{
                    must(test::create_shop_file(dir.file(std::string(c.name) + "2.zpos"), test::india_shop())), "q"})
                .error(),
            "poisoned lock: another task failed inside");
    }
    EXPECT_FALSE(lock.poisoned());
}

// Bytes in the shop file that are not UTF-8 are answered with U+FFFD in
// their place; writing the answer never throws, so the lock stays sound.
TEST_F(Dispatch, TextThatIsNotUtf8IsReplacedNotFatal) {
    // The name becomes four bytes: A, FF, s and C3. FF never occurs in UTF-8, and C3 opens a
    // two-byte sequence that is cut off by the end of the text. Each of the two is replaced by one
    // U+FFFD, and the letters stay where they were.
    exec("UPDATE users SET name=CAST(X'41FF73C3' AS TEXT)");
    // The expected text is pieced together because a raw string literal does not interpret `\x`
    // escapes; the bytes of U+FFFD have to stand in ordinary literals between the raw ones.
    EXPECT_EQ(pos("users", "{}"), R"([{"active":true,"id":1,"max_discount_bp":10000,"name":"A)"
                                  "\xEF\xBF\xBD"
                                  "s"
                                  "\xEF\xBF\xBD"
                                  R"(","outlet_id":null,"role":"owner"}])");
    EXPECT_FALSE(lock.poisoned());
    EXPECT_EQ(pos("logout", "{}"), "null");
}

TEST_F(Dispatch, LoginTrimsUnicodeSpaceAndAWrongPinKeepsThePreviousUser) {
    // The owner is stored as Asha, so this login in small letters also shows that the case of a
    // name does not matter.
    ASSERT_EQ(pos("login", R"({"name":"asha","pin":"1234"})").substr(0, 1), "{");
    ASSERT_EQ(pos("save_user", R"({"role":"cashier","id":0,"name":"Ravi","pin":"4321","max_discount_bp":500})"), "2");
    ASSERT_EQ(pos("save_user", R"({"role":"manager","id":0,"name":"Old","pin":"5555","active":false})"), "3");
    // Counted after the setup, whose login has already written to the audit log, so that only the
    // logins below are measured.
    std::int64_t audits = int_of("SELECT COUNT(*) FROM audit_log");

    // The first name has a no-break space before it and an ideographic space and a tab after it,
    // and all are trimmed. The PIN is not: "1234 " fails. A wrong PIN, an unknown name, an
    // inactive user with the right PIN, a missing PIN and arguments that are no object all get one
    // and the same text, so the answer does not tell which part was wrong.
    const struct {
        const char* a;
        const char* answer;
    } cases[] = {
        {"{\"name\":\"\xC2\xA0Ravi\xE3\x80\x80\\t\",\"pin\":\"4321\"}",
         R"({"active":true,"id":2,"max_discount_bp":500,"name":"Ravi","outlet_id":null,"role":"cashier"})"},
        {R"({"name":"Asha","pin":"1234 "})", "ERR wrong name or PIN"},
        {R"({"name":"Asha","pin":"9999"})", "ERR wrong name or PIN"},
        {R"({"name":"Nobody","pin":"1234"})", "ERR wrong name or PIN"},
        {R"({"name":"Old","pin":"5555"})", "ERR wrong name or PIN"},
        {R"({"name":"Asha"})", "ERR wrong name or PIN"},
        {R"([])", "ERR wrong name or PIN"},
    };
    for (const auto& c : cases) EXPECT_EQ(pos("login", c.a), c.answer) << c.a;
    // Only the good login wrote a row, for the user who logged in.
    EXPECT_EQ(int_of("SELECT COUNT(*) FROM audit_log"), audits + 1);
    // The text ends in a slash because the detail is empty. It also shows that none of the joined
    // columns is NULL, since `||` with a NULL operand gives NULL in SQLite.
    EXPECT_EQ(text_of("SELECT user||'/'||action||'/'||entity||'/'||entity_id||'/'||detail FROM audit_log "
                      "ORDER BY id DESC LIMIT 1"),
              "Ravi/login/user/2/");
    // Six refused logins followed the good one, and Ravi is still the user; a failed login does
    // not log anybody out.
    EXPECT_EQ(on_shop([](Shop& s) { return s.user ? s.user->name : "nobody"; }), "Ravi");
}

TEST_F(Dispatch, ALoginWhoseAuditRowFailsIsUndone) {
    ASSERT_EQ(pos("login", R"({"name":"Asha","pin":"1234"})").substr(0, 1), "{");
    ASSERT_EQ(pos("save_user", R"({"role":"cashier","id":0,"name":"Ravi","pin":"4321"})"), "2");
    // The trigger makes each later insert into the audit log fail, so a login with the right name
    // and PIN breaks at its last step, the writing of its row.
    exec("CREATE TRIGGER no_more_rows BEFORE INSERT ON audit_log BEGIN SELECT RAISE(ABORT,'audit log is full'); END");
    EXPECT_EQ(pos("login", R"({"name":"Ravi","pin":"4321"})"), "ERR database error: audit log is full");
    // The user in memory has to go back along with the failed row. If only the database were
    // undone, Ravi would be logged in here without a trace in the log.
    EXPECT_EQ(on_shop([](Shop& s) { return s.user ? s.user->name : "nobody"; }), "Asha");
    // Logout still answers null with the trigger in place. The second attempt therefore starts
    // with nobody logged in, and the failed login has to bring back that state and not an earlier
    // user.
    EXPECT_EQ(pos("logout", "{}"), "null");
    EXPECT_EQ(pos("login", R"({"name":"Ravi","pin":"4321"})"), "ERR database error: audit log is full");
    EXPECT_EQ(on_shop([](Shop& s) { return s.user ? s.user->name : "nobody"; }), "nobody");
}

TEST_F(Dispatch, WhoamiForEachRole) {
    ASSERT_EQ(pos("login", R"({"name":"Asha","pin":"1234"})").substr(0, 1), "{");
    ASSERT_EQ(pos("save_user", R"({"role":"manager","id":0,"name":"Mina","pin":"2222"})"), "2");
    ASSERT_EQ(pos("save_user", R"({"role":"cashier","id":0,"name":"Ravi","pin":"3333","outlet_id":1})"), "3");
    std::string today = today_string();
    auto whoami = [&] {
        std::string text = pos("whoami", "{}");
        // The date changes from day to day, so it is swapped for a fixed mark. If it is not found,
        // the text stays as it is and the comparison below shows what came instead.
        if (auto at = text.find(today); at != std::string::npos) text.replace(at, today.size(), "<today>");
        return text;
    };
    // This part stands between `can` and `user` in each answer because the keys are sorted. It is
    // passed to `fmt::format` as an argument; in the format texts themselves a doubled brace
    // stands for a single one.
    const char* kPath = R"("path":"/shops/corner.zpos","today":"<today>")";
    EXPECT_EQ(whoami(), fmt::format(R"({{"can":{{"cancel":true,"items":true,"price":true,"purchase":true,)"
                                    R"("reports":true,"return":true,"settings":true,"stock":true,"users":true}},{},)"
                                    R"("user":{{"active":true,"id":1,"max_discount_bp":10000,"name":"Asha",)"
                                    R"("outlet_id":null,"role":"owner"}}}})",
                                    kPath));
    ASSERT_EQ(pos("login", R"({"name":"mina","pin":"2222"})").substr(0, 1), "{");
    // The manager differs from the owner in two rights, `settings` and `users`. The login name was
    // given as "mina", while the answer shows the stored spelling.
    EXPECT_EQ(whoami(), fmt::format(R"({{"can":{{"cancel":true,"items":true,"price":true,"purchase":true,)"
                                    R"("reports":true,"return":true,"settings":false,"stock":true,"users":false}},{},)"
                                    R"("user":{{"active":true,"id":2,"max_discount_bp":0,"name":"Mina",)"
                                    R"("outlet_id":null,"role":"manager"}}}})",
                                    kPath));
    // Appended after formatting, so its braces are written singly. Both cashier comparisons share
    // it, because only the rights change between them.
    const std::string cashier_user =
        R"("user":{"active":true,"id":3,"max_discount_bp":0,"name":"Ravi","outlet_id":1,"role":"cashier"}})";
    ASSERT_EQ(pos("login", R"({"name":"Ravi","pin":"3333"})").substr(0, 1), "{");
    EXPECT_EQ(whoami(),
              fmt::format(R"({{"can":{{"cancel":false,"items":false,"price":false,"purchase":false,)"
                          R"("reports":false,"return":false,"settings":false,"stock":false,"users":false}},{},)",
                          kPath) +
                  cashier_user);
    // A cashier's returns follow the setting at the moment of the call.
    exec(
        "UPDATE meta SET value=replace(value,'\"cashier_can_return\":false','\"cashier_can_return\":true') "
        "WHERE key='settings'");
    // Ravi has not logged in again since the stored settings were edited, so a copy taken at login
    // would still give false here. The other rights stay as they were.
    EXPECT_EQ(whoami(),
              fmt::format(R"({{"can":{{"cancel":false,"items":false,"price":false,"purchase":false,)"
                          R"("reports":false,"return":true,"settings":false,"stock":false,"users":false}},{},)",
                          kPath) +
                  cashier_user);
    EXPECT_EQ(pos("logout", "{}"), "null");
    // The second logout finds nobody logged in and still answers null. Afterwards `return` is
    // false again although the setting still allows cashiers to take returns: without a user there
    // are no rights at all.
    EXPECT_EQ(pos("logout", "{}"), "null");
    EXPECT_EQ(whoami(),
              fmt::format(R"({{"can":{{"cancel":false,"items":false,"price":false,"purchase":false,)"
                          R"("reports":false,"return":false,"settings":false,"stock":false,"users":false}},{},)"
                          R"("user":null}})",
                          kPath));
}

TEST_F(Dispatch, SaveUserFlagsAndOutlet) {
    ASSERT_EQ(pos("login", R"({"name":"Asha","pin":"1234"})").substr(0, 1), "{");
    // Only JSON false makes a user inactive. Null here and "no" in the next call both store 1, and
    // the third call, with a real false, stores 0.
    EXPECT_EQ(pos("save_user", R"({"role":"cashier","id":0,"name":"A1","pin":"1111","active":null})"), "2");
    EXPECT_EQ(pos("save_user", R"({"role":"cashier","id":0,"name":"A2","pin":"1111","active":"no"})"), "3");
    EXPECT_EQ(pos("save_user", R"({"role":"cashier","id":0,"name":"A3","pin":"1111","active":false})"), "4");
    // The limit of 20000 is not refused but stored as 10000, as the last entry of the expected
    // list shows. Users saved without a limit get 0.
    EXPECT_EQ(pos("save_user",
                  R"({"role":"cashier","id":0,"name":"A4","pin":"1111","outlet_id":null,"max_discount_bp":20000})"),
              "5");
    EXPECT_EQ(pos("save_user", R"({"role":"","id":0,"name":"A5","pin":"1111"})"),
              "ERR '' is not a role (owner, manager, cashier)");
    // `ifnull` is needed because a NULL outlet would make the whole joined text NULL, and
    // `group_concat` leaves NULLs out, so the user would vanish from the list. The condition on
    // the id skips the owner. A5 is absent because the role was refused.
    EXPECT_EQ(text_of("SELECT group_concat(name||':'||active||':'||ifnull(outlet_id,'-')||':'||max_discount_bp,' ') "
                      "FROM users WHERE id>1"),
              "A1:1:-:0 A2:1:-:0 A3:0:-:0 A4:1:-:10000");
}

TEST_F(Dispatch, AdministrationAnswers) {
    ASSERT_EQ(pos("login", R"({"name":"Asha","pin":"1234"})").substr(0, 1), "{");
    EXPECT_EQ(
        pos("outlets", "{}"),
        R"([{"active":true,"address":"1 Market Road, Pune","bill_prefix":"S1/","code":"M","gstin":"27AAPFU0939F1ZV",)"
        R"("id":1,"name":"Main shop","phone":"98200 00000","return_prefix":"R1/","state_code":"27"}])");
    // An outlet may be given as an array of its ten fields in order; id 0 asks for a new row, and
    // the answer is the new id.
    EXPECT_EQ(pos("save_outlet", R"({"outlet":[0,"B","Branch","","","","","S2/","R2/",true]})"), "2");
    // The code is given as "b" while the outlet just saved has "B", so codes that differ only in
    // case count as the same.
    EXPECT_EQ(pos("save_outlet", R"({"outlet":{"id":0,"code":"b","name":"Again","address":"","phone":"","gstin":"",)"
                                 R"("state_code":"","bill_prefix":"S3/","return_prefix":"R3/","active":true}})"),
              "ERR an outlet with that code already exists");

    auto settings = Json::parse(pos("settings", "{}"));
    std::vector<std::string> keys;
    for (auto it = settings.begin(); it != settings.end(); ++it) keys.push_back(it.key());
    EXPECT_EQ(keys, (std::vector<std::string>{"outlets", "profile", "profiles", "settings", "states"}));
    EXPECT_EQ(settings["profiles"].size(), 17u);
    EXPECT_EQ(settings["states"].size(), 37u);
    EXPECT_EQ(settings["states"].back().dump(), R"(["97","Other Territory"])");
    EXPECT_EQ(settings["profile"]["country"], "IN");
    EXPECT_EQ(settings["outlets"].size(), 2u);
    EXPECT_EQ(settings["settings"]["shop_name"], "Corner Store");

    // The times depend on when the test runs, so each is replaced by a fixed mark before the
    // comparison.
    std::regex stamp(R"(\d{4}-\d{2}-\d{2} \d{2}:\d{2}:\d{2})");
    // The newest row comes first. The refused second outlet left no row, and the making of the
    // shop is logged under "system" because nobody was logged in then.
    EXPECT_EQ(std::regex_replace(pos("audit_log", "{}"), stamp, "<at>"),
              R"([{"action":"create","at":"<at>","detail":"Branch","entity":"outlet","entity_id":2,"user":"Asha"},)"
              R"({"action":"login","at":"<at>","detail":"","entity":"user","entity_id":1,"user":"Asha"},)"
              R"({"action":"create","at":"<at>","detail":"Corner Store","entity":"shop","entity_id":null,)"
              R"("user":"system"}])");

    std::string copy = dir.file("copy.zpos").string();
    EXPECT_EQ(pos("backup", R"({"dest":")" + copy + R"(\u0000.txt"})"),
              "ERR file name contained an unexpected NUL byte");
    EXPECT_FALSE(std::filesystem::exists(copy));
    EXPECT_EQ(pos("backup", Json{{"dest", copy}}.dump()), "null");
    // The same call again must not overwrite the first copy; it is refused because the file is
    // already there.
    EXPECT_EQ(pos("backup", Json{{"dest", copy}}.dump()), "ERR the backup file already exists");
    auto copied = must(db::Connection::open(copy, false));
    // Two outlets, the fixture's own and the branch saved above, show that the copy opens as a
    // database and holds the latest changes.
    EXPECT_EQ(test::int_of(copied, "SELECT COUNT(*) FROM outlets"), 2);
}

}  // namespace
}  // namespace zpos::cmd
