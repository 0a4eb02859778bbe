/*
 * Exercises the page protocol as plain functions, with JSON text in and typed requests or exact
 * texts out, so no window or server is started. The tests cover the stages of a call: routing a
 * name, forming the reply, reading good arguments, refusing bad ones, and the check that combines
 * routing with reading. Refusals are compared in full, since the page gets those words. The tables
 * of cases print their input on failure, and no state passes from one test to another.
 */
#include "page_protocol.h"

#include <gtest/gtest.h>

#include "base/json_in.h"

namespace zpos::shell {
namespace {

using nlohmann::json;

// The near misses show that a capital letter, a trailing space or an unknown name after a known
// "plugin:" prefix falls through to the router and is not refused here.
TEST(PageProtocol, WindowCallsStayOnTheWindowAndTheRestGoToTheRouter) {
    const struct {
        const char* cmd;
        Route route;
    } cases[] = {
        {"plugin:dialog|message", Route::DialogMessage},
        {"plugin:dialog|open", Route::DialogOpen},
        {"plugin:dialog|save", Route::DialogSave},
        {"plugin:opener|open_url", Route::OpenUrl},
        {"print_page", Route::PrintPage},
        {"pos", Route::Router},
        {"recent_shops", Route::Router},
        {"write_file", Route::Router},
        {"Print_page", Route::Router},  // names match exactly or not at all
        {"print_page ", Route::Router},
        {"plugin:opener|open_path", Route::Router},
        {"plugin:dialog|ask", Route::Router},
    };
    for (const auto& c : cases) EXPECT_EQ(route_of(c.cmd), c.route) << c.cmd;
}

TEST(PageProtocol, RepliesSpliceTheAnswerAndEscapeTheError) {
    // Compared as text because the key order is part of the check: b comes before a, and parsing
    // the answer into json and dumping it again would sort them.
    EXPECT_EQ(reply_json(Answer(R"({"b":1,"a":[null,"x"]})")), R"({"ok":{"b":1,"a":[null,"x"]}})");
    EXPECT_EQ(reply_json(Answer("null")), R"({"ok":null})");
    // The reply is parsed before comparing, so the test asks that the quotes and the newline
    // survive, not how they are escaped.
    EXPECT_EQ(json::parse(reply_json(std::unexpected(std::string("Command \"x\" not found\n")))),
              json({{"err", "Command \"x\" not found\n"}}));
    // An error text with bytes that are not UTF-8 (a path, say) still makes a reply.
    auto bad = json::parse(reply_json(std::unexpected(std::string("no file /tmp/\xff.zpos"))));
    // The one bad byte \xff has become the three bytes EF BF BD, which are U+FFFD in UTF-8; the
    // text around it is unchanged.
    EXPECT_EQ(bad["err"], "no file /tmp/\xEF\xBF\xBD.zpos");
}

// Each ASSERT on a result guards the dereferences after it, since reading the value of a refused
// result is undefined. The size checks on filters do the same for index 0.
TEST(PageProtocol, ReadsDialogOptions) {
    auto open = read_open_request(
        json::parse(R"({"options":{"filters":[{"name":"ZAVRELO POS shop","extensions":["zpos"]}]}})"));
    ASSERT_TRUE(open) << open.error();
    EXPECT_FALSE(open->directory);
    ASSERT_EQ(open->filters.size(), 1u);
    EXPECT_EQ(open->filters[0].name, "ZAVRELO POS shop");
    EXPECT_EQ(open->filters[0].extensions, std::vector<std::string>{"zpos"});

    auto folder = read_open_request(json::parse(R"({"options":{"directory":true}})"));
    ASSERT_TRUE(folder);
    EXPECT_TRUE(folder->directory);
    EXPECT_TRUE(folder->filters.empty());

    auto save = read_save_request(json::parse(
        R"({"options":{"defaultPath":"Demo Supermarket.zpos","filters":[{"name":"CSV","extensions":["csv"]}]}})"));
    ASSERT_TRUE(save) << save.error();
    EXPECT_EQ(save->default_path, "Demo Supermarket.zpos");
    ASSERT_EQ(save->filters.size(), 1u);
    EXPECT_EQ(save->filters[0].name, "CSV");

    // The options object is required but may be empty: both keys a save reads from it are
    // optional, and a missing path reads as the empty string.
    auto bare_save = read_save_request(json::parse(R"({"options":{}})"));
    ASSERT_TRUE(bare_save);
    EXPECT_EQ(bare_save->default_path, "");

    auto message = read_message_request(json::parse(R"({"message":"Delete?","buttons":["Yes","No"]})"));
    ASSERT_TRUE(message);
    EXPECT_EQ(message->message, "Delete?");
    EXPECT_EQ(message->buttons, (std::vector<std::string>{"Yes", "No"}));
    auto alert = read_message_request(json::parse(R"({"message":"Saved"})"));
    ASSERT_TRUE(alert);
    EXPECT_EQ(alert->buttons, std::vector<std::string>{"OK"});
}

// Names a reader in the table below, because the three return different types and cannot share one
// function pointer type.
enum class Reader { Message, Open, Save };

// The refusal of one of the dialog readers, or "" when the arguments read.
std::string refusal(Reader reader, const json& args) {
    // The branches keep separate result variables, as the three results differ in type; the
    // conditional turns "" and the error into one std::string.
    switch (reader) {
        case Reader::Message: {
            auto r = read_message_request(args);
            return r ? "" : r.error();
        }
        case Reader::Open: {
            auto r = read_open_request(args);
            return r ? "" : r.error();
        }
        case Reader::Save: {
            auto r = read_save_request(args);
            return r ? "" : r.error();
        }
    }
    return "";
}

// The rows pair arguments with the full refusal, which shows the path to the fault: filters, then
// extensions, then the type found. A list in place of the arguments object gets the missing key
// text. The last three numbers lie beyond 64 bits: 18446744073709551616 is one above the largest
// unsigned value and -9223372036854775809 one below the smallest signed one, and both are still
// reported as a number.
TEST(PageProtocol, RefusesDialogArgumentsThatDoNotRead) {
    const struct {
        Reader reader;
        const char* args;
        const char* error;
    } cases[] = {
        {Reader::Open, R"({})",
         "invalid args `options` for command `plugin:dialog|open`: command plugin:dialog|open missing required key "
         "options"},
        {Reader::Save, R"([])",
         "invalid args `options` for command `plugin:dialog|save`: command plugin:dialog|save missing required key "
         "options"},
        {Reader::Open, R"({"options":"x"})",
         "invalid args `options` for command `plugin:dialog|open`: invalid type: string, expected an object"},
        {Reader::Open, R"({"options":{"directory":"yes"}})",
         "invalid args `options` for command `plugin:dialog|open`: directory: invalid type: string, expected a "
         "boolean"},
        {Reader::Open, R"({"options":{"filters":{"name":"CSV"}}})",
         "invalid args `options` for command `plugin:dialog|open`: filters: invalid type: object, expected a list"},
        {Reader::Save, R"({"options":{"filters":[{"name":"CSV"}]}})",
         "invalid args `options` for command `plugin:dialog|save`: filters: missing field `extensions`"},
        {Reader::Save, R"({"options":{"filters":[{"extensions":["csv"]}]}})",
         "invalid args `options` for command `plugin:dialog|save`: filters: missing field `name`"},
        {Reader::Save, R"({"options":{"filters":[{"name":"CSV","extensions":[1]}]}})",
         "invalid args `options` for command `plugin:dialog|save`: filters: extensions: invalid type: number, "
         "expected a string"},
        {Reader::Save, R"({"options":{"defaultPath":7}})",
         "invalid args `options` for command `plugin:dialog|save`: defaultPath: invalid type: number, expected a "
         "string"},
        {Reader::Message, R"({"buttons":["OK"]})",
         "invalid args `message` for command `plugin:dialog|message`: command plugin:dialog|message missing "
         "required key message"},
        {Reader::Message, R"({"message":"x","buttons":"OkCancel"})",
         "invalid args `buttons` for command `plugin:dialog|message`: invalid type: string, expected a list"},
        {Reader::Message, R"({"message":"x","buttons":["OK",2]})",
         "invalid args `buttons` for command `plugin:dialog|message`: invalid type: number, expected a string"},
        // An integer beyond 64 bits is a number like any other here.
        {Reader::Save, R"({"options":{"defaultPath":100000000000000000000000}})",
         "invalid args `options` for command `plugin:dialog|save`: defaultPath: invalid type: number, expected a "
         "string"},
        {Reader::Open, R"({"options":{"directory":18446744073709551616}})",
         "invalid args `options` for command `plugin:dialog|open`: directory: invalid type: number, expected a "
         "boolean"},
        {Reader::Message, R"({"message":"x","buttons":[-9223372036854775809]})",
         "invalid args `buttons` for command `plugin:dialog|message`: invalid type: number, expected a string"},
    };
    // Read as both front ends read the page's messages.
    for (const auto& c : cases) EXPECT_EQ(refusal(c.reader, rec::parse_incoming(c.args).value()), c.error) << c.args;
}

TEST(PageProtocol, OpensOnlyLinksTheAllowListPasses) {
    // The URL comes back exactly as sent, query included.
    auto chat = read_open_url(json::parse(R"({"url":"https://wa.me/919876543210?text=hi"})"));
    ASSERT_TRUE(chat) << chat.error();
    EXPECT_EQ(*chat, "https://wa.me/919876543210?text=hi");
    // A named handler would run a program of the page's choosing; the link
    // still goes to the default handler.
    auto with = read_open_url(json::parse(R"({"url":"sms:123?body=x","with":"/bin/sh"})"));
    // Extra keys are not looked at, so "with" neither causes a refusal nor appears in what is
    // returned.
    ASSERT_TRUE(with);
    EXPECT_EQ(*with, "sms:123?body=x");

    // A link refused by the allow-list gets that check's own text, while a missing or non-string
    // url gets the "invalid args" wording.
    auto web = read_open_url(json::parse(R"({"url":"https://example.com/"})"));
    ASSERT_FALSE(web);
    EXPECT_EQ(web.error(), "not allowed to open url https://example.com/");
    auto missing = read_open_url(json::object());
    ASSERT_FALSE(missing);
    EXPECT_EQ(missing.error(),
              "invalid args `url` for command `plugin:opener|open_url`: command plugin:opener|open_url missing "
              "required key url");
    auto number = read_open_url(json::parse(R"({"url":5})"));
    ASSERT_FALSE(number);
    EXPECT_EQ(number.error(),
              "invalid args `url` for command `plugin:opener|open_url`: invalid type: number, expected a string");
}

// The test server refuses what the window would: a window call's arguments
// are read by that call's own reader, and nothing else is read here at all.
TEST(PageProtocol, ChecksTheArgumentsOfTheWindowsCallsOnly) {
    // An empty error means the call passes.
    const struct {
        const char* cmd;
        const char* args;
        const char* error;
    } cases[] = {
        {"plugin:dialog|message", R"({"message":"Delete?"})", ""},
        {"plugin:dialog|message", R"({"buttons":["OK"]})",
         "invalid args `message` for command `plugin:dialog|message`: command plugin:dialog|message missing "
         "required key message"},
        {"plugin:dialog|open", R"({"options":{"directory":true}})", ""},
        {"plugin:dialog|open", "{}",
         "invalid args `options` for command `plugin:dialog|open`: command plugin:dialog|open missing required key "
         "options"},
        {"plugin:dialog|save", R"({"options":{}})", ""},
        {"plugin:dialog|save", R"({"options":{"defaultPath":7}})",
         "invalid args `options` for command `plugin:dialog|save`: defaultPath: invalid type: number, expected a "
         "string"},
        {"plugin:opener|open_url", R"({"url":"sms:123"})", ""},
        {"plugin:opener|open_url", R"({"url":"mailto:a@b.c"})", "not allowed to open url mailto:a@b.c"},
        // Printing takes no arguments, and the router reads its own.
        {"print_page", "[1]", ""},
        {"pos", "{}", ""},
        {"Plugin:dialog|open", "{}", ""},
    };
    // The [1] given to print_page passes because nothing reads it, and "Plugin:dialog|open" with a
    // capital P is a router call, so its missing options go unnoticed here.
    for (const auto& c : cases) {
        auto checked = check_window_args(c.cmd, json::parse(c.args));
        EXPECT_EQ(checked ? std::string() : checked.error(), c.error) << c.cmd << " " << c.args;
    }
}

TEST(PageProtocol, DialogAnswersAreTextOrNull) {
    // The quotes in the path must be escaped for the result to parse back to the same text.
    const std::string path = "/home/shop/My \"Shop\".zpos";
    EXPECT_EQ(json::parse(optional_text_json(&path)), path);
    // Compared as raw text: this is the JSON literal null and not a string holding that word.
    EXPECT_EQ(optional_text_json(nullptr), "null");
}

}  // namespace
}  // namespace zpos::shell
