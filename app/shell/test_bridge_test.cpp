/*
 * Drives TestBridge::handle with hand-built requests, so no server has to run. Most tests share a
 * fixture whose FakeRouter records the commands that get through; together with the log at
 * /test/calls it shows whether a request reached the router, the double or neither. Scripts for
 * the double go in through /test/answers and are used up by later bridge calls, so the order of
 * statements within a test matters. The last two tests build bridges of their own, because the
 * fixture sets neither an argument check nor a file source.
 */
#include "test_bridge.h"

#include <string>
#include <vector>

#include <fmt/format.h>
#include <gtest/gtest.h>

#include "opener.h"

namespace zpos::shell {
namespace {

using nlohmann::json;

constexpr const char* kOwnOrigin = "http://127.0.0.1:4815";

// A router that answers from a fixed script and remembers what reached it.
struct FakeRouter {
    std::vector<std::pair<std::string, json>> calls;

    // A command without a script comes back as an error, which the bridge still sends with status
    // 200. Tests use "nope" for that: a 200 shows that the request passed the HTTP checks.
    Answer call(std::string_view command, const json& args) {
        calls.emplace_back(std::string(command), args);
        // Keys out of order and odd spacing: the reply must carry this text
        // as it is, not a re-serialized copy.
        if (command == "answer_object") return Answer(R"({"b": 1,"a":[2, 3]})");
        if (command == "echo_args") return Answer(args.dump());
        return std::unexpected(fmt::format("Command {} not found", command));
    }
};

class TestBridgeTest : public ::testing::Test {
protected:
    TestBridgeTest()
        : bridge_(TestBridgeOptions{
              .router = [this](std::string_view command, const json& args) { return router_.call(command, args); },
              .own_origin = kOwnOrigin,
              .files = nullptr,
              .content_security_policy = {},
              .check_args = nullptr,
          }) {}

    HttpResponse post(std::string path, std::string body,
                      HttpHeaders headers = {{"Content-Type", "application/json"}}) {
        return bridge_.handle(
            {.method = "POST", .path = std::move(path), .headers = std::move(headers), .body = std::move(body)});
    }
    HttpResponse get(std::string path, HttpHeaders headers = {}) {
        return bridge_.handle({.method = "GET", .path = std::move(path), .headers = std::move(headers), .body = {}});
    }
    // A bridge call that must succeed at the HTTP level; its reply, parsed.
    json call(const json& message) {
        const HttpResponse response = post("/bridge", message.dump());
        EXPECT_EQ(response.status, 200) << response.body;
        EXPECT_EQ(response.content_type, "application/json");
        // Parsing drops key order and spacing from the comparison, so tests of the exact reply
        // text look at post(...).body instead.
        return json::parse(response.body);
    }
    void queue(const json& answers) {
        const HttpResponse response = post("/test/answers", answers.dump());
        // ASSERT_EQ returns from this helper only: the test goes on after a refused script,
        // already marked as failed.
        ASSERT_EQ(response.status, 200) << response.body;
    }

