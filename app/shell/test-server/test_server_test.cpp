// Starts the built test server with its own data folder and talks HTTP to it,
// as the browser tests and other outside tools will.
#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <regex>
#include <string>
#include <string_view>
#include <vector>

#include <fmt/format.h>
#include <gtest/gtest.h>
#include <httplib.h>
#include <nlohmann/json.hpp>

#include "server_fixture.h"

namespace {

using nlohmann::json;
namespace fs = std::filesystem;

using zpos::test::ServerProcess;

// Every test gets a server process, a data folder and a client of its own, so no shop, queued
// answer or call log carries over from one test to the next. `post` sends raw bodies, for tests
// about the HTTP layer, and `bridge` wraps a command in the usual envelope and checks the reply's
// status and type.
class TestServer : public ::testing::Test {
protected:
    // A failed ASSERT here makes GoogleTest skip the test body but still run TearDown, which copes
    // with a server or client that was never made.
    void SetUp() override {
        // mkdtemp replaces the six X characters in place, so the pattern has to be a writable
        // string, and it is the folder's real name only after the call.
        std::string pattern = (fs::temp_directory_path() / "zpos-test-server-XXXXXX").string();
        ASSERT_NE(mkdtemp(pattern.data()), nullptr);
        data_home_ = pattern;
        // No port is passed, so the server picks a free one and tests can run side by side. The
        // constructor returns once the first line has arrived or waiting for it has timed out.
        server_ = std::make_unique<ServerProcess>(data_home_);

        std::smatch match;
        // The match keeps iterators into this string, so it is bound by reference to the one the
        // server object holds, which outlives the match.
        const std::string& line = server_->first_line();
        // The whole line has to match. A server that failed to start leaves an empty line and
        // stops the test here with a clear message.
        ASSERT_TRUE(std::regex_match(line, match, std::regex(R"(listening on http://127\.0\.0\.1:(\d+)/)"))) << line;
        port_ = std::stoi(match[1].str());
        client_ = std::make_unique<httplib::Client>("127.0.0.1", port_);
        // With time limits, a server that stops answering fails the test instead of hanging it.
        client_->set_connection_timeout(10);
        client_->set_read_timeout(30);
        client_->set_write_timeout(10);
    }

    // The client goes first, then the server is killed and waited for, and only then is the folder
    // deleted, so no process is still writing into it.
    void TearDown() override {
        client_.reset();
        server_.reset();
        // The overload with an error code does not throw, and a folder that cannot be removed does
        // not fail the test.
        std::error_code ignored;
        fs::remove_all(data_home_, ignored);
    }

    // Has the form of the origin the server builds for itself: scheme, address and port, without a
    // closing slash.
    std::string origin() const { return fmt::format("http://127.0.0.1:{}", port_); }

    // The result is empty when no HTTP answer came at all, so callers check it before they read
    // the status or body.
    httplib::Result post(const std::string& path, const std::string& body,
                         const std::string& content_type = "application/json", const httplib::Headers& headers = {}) {
        return client_->Post(path.c_str(), headers, body, content_type.c_str());
    }

    // One bridge call that must be answered 200; the reply, parsed.
    json bridge(const std::string& cmd, const json& args) {
        const auto result = post("/bridge", json({{"cmd", cmd}, {"args", args}}).dump());
        if (!result) {
            ADD_FAILURE() << cmd << ": " << httplib::to_string(result.error());
            // Gives a null JSON value, so the caller's comparison fails too but the test can go
            // on.
            return nullptr;
        }
        // A refused command also comes back as 200. Its error travels in the body as "err", while
        // other statuses mean the request itself was turned down.
        EXPECT_EQ(result->status, 200) << cmd << ": " << result->body;
        EXPECT_EQ(result->get_header_value("Content-Type"), "application/json") << cmd;
        // With exceptions switched off, a body that is not JSON gives a discarded value, which
        // compares unequal to what the callers expect.
        return json::parse(result->body, nullptr, false);
    }

