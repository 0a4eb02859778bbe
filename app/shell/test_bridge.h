// The request handling of the loopback test server, kept free of sockets and
// of GTK so every decision can be tested by calling one function: which
// requests are refused and with what status, how a bridge call is answered,
// and the scriptable stand-in for the window's dialogs, link opener and
// printing.
#pragma once

#include <deque>
#include <expected>
#include <functional>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include <nlohmann/json.hpp>

#include "answer.h"

namespace zpos::shell {

// Header names compare without regard to ASCII case, as HTTP has it.
using HttpHeaders = std::vector<std::pair<std::string, std::string>>;

struct HttpRequest {
    std::string method;  // "GET", "POST", ...
    std::string path;    // without the query
    HttpHeaders headers;
    std::string body;
};

struct HttpResponse {
    int status = 200;
    std::string content_type;
    std::string body;
    HttpHeaders headers;  // beyond the content type
};

// An embedded file ready to send.
struct ServedFile {
    std::string mime;
    std::string body;
};

// Looks up an embedded file by its asset path ("/index.html",
// "/assets/..."): the file, nullopt when there is none, or an error text
// when it is there but cannot be unpacked.
using FileSource = std::function<std::expected<std::optional<ServedFile>, std::string>(std::string_view path)>;

// Where a bridge call goes when the double does not take it: the router.
using CommandCall = std::function<Answer(std::string_view command, const nlohmann::json& args)>;

// Reads a double command's arguments as the desktop would, answering the
// desktop's refusal for arguments it would not take.
using ArgumentCheck =
    std::function<std::expected<void, std::string>(std::string_view command, const nlohmann::json& args)>;

// Stands in for what needs a window: "plugin:dialog|message",
// "plugin:dialog|open", "plugin:dialog|save", "plugin:opener|open_url" and
// "print_page". Tests script its answers; every call it receives is logged.
class TestDouble {
public:
    explicit TestDouble(ArgumentCheck check_args = nullptr) : check_args_(std::move(check_args)) {}

    // True for the commands the double answers in place of the router.
    static bool handles(std::string_view command);

    // Queues answers from one {"cmd", "ok": value} or {"cmd", "err": text},
    // or a list of them; either all are queued or, on the first bad entry,
    // none, and the reason is returned.
    std::expected<void, std::string> queue(const nlohmann::json& answers);

    // Logs the call, then answers it: arguments the desktop would refuse, or
    // a link the allow-list refuses, get the desktop's refusal; otherwise the
    // oldest queued answer for the command, used once, or null when none is
    // queued.
    Answer call(std::string_view command, const nlohmann::json& args);

    // Every call received so far, oldest first, as [{"cmd", "args"}]; an
    // integer beyond 64 bits in the arguments shows as a plain parse has it.
    nlohmann::json calls() const;

private:
    ArgumentCheck check_args_;
    mutable std::mutex mutex_;
    std::map<std::string, std::deque<Answer>, std::less<>> queued_;
    nlohmann::json calls_ = nlohmann::json::array();
};

struct TestBridgeOptions {
    CommandCall router;
    // "http://127.0.0.1:PORT": the only Origin a request may carry.
    std::string own_origin;
    // Without one, no embedded file is served.
    FileSource files;
    // Sent with every embedded file, as the desktop sends it.
    std::string content_security_policy;
    // Without one, only the opener's link is checked.
    ArgumentCheck check_args;
};

// The server's whole behaviour, one request at a time:
//   POST /bridge        {"cmd", "args"?} -> 200 {"ok": answer} or {"err": text}
//   POST /test/answers  queue the double's answers -> 200 null
//   GET  /test/calls    -> 200 the double's call log
//   GET  /, /index.html, /assets/...  the embedded interface
// A foreign Origin is refused with 403 before anything else, an unknown path
// with 404, another method with 405, a POST whose Content-Type is not
// application/json with 415 and a body of the wrong shape with 400. A body
// that nests too deeply is answered as the window answers it, 200 {"err":
// kNestsTooDeeply}, on /bridge, and refused with 400 and that text on
// /test/answers.
class TestBridge {
public:
    explicit TestBridge(TestBridgeOptions options) : options_(std::move(options)), double_(options_.check_args) {}

    // Safe to call from several threads; router calls still run one at a
    // time, as they do in the window.
    HttpResponse handle(const HttpRequest& request);

    TestDouble& test_double() { return double_; }

private:
    HttpResponse bridge_call(const HttpRequest& request);
    HttpResponse queue_answers(const HttpRequest& request);
    HttpResponse serve_file(std::string_view asset_path);

    TestBridgeOptions options_;
    TestDouble double_;
    std::mutex router_mutex_;
};

}  // namespace zpos::shell
