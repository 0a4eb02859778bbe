/*
 * Turns one HTTP request into one response by a fixed chain of checks: origin first, then path,
 * method and content type, and only then the body. A well-formed bridge call goes to the double or
 * to the router, as the command's route decides, and its outcome travels as a 200 reply; a
 * malformed request gets a plain-text refusal. The double keeps scripted answers and call log
 * behind one mutex, while router calls queue up behind another, so the two kinds do not wait for
 * each other.
 */
#include "test_bridge.h"

#include <fmt/format.h>

#include "base/json_in.h"
#include "base/text.h"
#include "opener.h"
#include "page_protocol.h"

namespace zpos::shell {

namespace {

constexpr std::string_view kJson = "application/json";
constexpr std::string_view kText = "text/plain; charset=utf-8";

// Texts go out as JSON even when a router error carries bytes that are not
// UTF-8 (an operating system's path, say): those become U+FFFD.
std::string json_text(const nlohmann::json& value) {
    // Compact output on one line, with non-ASCII text left as it is. The library's default handler
    // would throw on invalid UTF-8 here instead of replacing it.
    return value.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
}

HttpResponse refusal(int status, std::string_view reason) {
    return HttpResponse{
        .status = status, .content_type = std::string(kText), .body = std::string(reason), .headers = {}};
}

HttpResponse json_response(std::string body) {
    return HttpResponse{.status = 200, .content_type = std::string(kJson), .body = std::move(body), .headers = {}};
}

std::string_view trim_blanks(std::string_view text) {
    const auto first = text.find_first_not_of(" \t");
    // Blank text has to leave here: with first at npos, substr would throw.
    if (first == std::string_view::npos) return {};
    const auto last = text.find_last_not_of(" \t");
    return text.substr(first, last - first + 1);
}

std::vector<std::string_view> header_values(const HttpHeaders& headers, std::string_view name) {
    std::vector<std::string_view> values;
    // Bound by reference so that the views returned point into the caller's headers; they are good
    // only as long as those headers live.
    for (const auto& [key, value] : headers)
        if (ascii_iequals(key, name)) values.push_back(value);
    return values;
}

// "application/json", with any parameters ("; charset=utf-8") and the type in
// any letter case; nothing else, and not a missing header.
bool is_json_content_type(const HttpHeaders& headers) {
    const auto values = header_values(headers, "Content-Type");
    if (values.size() != 1) return false;
    const std::string_view value = values.front();
    // With no semicolon, find gives npos and the whole value is kept. For "application/json ;
    // charset=utf-8" it gives 17, and the blank left at the end is trimmed before comparing.
    return ascii_iequals(trim_blanks(value.substr(0, value.find(';'))), kJson);
}

// A page of any other origin must not drive the bridge or read the call log;
// a request without an Origin (a test's own client) is not from a page.
bool origin_allowed(const HttpHeaders& headers, std::string_view own_origin) {
    // Compared byte for byte, so a trailing slash or an empty value counts as foreign, and with
    // several Origin headers each one must match.
    for (const std::string_view origin : header_values(headers, "Origin"))
        if (origin != own_origin) return false;
    return true;
}

std::expected<Answer, std::string> read_answer(const nlohmann::json& entry) {
    if (!entry.is_object()) return std::unexpected("an answer must be an object with cmd and ok or err");
    const auto cmd = entry.find("cmd");
    if (cmd == entry.end() || !cmd->is_string()) return std::unexpected("an answer needs a text cmd");
    if (!TestDouble::handles(cmd->get_ref<const std::string&>()))
        return std::unexpected(fmt::format("{} is not answered by the test double", json_text(*cmd)));
    const auto ok = entry.find("ok");
    const auto err = entry.find("err");
    // Presence is what counts, not the value: {"ok": null} is a valid answer. Both missing or both
    // given make the two sides equal.
    if ((ok == entry.end()) == (err == entry.end()))
        return std::unexpected("an answer needs exactly one of ok and err");
    if (ok != entry.end()) return Answer(json_text(rec::with_plain_numbers(*ok)));
    if (!err->is_string()) return std::unexpected("err must be a text");
    return Answer(std::unexpected(err->get<std::string>()));
}

}  // namespace

bool TestDouble::handles(std::string_view command) { return route_of(command) != Route::Router; }

std::expected<void, std::string> TestDouble::queue(const nlohmann::json& answers) {
    // Entries are read into a side list first, so a bad one returns before the queues are touched.
    std::vector<std::pair<std::string, Answer>> read;
    const auto take = [&](const nlohmann::json& entry) -> std::expected<void, std::string> {
        auto answer = read_answer(entry);
        if (!answer) return std::unexpected(answer.error());
        // entry["cmd"] on a const value needs the key to exist, which read_answer has just made
        // sure of.
        read.emplace_back(entry["cmd"].get<std::string>(), std::move(*answer));
        return {};
    };
    if (answers.is_array()) {
        for (std::size_t i = 0; i < answers.size(); ++i)
            if (auto taken = take(answers[i]); !taken)
                return std::unexpected(fmt::format("answer {}: {}", i + 1, taken.error()));
    } else if (auto taken = take(answers); !taken) {
        return taken;
    }
    // One lock covers the whole batch, so batches from two threads do not interleave.
    std::lock_guard lock(mutex_);
    for (auto& [cmd, answer] : read) queued_[cmd].push_back(std::move(answer));
    return {};
}

Answer TestDouble::call(std::string_view command, const nlohmann::json& args) {
    // Held to the end, check_args_ included, so the check must not call back into this double.
    std::lock_guard lock(mutex_);
    calls_.push_back({{"cmd", std::string(command)}, {"args", rec::with_plain_numbers(args)}});
    // The desktop refuses before any dialog shows or anything is opened, so
    // a refused call uses up no scripted answer.
    if (check_args_)
        if (auto checked = check_args_(command, args); !checked) return std::unexpected(checked.error());
    if (route_of(command) == Route::OpenUrl)
        if (auto url = read_open_url(args); !url) return std::unexpected(url.error());
    const auto queue = queued_.find(command);
    // find does not create an entry for an unscripted command, and a queue that has run dry stays
    // in the map, so both cases are tested. "null" is JSON text, as an ok Answer carries.
    if (queue == queued_.end() || queue->second.empty()) return Answer("null");
    Answer answer = std::move(queue->second.front());
    queue->second.pop_front();
    return answer;
}

nlohmann::json TestDouble::calls() const {
    // The copy is made under the lock, so the caller can write it out while new calls are logged.
    std::lock_guard lock(mutex_);
    return calls_;
}

HttpResponse TestBridge::handle(const HttpRequest& request) {
    if (!origin_allowed(request.headers, options_.own_origin))
        return refusal(403, "requests from other origins are refused");

    const std::string_view path = request.path;
    const bool get = request.method == "GET" || request.method == "HEAD";
    const bool post = request.method == "POST";
    const auto wrong_method = [](std::string_view allow) {
        HttpResponse response = refusal(405, "method not allowed");
        response.headers.emplace_back("Allow", allow);
        return response;
    };

    if (path == "/bridge" || path == "/test/answers") {
        // The method is judged before the content type, so a GET here is a 405 whatever its
        // headers.
        if (!post) return wrong_method("POST");
        if (!is_json_content_type(request.headers)) return refusal(415, "the body must be sent as application/json");
        return path == "/bridge" ? bridge_call(request) : queue_answers(request);
    }
    if (path == "/test/calls") {
        if (!get) return wrong_method("GET, HEAD");
        return json_response(json_text(double_.calls()));
    }
    if (path == "/" || path == "/index.html" || path.starts_with("/assets/")) {
        if (!get) return wrong_method("GET, HEAD");
        return serve_file(path == "/" ? "/index.html" : path);
    }
    return refusal(404, "not found");
}

HttpResponse TestBridge::bridge_call(const HttpRequest& request) {
    // command, arguments and the iterators below can all refer into this value, so it has to
    // outlive the call.
    const auto read = rec::parse_incoming(request.body);
    // The window answers a message that nests too deeply; so does the bridge.
    if (!read && read.error() == rec::Unread::TooDeep)
        return json_response(reply_json(std::unexpected(std::string(kNestsTooDeeply))));
    if (!read) return refusal(400, "the body is not JSON");
    const nlohmann::json& message = *read;
    if (!message.is_object()) return refusal(400, "the body must be a JSON object");
    const auto cmd = message.find("cmd");
    if (cmd == message.end() || !cmd->is_string()) return refusal(400, "cmd must be a text");
    const auto args = message.find("args");
    if (args != message.end() && !args->is_object()) return refusal(400, "args must be an object");
    const nlohmann::json no_args = nlohmann::json::object();
    const nlohmann::json& arguments = args == message.end() ? no_args : *args;
    const std::string& command = cmd->get_ref<const std::string&>();

    // Done before router_mutex_ is taken, so a slow router call does not hold up the double.
    if (TestDouble::handles(command)) return json_response(reply_json(double_.call(command, arguments)));
    std::lock_guard lock(router_mutex_);
    return json_response(reply_json(options_.router(command, arguments)));
}

HttpResponse TestBridge::queue_answers(const HttpRequest& request) {
    const auto answers = rec::parse_incoming(request.body);
    if (!answers)
        return refusal(400, answers.error() == rec::Unread::TooDeep ? kNestsTooDeeply : "the body is not JSON");
    if (auto queued = double_.queue(*answers); !queued) return refusal(400, queued.error());
    return json_response("null");
}

HttpResponse TestBridge::serve_file(std::string_view asset_path) {
    if (!options_.files) return refusal(404, "not found");
    auto file = options_.files(asset_path);
    // The outer error means the file exists but could not be unpacked, the inner empty optional
    // that there is no such file.
    if (!file) return refusal(500, file.error());
    if (!*file) return refusal(404, "not found");
    HttpResponse response{
        .status = 200, .content_type = std::move((*file)->mime), .body = std::move((*file)->body), .headers = {}};
    if (!options_.content_security_policy.empty())
        response.headers.emplace_back("Content-Security-Policy", options_.content_security_policy);
    return response;
}

}  // namespace zpos::shell