    // Declared before bridge_, whose router lambda uses it, so it is built first and destroyed
    // last.
    FakeRouter router_;
    TestBridge bridge_;
};

TEST_F(TestBridgeTest, SplicesTheRoutersAnswerAndErrorIntoTheReply) {
    EXPECT_EQ(post("/bridge", R"({"cmd":"answer_object","args":{}})").body, R"({"ok":{"b": 1,"a":[2, 3]}})");
    EXPECT_EQ(post("/bridge", R"({"cmd":"nope"})").body, R"({"err":"Command nope not found"})");
    // Error texts are escaped as JSON strings.
    EXPECT_EQ(call({{"cmd", "say \"hi\"\n"}}), json({{"err", "Command say \"hi\"\n not found"}}));
}

TEST_F(TestBridgeTest, HandsTheArgumentsToTheRouterAndMissingArgsReadAsAnEmptyObject) {
    EXPECT_EQ(call({{"cmd", "echo_args"}, {"args", {{"path", "/tmp/a.zpos"}, {"n", 7}}}}),
              json({{"ok", {{"path", "/tmp/a.zpos"}, {"n", 7}}}}));
    EXPECT_EQ(call({{"cmd", "echo_args"}}), json({{"ok", json::object()}}));
    // A key given twice keeps its last value.
    EXPECT_EQ(json::parse(post("/bridge", R"({"cmd":"nope","cmd":"echo_args","args":{}})").body),
              json({{"ok", json::object()}}));
    // Three calls in order: with args, without args, and with cmd given twice. Index 1 is the one
    // that sent no args, so the router must have been given {} and not null.
    ASSERT_EQ(router_.calls.size(), 3u);
    EXPECT_EQ(router_.calls[1].second, json::object());
}

TEST_F(TestBridgeTest, RefusesAContentTypeOtherThanJson) {
    const struct {
        // A list, so that a row can send no header, one, or two: {{}, 415} sends none, {{""}, 415}
        // sends one with an empty value.
        std::vector<std::string> values;  // Content-Type headers sent
        int status;
    } cases[] = {
        {{"application/json"}, 200},
        {{"application/json; charset=utf-8"}, 200},
        {{"Application/JSON;charset=UTF-8"}, 200},
        {{"application/json ; charset=utf-8"}, 200},
        {{}, 415},
        {{""}, 415},
        {{"text/plain"}, 415},
        {{"text/plain; charset=utf-8"}, 415},
        {{"application/x-www-form-urlencoded"}, 415},
        {{"multipart/form-data; boundary=x"}, 415},
        {{"application/jsonp"}, 415},
        {{"application/json-patch+json"}, 415},
        {{"application/json", "text/plain"}, 415},
    };
    // Each row goes to both paths. Four rows are accepted, and only their /bridge posts call the
    // router, which gives the 4 calls counted below.
    for (const auto& c : cases) {
        HttpHeaders headers;
        // The lower-case name also checks that header names match in any letter case.
        for (const auto& value : c.values) headers.emplace_back("content-type", value);
        for (const char* path : {"/bridge", "/test/answers"}) {
            // Both bodies are valid for their path, so the content type alone decides the status.
            const std::string body = std::string(path) == "/bridge" ? R"({"cmd":"nope"})" : "[]";
            EXPECT_EQ(post(path, body, headers).status, c.status) << path << " " << testing::PrintToString(c.values);
        }
    }
    // Only the two accepted requests of each kind reached the router.
    EXPECT_EQ(router_.calls.size(), 4u);
}

TEST_F(TestBridgeTest, RefusesAForeignOriginOnEveryPath) {
    const struct {
        // The origin is compared as a whole text: another host name, port or scheme, a missing
        // port or a trailing slash each make it foreign, even where the address is the same
        // machine.
        const char* origin;
        int status;
    } cases[] = {
        {kOwnOrigin, 200},
        {"http://localhost:4815", 403},
        {"http://127.0.0.1:4816", 403},
        {"http://127.0.0.1", 403},
        {"https://127.0.0.1:4815", 403},
        {"http://127.0.0.1:4815/", 403},
        {"http://[::1]:4815", 403},
        {"null", 403},
        {"", 403},
        {"https://evil.example", 403},
    };
    for (const auto& c : cases) {
        const HttpHeaders headers{{"Content-Type", "application/json"}, {"Origin", c.origin}};
        EXPECT_EQ(post("/bridge", R"({"cmd":"nope"})", headers).status, c.status) << c.origin;
        EXPECT_EQ(post("/test/answers", R"([])", headers).status, c.status) << c.origin;
        EXPECT_EQ(get("/test/calls", {{"Origin", c.origin}}).status, c.status) << c.origin;
        // Before the path is even looked at.
        EXPECT_EQ(get("/nowhere", {{"ORIGIN", c.origin}}).status, c.status == 200 ? 404 : 403) << c.origin;
    }
    // Refused before the content type: a foreign page learns nothing more.
    EXPECT_EQ(post("/bridge", "x", {{"Content-Type", "text/plain"}, {"Origin", "null"}}).status, 403);
    // Two Origin headers, one of them foreign.
    EXPECT_EQ(post("/bridge", R"({"cmd":"nope"})",
                   {{"Content-Type", "application/json"}, {"Origin", kOwnOrigin}, {"Origin", "null"}})
                  .status,
              403);
    // Of all the posts above, only the /bridge one from kOwnOrigin alone was let through.
    EXPECT_EQ(router_.calls.size(), 1u);
}

TEST_F(TestBridgeTest, RefusesABodyOfTheWrongShape) {
    // In groups: text that does not parse, a top level that is not an object, a cmd that is
    // missing or not a text, and an args that is present but not an object. Leaving args out is
    // accepted, but null is refused.
    const char* bodies[] = {
        "",
        "not json",
        R"({"cmd":"nope")",
        R"({"cmd":"nope"} trailing)",
        "[]",
        R"([{"cmd":"nope"}])",
        R"("nope")",
        "null",
        "{}",
        R"({"args":{}})",
        R"({"cmd":null})",
        R"({"cmd":7})",
        R"({"cmd":["nope"]})",
        R"({"cmd":{"name":"nope"}})",
        R"({"cmd":"nope","args":null})",
        R"({"cmd":"nope","args":[]})",
        R"({"cmd":"nope","args":"x"})",
        R"({"cmd":"nope","args":3})",
        "{\"cmd\":\"n\xffope\"}",  // not UTF-8
    };
    for (const char* body : bodies) EXPECT_EQ(post("/bridge", body).status, 400) << body;
    // A scripted answer is not taken by a refused call either.
    queue({{"cmd", "print_page"}, {"err", "no printer"}});
    // The args check comes before the double is called, so the queued "no printer" is still there
    // for the next line.
    EXPECT_EQ(post("/bridge", R"({"cmd":"print_page","args":[]})").status, 400);
    EXPECT_EQ(call({{"cmd", "print_page"}}), json({{"err", "no printer"}}));
    EXPECT_TRUE(router_.calls.empty());
}

// `levels` arrays, one inside the other, around 1.
std::string nested_arrays(std::size_t levels) { return std::string(levels, '[') + "1" + std::string(levels, ']'); }

// Far deeper than the limit, and deep enough that copying or writing it out
// would run out of stack.
std::string far_too_deep() {
    // Each level adds the five characters {"k": and one closing brace, 600,001 characters in all
    // with the 1. Only text is built here; no nested value exists on the test's side.
    std::string text;
    for (int i = 0; i < 100'000; ++i) text += R"({"k":)";
    return text + "1" + std::string(100'000, '}');
}

// The body counts from its outermost object: in {"cmd", "args": {"a": ...}}
// the value of "a" starts on the third of the 512 levels a message may have.
TEST_F(TestBridgeTest, AnswersABodyThatNestsTooDeeplyAsTheWindowDoes) {
    // Doubled braces are fmt's way to write a single one: cmd "pos", key "a" and value [1] give
    // {"cmd":"pos","args":{"a":[1]}}.
    const auto message = [](std::string_view cmd, std::string_view key, const std::string& value) {
        return fmt::format(R"({{"cmd":"{}","args":{{"{}":{}}}}})", cmd, key, value);
    };
    // The message and args take two levels, so 510 arrays make 512, which is accepted, and 511
    // make 513, which is not.
    const auto body = [&](std::string_view cmd, std::string_view key, std::size_t levels) {
        return message(cmd, key, nested_arrays(levels));
    };
    const std::string too_deep = R"({"err":"the request nests too deeply"})";
    // One command belongs to the router and one to the double. Both get the same reply because the
    // body is refused before the command is looked at.
    for (const auto& text :
         {message("pos", "a", far_too_deep()), body("pos", "a", 511),
          message("plugin:dialog|message", "message", far_too_deep()), body("plugin:dialog|message", "message", 511)}) {
        const HttpResponse response = post("/bridge", text);
        EXPECT_EQ(response.status, 200);
        EXPECT_EQ(response.content_type, "application/json");
        EXPECT_EQ(response.body, too_deep);
    }
    EXPECT_TRUE(router_.calls.empty());
    // Unlike a refused link, such a call never gets as far as the double, so it leaves no trace in
    // the log.
    EXPECT_EQ(get("/test/calls").body, "[]");

    // At the limit the call goes on as any other.
    EXPECT_EQ(post("/bridge", body("nope", "a", 510)).body, R"({"err":"Command nope not found"})");
    ASSERT_EQ(router_.calls.size(), 1u);
    EXPECT_EQ(router_.calls[0].second, json::parse(body("nope", "a", 510))["args"]);
    EXPECT_EQ(post("/bridge", body("plugin:dialog|message", "message", 510)).body, R"({"ok":null})");
    EXPECT_EQ(json::parse(get("/test/calls").body)[0]["args"], json::parse(body("x", "message", 510))["args"]);
}

TEST_F(TestBridgeTest, RefusesAScriptThatNestsTooDeeply) {
    // The list and the entry are two levels, so 511 arrays make 513, one over the limit.
    for (const auto& answer : {far_too_deep(), nested_arrays(511)}) {
        const HttpResponse response = post("/test/answers", R"([{"cmd":"print_page","ok":)" + answer + "}]");
        EXPECT_EQ(response.status, 400);
        EXPECT_EQ(response.content_type, "text/plain; charset=utf-8");
        EXPECT_EQ(response.body, "the request nests too deeply");
    }
    EXPECT_EQ(call({{"cmd", "print_page"}}), json({{"ok", nullptr}}));
    // The list, the entry and 510 levels of answer are 512.
    queue(json::parse(R"([{"cmd":"print_page","ok":)" + nested_arrays(510) + "}]"));
    EXPECT_EQ(post("/bridge", R"({"cmd":"print_page"})").body, R"({"ok":)" + nested_arrays(510) + "}");
}

// The double passes on what the page or the test sent; an integer too large
// for 64 bits goes on as a plain parse has it, as it always has.
TEST_F(TestBridgeTest, AnIntegerBeyond64BitsPassesThroughTheDoubleAsAPlainParseHasIt) {
    // The second number is one below the smallest signed 64-bit integer, and n is 2^64, one above
    // the largest unsigned one. A plain parse reads such integers as floating point; 1.5 is one
    // already.
    const std::string numbers = R"([100000000000000000000000,-9223372036854775809,{"n":18446744073709551616},1.5])";
    ASSERT_EQ(post("/test/answers", R"({"cmd":"plugin:dialog|open","ok":)" + numbers + "}").status, 200);
    // The same numbers are followed both ways: as the scripted answer in the reply and as an
    // argument in the log.
    EXPECT_EQ(post("/bridge", R"({"cmd":"plugin:dialog|open","args":{"options":{},"n":)" + numbers + "}}").body,
              R"({"ok":)" + json::parse(numbers).dump() + "}");
    EXPECT_EQ(json::parse(get("/test/calls").body)[0]["args"]["n"], json::parse(numbers));
}

TEST_F(TestBridgeTest, AnswersUnknownPathsAndWrongMethods) {
    EXPECT_EQ(get("/bridge").status, 405);
    EXPECT_EQ(get("/test/answers").status, 405);
    EXPECT_EQ(post("/test/calls", "{}").status, 405);
    EXPECT_EQ(post("/index.html", "{}").status, 405);
    EXPECT_EQ(bridge_
                  .handle({.method = "PUT",
                           .path = "/bridge",
                           .headers = {{"Content-Type", "application/json"}},
                           .body = R"({"cmd":"nope"})"})
                  .status,
              405);
    // Paths match exactly: a trailing slash or a capital letter makes another path.
    EXPECT_EQ(get("/bridge/").status, 404);
    EXPECT_EQ(get("/Bridge").status, 404);
    EXPECT_EQ(get("/favicon.ico").status, 404);
    // Without an asset table nothing is served.
    EXPECT_EQ(get("/").status, 404);
    EXPECT_EQ(get("/index.html").status, 404);
    EXPECT_TRUE(router_.calls.empty());
}

TEST_F(TestBridgeTest, DoubleAnswersNullByDefaultAndNeverReachesTheRouter) {
    const json calls[] = {
        {{"cmd", "plugin:dialog|message"}, {"args", {{"message", "Delete?"}, {"buttons", {"Yes", "No"}}}}},
        {{"cmd", "plugin:dialog|open"}, {"args", {{"options", {{"directory", true}}}}}},
        {{"cmd", "plugin:dialog|save"}, {"args", {{"options", {{"defaultPath", "gstr1.json"}}}}}},
        {{"cmd", "plugin:opener|open_url"}, {"args", {{"url", "https://wa.me/919876543210?text=hi"}}}},
        {{"cmd", "print_page"}},
    };
    for (const auto& c : calls) EXPECT_EQ(call(c), json({{"ok", nullptr}})) << c.dump();
    EXPECT_TRUE(router_.calls.empty());

    const HttpResponse log = get("/test/calls");
    EXPECT_EQ(log.status, 200);
    EXPECT_EQ(log.content_type, "application/json");
    json expected = json::array();
    // A call without args is logged with an empty object, hence the default.
    for (const auto& c : calls) expected.push_back({{"cmd", c["cmd"]}, {"args", c.value("args", json::object())}});
    EXPECT_EQ(json::parse(log.body), expected);
}

TEST_F(TestBridgeTest, QueuedAnswersAreUsedOnceInOrderPerCommand) {
    queue(json::array({
        {{"cmd", "plugin:dialog|open"}, {"ok", "/tmp/first.zpos"}},
        {{"cmd", "plugin:dialog|save"}, {"ok", "/tmp/export.csv"}},
        {{"cmd", "plugin:dialog|open"}, {"err", "dialog failed"}},
    }));
    // Appended behind the earlier script: the queue for open now holds the path, the error and the
    // nested object, while save has its own queue with one entry.
    queue({{"cmd", "plugin:dialog|open"}, {"ok", {{"nested", json::array({1, 2})}}}});

    const json open = {{"cmd", "plugin:dialog|open"}, {"args", {{"options", json::object()}}}};
    const json save = {{"cmd", "plugin:dialog|save"}, {"args", json::object()}};
    EXPECT_EQ(call(open), json({{"ok", "/tmp/first.zpos"}}));
    EXPECT_EQ(call(save), json({{"ok", "/tmp/export.csv"}}));
    EXPECT_EQ(call(save), json({{"ok", nullptr}}));
    EXPECT_EQ(call(open), json({{"err", "dialog failed"}}));
    EXPECT_EQ(call(open), json({{"ok", {{"nested", json::array({1, 2})}}}}));
    EXPECT_EQ(call(open), json({{"ok", nullptr}}));
    // Four open calls and two save calls; those answered null are logged as well.
    EXPECT_EQ(json::parse(get("/test/calls").body).size(), 6u);
}

TEST_F(TestBridgeTest, RefusesABadScriptWholly) {
    // Among these, shop_open is refused because it belongs to the router, and PRINT_PAGE because
    // command names are matched with their letter case.
    const char* bodies[] = {
        "not json",
        "7",
        R"({"ok":"x"})",
        R"({"cmd":"plugin:dialog|open"})",
        R"({"cmd":"plugin:dialog|open","ok":"x","err":"y"})",
        R"({"cmd":"plugin:dialog|open","err":7})",
        R"({"cmd":"shop_open","ok":null})",
        R"({"cmd":"PRINT_PAGE","ok":null})",
        // The first entry is good, the second is not: neither is queued.
        R"([{"cmd":"plugin:dialog|open","ok":"/tmp/a"},{"cmd":"plugin:dialog|open"}])",
        R"([{"cmd":"plugin:dialog|open","ok":"/tmp/a"},"x"])",
    };
    for (const char* body : bodies) {
        const HttpResponse response = post("/test/answers", body);
        EXPECT_EQ(response.status, 400) << body;
        EXPECT_FALSE(response.body.empty()) << body;
    }
    EXPECT_EQ(post("/test/answers", "[]").status, 200);
    // Null shows that no "/tmp/a" from the half-good lists was left behind.
    EXPECT_EQ(call({{"cmd", "plugin:dialog|open"}}), json({{"ok", nullptr}}));
}

TEST_F(TestBridgeTest, OpenerRefusesWhatTheDesktopRefusesWithoutUsingAnAnswer) {
    // Queued ahead of the refused links; if one of them used it up, the sms call below would get
    // null.
    queue({{"cmd", "plugin:opener|open_url"}, {"err", "no handler for sms"}});
    // The third link begins like an accepted host but names another one, so a match on the
    // beginning of the host name would let it in.
    for (const char* url :
         {"mailto:shop@example.com", "https://example.com/", "https://wa.me.evil.com/", "file:///etc/passwd"}) {
        EXPECT_EQ(call({{"cmd", "plugin:opener|open_url"}, {"args", {{"url", url}}}}),
                  json({{"err", check_open_url(url).error()}}))
            << url;
    }
    EXPECT_EQ(call({{"cmd", "plugin:opener|open_url"}, {"args", {{"url", "sms:919876543210?body=Dues"}}}}),
              json({{"err", "no handler for sms"}}));
    // Refused in the desktop bridge's words.
    EXPECT_EQ(call({{"cmd", "plugin:opener|open_url"}}),
              json({{"err",
                     "invalid args `url` for command `plugin:opener|open_url`: command plugin:opener|open_url "
                     "missing required key url"}}));
    // With this call the log reaches 7: four refused links, the sms link, the call without url and
    // this one with a number.
    EXPECT_EQ(
        call({{"cmd", "plugin:opener|open_url"}, {"args", {{"url", 7}}}}),
        json({{"err",
               "invalid args `url` for command `plugin:opener|open_url`: invalid type: number, expected a string"}}));
    // Refused calls are logged too: the page did try to open them.
    EXPECT_EQ(json::parse(get("/test/calls").body).size(), 7u);
}

TEST(TestBridgeArguments, RefusesWhatTheDesktopWouldRefuseWithoutUsingAnAnswer) {
    std::vector<std::string> checked;
    TestBridge bridge(TestBridgeOptions{
        .router = [](std::string_view, const json&) { return Answer("null"); },
        .own_origin = kOwnOrigin,
        .files = nullptr,
        .content_security_policy = {},
        .check_args = [&](std::string_view command, const json& args) -> std::expected<void, std::string> {
            checked.emplace_back(command);
            if (command == "plugin:dialog|message" && !args.contains("message")) return std::unexpected("no message");
            return {};
        },
    });
    const auto call = [&](const json& message) {
        const HttpResponse response = bridge.handle({.method = "POST",
                                                     .path = "/bridge",
                                                     .headers = {{"Content-Type", "application/json"}},
                                                     .body = message.dump()});
        EXPECT_EQ(response.status, 200);
        return json::parse(response.body);
    };
    // Queued directly through test_double(), without a request; the same double answers the calls
    // below.
    ASSERT_TRUE(bridge.test_double().queue({{"cmd", "plugin:dialog|message"}, {"ok", "Yes"}}));
    // Refused for want of a message, before the queue is looked at, so "Yes" is left for the next
    // call.
    EXPECT_EQ(call({{"cmd", "plugin:dialog|message"}, {"args", {{"buttons", {"Yes", "No"}}}}}),
              json({{"err", "no message"}}));
    EXPECT_EQ(call({{"cmd", "plugin:dialog|message"}, {"args", {{"message", "Delete?"}}}}), json({{"ok", "Yes"}}));
    // The opener's allow-list still applies after the check.
    EXPECT_EQ(call({{"cmd", "plugin:opener|open_url"}, {"args", {{"url", "mailto:a@b.c"}}}}),
              json({{"err", check_open_url("mailto:a@b.c").error()}}));
    // Only the double's commands are checked; the router's are not its business.
    EXPECT_EQ(call({{"cmd", "today_date"}}), json({{"ok", nullptr}}));
    // today_date is absent: the check runs inside the double, which a router command does not
    // enter. For the same reason the log holds 3 calls, not 4.
    EXPECT_EQ(checked,
              (std::vector<std::string>{"plugin:dialog|message", "plugin:dialog|message", "plugin:opener|open_url"}));
    EXPECT_EQ(bridge.test_double().calls().size(), 3u);
}

TEST(TestBridgeFiles, ServesTheEmbeddedFilesWithThePolicy) {
    std::vector<std::string> asked;
    TestBridge bridge(TestBridgeOptions{
        .router = [](std::string_view, const json&) { return Answer("null"); },
        .own_origin = kOwnOrigin,
        .files = [&](std::string_view path) -> std::expected<std::optional<ServedFile>, std::string> {
            asked.emplace_back(path);
            // The three kinds of outcome: a file gives 200, an error 500 and nullopt 404.
            if (path == "/index.html") return ServedFile{"text/html", "<!doctype html>"};
            if (path == "/assets/index-1.js") return ServedFile{"text/javascript", "start()"};
            if (path == "/assets/broken.css") return std::unexpected("corrupt brotli stream");
            return std::nullopt;
        },
        .content_security_policy = "default-src 'self'",
        .check_args = nullptr,
    });
    const auto get = [&](std::string path) {
        return bridge.handle({.method = "GET", .path = std::move(path), .headers = {}, .body = {}});
    };
    const struct {
        const char* path;
        int status;
        const char* mime;
        const char* body;
    } cases[] = {
        {"/", 200, "text/html", "<!doctype html>"},
        {"/index.html", 200, "text/html", "<!doctype html>"},
        {"/assets/index-1.js", 200, "text/javascript", "start()"},
        {"/assets/none.js", 404, nullptr, nullptr},
        {"/assets/broken.css", 500, nullptr, nullptr},
        {"/index-1.js", 404, nullptr, nullptr},
        {"/assets", 404, nullptr, nullptr},
    };
    for (const auto& c : cases) {
        const HttpResponse response = get(c.path);
        EXPECT_EQ(response.status, c.status) << c.path;
        // Refused rows have null for mime and body, and a std::string must not be compared with a
        // null pointer.
        if (c.status != 200) continue;
        EXPECT_EQ(response.content_type, c.mime) << c.path;
        EXPECT_EQ(response.body, c.body) << c.path;
        // Compared whole, so the policy is the one extra header and appears once.
        EXPECT_EQ(response.headers, (HttpHeaders{{"Content-Security-Policy", "default-src 'self'"}})) << c.path;
    }
    // "/" is looked up as "/index.html", hence that name twice. "/index-1.js" and "/assets" are
    // missing because they match no route: the prefix tested is "/assets/", with the slash.
    EXPECT_EQ(asked, (std::vector<std::string>{"/index.html", "/index.html", "/assets/index-1.js", "/assets/none.js",
                                               "/assets/broken.css"}));
    // HEAD takes the GET route. It asks for the index page again, so it has to come after the list
    // above is compared.
    EXPECT_EQ(bridge.handle({.method = "HEAD", .path = "/", .headers = {}, .body = {}}).status, 200);
}

}  // namespace
}  // namespace zpos::shell