    fs::path data_home_;
    std::unique_ptr<ServerProcess> server_;
    // Zero until SetUp has read the real port from the server's first line.
    int port_ = 0;
    std::unique_ptr<httplib::Client> client_;
};

// Every key of `expected` is in `actual` with a matching value, lists match
// element by element, and the text "*" stands for any value (ids, dates).
bool matches(const json& actual, const json& expected) {
    // The star also accepts null, but the key must still be there: {"ok":"*"} does not match an
    // answer that holds only "err".
    if (expected.is_string() && expected.get_ref<const std::string&>() == "*") return true;
    if (expected.is_object()) {
        if (!actual.is_object()) return false;
        // Only the expected keys are visited, so extra ones pass: {"user":null} matches a whoami
        // answer that also has a path and a date. `contains` comes first because a const object
        // must not be indexed with a missing key.
        for (const auto& [key, value] : expected.items())
            if (!actual.contains(key) || !matches(actual[key], value)) return false;
        return true;
    }
    if (expected.is_array()) {
        // Lists get no such leeway. The lengths must agree, so an expected [] matches nothing but
        // an empty list.
        if (!actual.is_array() || actual.size() != expected.size()) return false;
        for (std::size_t i = 0; i < expected.size(); ++i)
            if (!matches(actual[i], expected[i])) return false;
        return true;
    }
    // Null, numbers, booleans and ordinary strings have to be equal.
    return actual == expected;
}

TEST_F(TestServer, RefusesForeignOriginsAndBodiesThatAreNotACall) {
    // The command does not exist, so a 200 below shows that the request was let through to the
    // commands, whatever they then answered.
    const std::string call = R"({"cmd":"nope","args":{}})";
    // The rows go through the reasons for refusal in turn: 403 for an origin other than the
    // server's own, 415 for a content type that is not JSON, 400 for a body that is not a call.
    // "localhost" and the next port count as foreign because an origin is compared by its host and
    // port. A request without an Origin header is accepted, as the charset row shows.
    const struct {
        const char* what;
        std::string body;
        std::string content_type;
        httplib::Headers headers;
        int status;
    } cases[] = {
        {"own origin", call, "application/json", {{"Origin", origin()}}, 200},
        {"charset", call, "application/json; charset=utf-8", {}, 200},
        {"localhost", call, "application/json", {{"Origin", fmt::format("http://localhost:{}", port_)}}, 403},
        {"other port", call, "application/json", {{"Origin", fmt::format("http://127.0.0.1:{}", port_ + 1)}}, 403},
        {"null origin", call, "application/json", {{"Origin", "null"}}, 403},
        {"form post", "cmd=nope", "application/x-www-form-urlencoded", {}, 415},
        {"text", call, "text/plain", {}, 415},
        {"no content type", call, "", {}, 415},
        {"not JSON", "not json", "application/json", {}, 400},
        {"array", "[]", "application/json", {}, 400},
        {"no cmd", R"({"args":{}})", "application/json", {}, 400},
        {"args not an object", R"({"cmd":"nope","args":[]})", "application/json", {}, 400},
    };
    for (const auto& c : cases) {
        const auto result = post("/bridge", c.body, c.content_type, c.headers);
        ASSERT_TRUE(result) << c.what << ": " << httplib::to_string(result.error());
        EXPECT_EQ(result->status, c.status) << c.what << ": " << result->body;
    }
    // Reading the log is refused to a foreign origin as well, not just the bridge calls.
    const auto calls = client_->Get("/test/calls", {{"Origin", "https://evil.example"}});
    ASSERT_TRUE(calls);
    EXPECT_EQ(calls->status, 403);
    const auto unknown = client_->Get("/nowhere");
    ASSERT_TRUE(unknown);
    EXPECT_EQ(unknown->status, 404);
}

TEST_F(TestServer, RefusesAPortThatIsTaken) {
    // It asks for the port the fixture's server is already listening on.
    ServerProcess second(data_home_, {"--port", std::to_string(port_)});
    // The process ends without printing to its output, so reading the line stops at the end of the
    // pipe with nothing collected.
    EXPECT_EQ(second.first_line(), "");
    // 1 is the server's status for a port it cannot listen on. A wrong command line would give 2,
    // and a program that could not be started 127.
    EXPECT_EQ(second.exit_status(), 1);
    // The first server still has every connection to itself.
    EXPECT_EQ(bridge("nope", json::object()), json({{"err", "Command nope not found"}}));
}

// A shop's life over HTTP, one call after another, each answer compared with
// its expectation. "{name}" in arguments and expectations is replaced by a
// value: "{data}" is this server's data folder (XDG_DATA_HOME), and a step
// that names `keep` stores its answer under that name for the steps after
// it. "*" in an expectation matches any value; objects match when they hold
// at least the keys expected.
TEST_F(TestServer, DrivesAShopFromCreationToAClosedDay) {
    // The steps build on one another, so their order matters. The day's cash adds up as 50000 +
    // 10000 - 2500 = 57500, and counting exactly that leaves a difference of 0. Once the shop is
    // closed and opened again, the counter chosen earlier is still there but the login is gone.
    const struct {
        const char* cmd;
        const char* args;
        const char* expected;
        // Rows that leave this out keep nothing.
        const char* keep = nullptr;
    } steps[] = {
        {"nope", "{}", R"({"err":"Command nope not found"})"},
        {"Today_date", "{}", R"({"err":"Command Today_date not found"})"},
        {"today_date", "{}", R"({"ok":"*"})", "today"},
        {"recent_shops", "{}", R"({"ok":[]})"},
        {"pos", R"({"cmd":"whoami","a":{}})", R"({"err":"No shop file is open."})"},
        {"shop_create",
         R"({"path":"{data}/asha.zpos","shop":{"shop_name":"Asha Stores","country":"IN","state_code":"27",
             "tax_id":"","address":"MG Road, Pune","phone":"9876543210","owner_name":"Asha","owner_pin":"1234",
             "outlet_name":"Main"}})",
         R"({"ok":{"path":"{data}/asha.zpos","settings":{"shop_name":"Asha Stores","state_code":"27"},
             "outlets":[{"id":1,"name":"Main"}],"users":["Asha"],"prefs_outlet":0,"prefs_counter":""}})"},
        {"pos", R"({"cmd":"whoami","a":{}})", R"({"ok":{"path":"{data}/asha.zpos","today":"{today}","user":null}})"},
        {"pos", R"({"cmd":"login","a":{"name":"Asha","pin":"9999"}})", R"({"err":"wrong name or PIN"})"},
        {"pos", R"({"cmd":"login","a":{"name":"Asha","pin":"1234"}})", R"({"ok":{"name":"Asha","role":"owner"}})"},
        {"set_counter", R"({"outletId":1,"counter":"Till 1"})", R"({"ok":null})"},
        {"pos", R"({"cmd":"open_day","a":{"outlet_id":1,"counter":"Till 1","date":"{today}","opening_cash":50000}})",
         R"({"ok":"*"})", "session"},
        {"pos",
         R"({"cmd":"cash_move","a":{"outlet_id":1,"counter":"Till 1","kind":"pay_in","amount":10000,"reason":"change"}})",
         R"({"ok":"*"})"},
        {"pos",
         R"({"cmd":"cash_move","a":{"outlet_id":1,"counter":"Till 1","kind":"pay_out","amount":2500,"reason":"tea"}})",
         R"({"ok":"*"})"},
        {"pos", R"({"cmd":"close_day","a":{"id":{session},"counted":57500,"denominations":"","note":""}})",
         R"({"ok":{"session_id":{session},"opening_cash":50000,"pay_in":10000,"pay_out":2500,"expected_cash":57500,
             "counted_cash":57500,"difference":0}})"},
        {"pos", R"({"cmd":"current_session","a":{"outlet_id":1,"counter":"Till 1"}})", R"({"ok":null})"},
        {"pos", R"({"cmd":"sessions","a":{"from":"{today}","to":"{today}"}})",
         R"({"ok":[{"id":{session},"status":"closed","counted_cash":57500,"closed_by":"Asha"}]})"},
        {"shop_close", "{}", R"({"ok":null})"},
        {"pos", R"({"cmd":"whoami","a":{}})", R"({"err":"No shop file is open."})"},
        {"recent_shops", "{}", R"({"ok":["{data}/asha.zpos"]})"},
        {"shop_open", R"({"path":"{data}/asha.zpos"})",
         R"({"ok":{"path":"{data}/asha.zpos","prefs_outlet":1,"prefs_counter":"Till 1"}})"},
        {"pos", R"({"cmd":"whoami","a":{}})", R"({"ok":{"user":null}})"},
    };
    std::map<std::string, std::string> values{{"data", data_home_.string()}};
    const auto fill = [&](std::string text) {
        for (const auto& [name, value] : values) {
            // A mark is the bare name in braces, so the braces of the JSON around it are left
            // alone: there a quote follows the brace.
            const std::string mark = "{" + name + "}";
            // The search goes on behind the value just put in, so a value that contained its own
            // mark could not make this loop endless.
            for (auto at = text.find(mark); at != std::string::npos; at = text.find(mark, at + value.size()))
                text.replace(at, mark.size(), value);
        }
        return text;
    };
    for (const auto& step : steps) {
        const std::string args = fill(step.args);
        // Arguments are filled in just before each call, when the answers kept by earlier steps
        // are known.
        const json reply = bridge(step.cmd, json::parse(args));
        const json expected = json::parse(fill(step.expected));
        // Later steps depend on this one, so the first mismatch ends the test instead of setting
        // off a row of follow-on failures.
        ASSERT_TRUE(matches(reply, expected))
            << step.cmd << " " << args << "\n  got:  " << reply.dump() << "\n  want: " << expected.dump();
        if (step.keep) {
            const json& kept = reply["ok"];
            // A string is kept without quotes because the texts write "{today}" inside quotes of
            // their own. Anything else is kept as JSON text, so a session id of 1 turns
            // "id":{session} into "id":1.
            values[step.keep] = kept.is_string() ? kept.get<std::string>() : kept.dump();
        }
    }

    // The server kept its preferences in the data folder it was given.
    std::ifstream prefs_file(data_home_ / "com.drovantics.pos" / "prefs.json");
    ASSERT_TRUE(prefs_file) << "no prefs.json under " << data_home_;
    const json prefs = json::parse(prefs_file, nullptr, false);
    // The file is compared whole, so an additional key would fail too. The shop was both created
    // and opened again, yet its path is listed once.
    EXPECT_EQ(prefs,
              json({{"recent", {(data_home_ / "asha.zpos").string()}}, {"outlet_id", 1}, {"counter", "Till 1"}}));
}

