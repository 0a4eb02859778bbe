/*
 * Turns a page call's JSON arguments into typed requests, and answers back into the JSON the page
 * receives. A command name is mapped to a route; the reader for a window route pulls out its keys
 * and returns a filled request or a refusal text, stopping at the first thing wrong.
 * check_window_args runs those same readers and keeps just the refusal, so checking a call and
 * reading it cannot disagree. A JSON value's type is tested before it is converted, so a wrong
 * type gives a refusal and not an exception. No state is kept between calls.
 */
#include "page_protocol.h"

#include <fmt/format.h>

#include "base/json_in.h"
#include "opener.h"

namespace zpos::shell {

using nlohmann::json;

namespace {

constexpr std::string_view kDialogMessage = "plugin:dialog|message";
constexpr std::string_view kDialogOpen = "plugin:dialog|open";
constexpr std::string_view kDialogSave = "plugin:dialog|save";
constexpr std::string_view kOpenUrl = "plugin:opener|open_url";
constexpr std::string_view kPrintPage = "print_page";

// Writes one line and leaves non-ASCII text as it is. The replace handler matters: the default one
// throws on bytes that are not UTF-8, and an error text may hold such bytes.
std::string dump(const json& value) { return value.dump(-1, ' ', false, json::error_handler_t::replace); }

std::unexpected<std::string> invalid(std::string_view cmd, std::string_view key, std::string_view reason) {
    return std::unexpected(invalid_args(cmd, key, reason));
}

std::string wrong_type(const json& value, std::string_view expected) {
    return fmt::format("invalid type: {}, expected {}", rec::sent_type_name(value), expected);
}

// The value of a required key, or the refusal.
std::expected<const json*, std::string> required(const json& args, std::string_view cmd, std::string_view key) {
    // Arguments that are not an object count as lacking the key, so [] and {} get the same
    // refusal. The pointer returned leads into args, which must outlive it.
    if (args.is_object())
        if (auto it = args.find(key); it != args.end()) return &*it;
    return std::unexpected(missing_key(cmd, key));
}

// Filters as the page sends them: [{name, extensions: [..]}]; absent or null
// means no filter.
std::expected<std::vector<FileFilter>, std::string> read_filters(const json& options) {
    std::vector<FileFilter> filters;
    auto it = options.find("filters");
    if (it == options.end() || it->is_null()) return filters;
    if (!it->is_array()) return std::unexpected("filters: " + wrong_type(*it, "a list"));
    for (const json& f : *it) {
        if (!f.is_object()) return std::unexpected("filters: " + wrong_type(f, "an object"));
        // The name is looked at before the extensions, so an empty filter object is refused for
        // its name. Other keys in the filter are ignored.
        auto name = f.find("name");
        if (name == f.end()) return std::unexpected(std::string("filters: missing field `name`"));
        if (!name->is_string()) return std::unexpected("filters: name: " + wrong_type(*name, "a string"));
        auto exts = f.find("extensions");
        if (exts == f.end()) return std::unexpected(std::string("filters: missing field `extensions`"));
        if (!exts->is_array()) return std::unexpected("filters: extensions: " + wrong_type(*exts, "a list"));
        FileFilter filter{name->get<std::string>(), {}};
        for (const json& e : *exts) {
            if (!e.is_string()) return std::unexpected("filters: extensions: " + wrong_type(e, "a string"));
            filter.extensions.push_back(e.get<std::string>());
        }
        filters.push_back(std::move(filter));
    }
    return filters;
}

// The result points into args, as with required. Null options are refused, while a null for a key
// inside them reads as absent.
std::expected<const json*, std::string> options_of(const json& args, std::string_view cmd) {
    auto options = required(args, cmd, "options");
    if (!options) return std::unexpected(options.error());
    if (!(*options)->is_object()) return invalid(cmd, "options", wrong_type(**options, "an object"));
    return *options;
}

}  // namespace

Route route_of(std::string_view command) {
    if (command == kDialogMessage) return Route::DialogMessage;
    if (command == kDialogOpen) return Route::DialogOpen;
    if (command == kDialogSave) return Route::DialogSave;
    if (command == kOpenUrl) return Route::OpenUrl;
    if (command == kPrintPage) return Route::PrintPage;
    return Route::Router;
}

std::string reply_json(const Answer& answer) {
    // The answer is not parsed or checked, so it must already be one whole JSON value. The doubled
    // braces are fmt's escape for single ones: an answer of null gives {"ok":null}.
    if (answer) return fmt::format("{{\"ok\":{}}}", *answer);
    return dump(json{{"err", answer.error()}});
}

std::string invalid_args(std::string_view command, std::string_view key, std::string_view reason) {
    return fmt::format("invalid args `{}` for command `{}`: {}", key, command, reason);
}

// The key and the command both appear twice, because the reason is a sentence of its own inside
// the outer text.
std::string missing_key(std::string_view command, std::string_view key) {
    return invalid_args(command, key, fmt::format("command {} missing required key {}", command, key));
}

std::expected<MessageRequest, std::string> read_message_request(const json& args) {
    auto message = required(args, kDialogMessage, "message");
    if (!message) return std::unexpected(message.error());
    if (!(*message)->is_string()) return invalid(kDialogMessage, "message", wrong_type(**message, "a string"));
    MessageRequest request{(*message)->get<std::string>(), {}};
    // Calling find on args needs an object, which required has already established by finding the
    // message.
    if (auto buttons = args.find("buttons"); buttons != args.end() && !buttons->is_null()) {
        if (!buttons->is_array()) return invalid(kDialogMessage, "buttons", wrong_type(*buttons, "a list"));
        for (const json& b : *buttons) {
            if (!b.is_string()) return invalid(kDialogMessage, "buttons", wrong_type(b, "a string"));
            request.buttons.push_back(b.get<std::string>());
        }
    }
    // Covers an empty list as well as a missing or null one, so a request that reads has at least
    // one button.
    if (request.buttons.empty()) request.buttons.push_back("OK");
    return request;
}

std::expected<OpenRequest, std::string> read_open_request(const json& args) {
    auto options = options_of(args, kDialogOpen);
    if (!options) return std::unexpected(options.error());
    OpenRequest request;
    if (auto dir = (*options)->find("directory"); dir != (*options)->end() && !dir->is_null()) {
        if (!dir->is_boolean()) return invalid(kDialogOpen, "options", "directory: " + wrong_type(*dir, "a boolean"));
        request.directory = dir->get<bool>();
    }
    auto filters = read_filters(**options);
    // read_filters does not know the command, so its text is wrapped here under the key options.
    if (!filters) return invalid(kDialogOpen, "options", filters.error());
    request.filters = std::move(*filters);
    return request;
}

std::expected<SaveRequest, std::string> read_save_request(const json& args) {
    auto options = options_of(args, kDialogSave);
    if (!options) return std::unexpected(options.error());
    SaveRequest request;
    if (auto path = (*options)->find("defaultPath"); path != (*options)->end() && !path->is_null()) {
        if (!path->is_string()) return invalid(kDialogSave, "options", "defaultPath: " + wrong_type(*path, "a string"));
        request.default_path = path->get<std::string>();
    }
    auto filters = read_filters(**options);
    if (!filters) return invalid(kDialogSave, "options", filters.error());
    request.filters = std::move(*filters);
    return request;
}

std::expected<std::string, std::string> read_open_url(const json& args) {
    auto url = required(args, kOpenUrl, "url");
    if (!url) return std::unexpected(url.error());
    if (!(*url)->is_string()) return invalid(kOpenUrl, "url", wrong_type(**url, "a string"));
    std::string text = (*url)->get<std::string>();
    // This refusal goes out as it is, without the "invalid args" wording, since the argument did
    // read and only the link was turned down.
    if (auto allowed = check_open_url(text); !allowed) return std::unexpected(allowed.error());
    return text;
}

std::expected<void, std::string> check_window_args(std::string_view command, const json& args) {
    const auto refused = [](const auto& read) -> std::expected<void, std::string> {
        if (!read) return std::unexpected(read.error());
        return {};
    };
    switch (route_of(command)) {
        case Route::DialogMessage: return refused(read_message_request(args));
        case Route::DialogOpen: return refused(read_open_request(args));
        case Route::DialogSave: return refused(read_save_request(args));
        case Route::OpenUrl: return refused(read_open_url(args));
        case Route::PrintPage:
        case Route::Router: return {};
    }
    return {};
}

// A null pointer gives null, while an empty string gives a pair of quotes, so the page can tell
// the two apart.
std::string optional_text_json(const std::string* text) { return text ? dump(json(*text)) : "null"; }

}  // namespace zpos::shell