// The double stands in for the desktop's dialogs and printing. A queued answer serves one call of
// its command, after which the command falls back to its default.
TEST_F(TestServer, DoubleAnswersWhatTheTestQueuedAndLogsTheCalls) {
    // One request can queue answers for several commands, as successes or as errors.
    const auto queued = post("/test/answers", R"([{"cmd":"plugin:dialog|save","ok":"/tmp/sales.csv"},
                                                   {"cmd":"print_page","err":"no printer"}])");
    ASSERT_TRUE(queued);
    ASSERT_EQ(queued->status, 200) << queued->body;

    const json save_args = {{"options", {{"defaultPath", "sales.csv"}}}};
    EXPECT_EQ(bridge("plugin:dialog|save", save_args), json({{"ok", "/tmp/sales.csv"}}));
    // The queued path was used up by the call before, so this one gets the default of null.
    EXPECT_EQ(bridge("plugin:dialog|save", save_args), json({{"ok", nullptr}}));
    EXPECT_EQ(bridge("print_page", json::object()), json({{"err", "no printer"}}));
    EXPECT_EQ(bridge("print_page", json::object()), json({{"ok", nullptr}}));
    EXPECT_EQ(bridge("plugin:opener|open_url", {{"url", "https://example.com/"}}),
              json({{"err", "not allowed to open url https://example.com/"}}));
    // Arguments the window would not take are refused in its words.
    EXPECT_EQ(bridge("plugin:dialog|open", json::object()),
              json({{"err",
                     "invalid args `options` for command `plugin:dialog|open`: command plugin:dialog|open missing "
                     "required key options"}}));

    const auto calls = client_->Get("/test/calls");
    ASSERT_TRUE(calls);
    ASSERT_EQ(calls->status, 200);
    const json log = json::parse(calls->body);
    // Two saves, two prints, the refused link and the refused dialog make six. Refused calls are
    // logged too, while queuing the answers and fetching the log are not.
    ASSERT_EQ(log.size(), 6u) << log.dump();
    // The arguments are logged as they were sent, and the entries stand in the order of the calls.
    EXPECT_EQ(log[0], json({{"cmd", "plugin:dialog|save"}, {"args", save_args}}));
    EXPECT_EQ(log[4]["cmd"], "plugin:opener|open_url");
    EXPECT_EQ(log[5], json({{"cmd", "plugin:dialog|open"}, {"args", json::object()}}));
}

// A body nested far deeper than any page sends is refused as it is read:
// the server answers and goes on answering.
TEST_F(TestServer, RefusesARequestThatNestsTooDeeply) {
    // The opening and closing braces balance, so the text is valid JSON of about 600,000 bytes and
    // its depth is the one reason to refuse it.
    std::string deep;
    for (int i = 0; i < 100'000; ++i) deep += R"({"k":)";
    deep += "1" + std::string(100'000, '}');
    // The deep value is put where different readers meet it: in a program command, in a dialog
    // command and in a queued answer. The bridge reports the refusal as an "err" with status 200,
    // while the queue answers 400 with plain text.
    const struct {
        const char* path;
        std::string body;
        int status;
        const char* reply;
    } cases[] = {
        {"/bridge", R"({"cmd":"pos","args":{"cmd":"whoami","a":)" + deep + "}}", 200,
         R"({"err":"the request nests too deeply"})"},
        {"/bridge", R"({"cmd":"plugin:dialog|message","args":{"message":"x","buttons":)" + deep + "}}", 200,
         R"({"err":"the request nests too deeply"})"},
        {"/test/answers", R"({"cmd":"print_page","ok":)" + deep + "}", 400, "the request nests too deeply"},
    };
    for (const auto& c : cases) {
        const auto result = post(c.path, c.body);
        ASSERT_TRUE(result) << c.path << ": " << httplib::to_string(result.error());
        EXPECT_EQ(result->status, c.status) << c.path;
        EXPECT_EQ(result->body, c.reply) << c.path;
    }
    // The default answer shows that the refused request queued nothing for print_page.
    EXPECT_EQ(bridge("print_page", json::object()), json({{"ok", nullptr}}));
    // An ordinary command still gets its ordinary answer: no shop has been opened in this test.
    EXPECT_EQ(bridge("pos", {{"cmd", "whoami"}, {"a", json::object()}}), json({{"err", "No shop file is open."}}));
}

// Sent as text: a JSON value here would turn these into floating point.
TEST_F(TestServer, AnIntegerBeyond64BitsIsRefusedAsOutOfRange) {
    // The second number is one below the smallest 64-bit integer, so it tests the exact edge. The
    // digits must come back unchanged in the message. For `path`, the complaint is about the type
    // and not the range, since no integer would do there.
    const struct {
        const char* body;
        const char* reply;
    } cases[] = {
        {R"({"cmd":"set_counter","args":{"outletId":100000000000000000000000,"counter":"1"}})",
         R"({"err":"invalid args `outletId` for command `set_counter`: invalid value: integer `100000000000000000000000`, expected i64"})"},
        {R"({"cmd":"set_counter","args":{"outletId":-9223372036854775809,"counter":"1"}})",
         R"({"err":"invalid args `outletId` for command `set_counter`: invalid value: integer `-9223372036854775809`, expected i64"})"},
        {R"({"cmd":"shop_open","args":{"path":100000000000000000000000}})",
         R"({"err":"invalid args `path` for command `shop_open`: invalid type: integer `100000000000000000000000`, expected a string"})"},
    };
    for (const auto& c : cases) {
        const auto result = post("/bridge", c.body);
        ASSERT_TRUE(result) << c.body << ": " << httplib::to_string(result.error());
        EXPECT_EQ(result->status, 200) << c.body;
        // The raw text is compared, because parsing the reply would not show whether its exact
        // wording and digits were kept.
        EXPECT_EQ(result->body, c.reply) << c.body;
    }
}

TEST_F(TestServer, ServesTheEmbeddedInterfaceWithItsPolicy) {
    const auto page = client_->Get("/");
    ASSERT_TRUE(page);
    ASSERT_EQ(page->status, 200);
    EXPECT_EQ(page->get_header_value("Content-Type"), "text/html");
    const std::string policy = page->get_header_value("Content-Security-Policy");
    // Just one directive is looked for, so the rest of the policy can change without breaking the
    // test.
    EXPECT_NE(policy.find("default-src 'self'"), std::string::npos) << policy;

    const auto index = client_->Get("/index.html");
    ASSERT_TRUE(index);
    // The root address and the page's own name must give the same bytes.
    EXPECT_EQ(index->body, page->body);

    std::smatch script;
    // The script's file name has a variable part after "index-", so it is read from the page
    // instead of being written down here.
    ASSERT_TRUE(std::regex_search(page->body, script, std::regex(R"(/?assets/index-[^"]+\.js)"))) << page->body;
    std::string script_path = script.str();
    // The page may refer to the script without a leading slash, but a request path needs one:
    // "assets/index-x.js" is fetched as "/assets/index-x.js".
    if (!script_path.starts_with('/')) script_path.insert(0, "/");
    const auto js = client_->Get(script_path.c_str());
    ASSERT_TRUE(js);
    EXPECT_EQ(js->status, 200) << script_path;
    // The policy comes with the script as well as with the page, and it is the same text.
    EXPECT_EQ(js->get_header_value("Content-Security-Policy"), policy);
    EXPECT_FALSE(js->body.empty());

    const auto missing = client_->Get("/assets/none.js");
    ASSERT_TRUE(missing);
    // An asset that does not exist is reported as missing and not answered with the start page.
    EXPECT_EQ(missing->status, 404);
}

}  // namespace
