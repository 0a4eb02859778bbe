#include "bridge.h"

#include <fmt/format.h>

#include "opener.h"

namespace zpos::desktop {

using nlohmann::json;

namespace {

constexpr std::string_view kDialogMessage = "plugin:dialog|message";
constexpr std::string_view kDialogOpen = "plugin:dialog|open";
constexpr std::string_view kDialogSave = "plugin:dialog|save";
constexpr std::string_view kOpenUrl = "plugin:opener|open_url";

std::string dump(const json& value) { return value.dump(-1, ' ', false, json::error_handler_t::replace); }

std::unexpected<std::string> invalid(std::string_view cmd, std::string_view key, std::string_view reason) {
    return std::unexpected(fmt::format("invalid args `{}` for command `{}`: {}", key, cmd, reason));
}

std::string wrong_type(const json& value, std::string_view expected) {
    return fmt::format("invalid type: {}, expected {}", value.type_name(), expected);
}

// The value of a required key, or the bridge's refusal.
std::expected<const json*, std::string> required(const json& args, std::string_view cmd, std::string_view key) {
    if (args.is_object())
        if (auto it = args.find(key); it != args.end()) return &*it;
    return invalid(cmd, key, fmt::format("command {} missing required key {}", cmd, key));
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

std::expected<const json*, std::string> options_of(const json& args, std::string_view cmd) {
    auto options = required(args, cmd, "options");
    if (!options) return std::unexpected(options.error());
    if (!(*options)->is_object()) return invalid(cmd, "options", wrong_type(**options, "an object"));
    return *options;
}

}  // namespace

Route route_of(std::string_view cmd) {
    if (cmd == kDialogMessage) return Route::DialogMessage;
    if (cmd == kDialogOpen) return Route::DialogOpen;
    if (cmd == kDialogSave) return Route::DialogSave;
    if (cmd == kOpenUrl) return Route::OpenUrl;
    if (cmd == "print_page") return Route::PrintPage;
    return Route::Router;
}

std::expected<Call, std::string> read_call(std::string_view message_json) {
    json message = json::parse(message_json, nullptr, false);
    if (!message.is_object()) return std::unexpected(std::string("invalid message: expected {cmd, args}"));
    auto cmd = message.find("cmd");
    if (cmd == message.end() || !cmd->is_string())
        return std::unexpected(std::string("invalid message: expected {cmd, args}"));
    Call call;
    call.cmd = cmd->get<std::string>();
    call.route = route_of(call.cmd);
    auto args = message.find("args");
    call.args = (args == message.end() || args->is_null()) ? json::object() : std::move(*args);
    return call;
}

std::string reply_json(const shell::Answer& answer) {
    if (answer) return fmt::format("{{\"ok\":{}}}", *answer);
    return dump(json{{"err", answer.error()}});
}

bool is_embedded_page(std::string_view uri) { return uri.starts_with(kPageOrigin); }

std::string_view asset_path(std::string_view request_path) {
    return request_path == "/" ? std::string_view("/index.html") : request_path;
}

std::expected<MessageRequest, std::string> read_message_request(const json& args) {
    auto message = required(args, kDialogMessage, "message");
    if (!message) return std::unexpected(message.error());
    if (!(*message)->is_string()) return invalid(kDialogMessage, "message", wrong_type(**message, "a string"));
    MessageRequest request{(*message)->get<std::string>(), {}};
    if (auto buttons = args.find("buttons"); buttons != args.end() && !buttons->is_null()) {
        if (!buttons->is_array()) return invalid(kDialogMessage, "buttons", wrong_type(*buttons, "a list"));
        for (const json& b : *buttons) {
            if (!b.is_string()) return invalid(kDialogMessage, "buttons", wrong_type(b, "a string"));
            request.buttons.push_back(b.get<std::string>());
        }
    }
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
    if (!filters) return invalid(kDialogOpen, "options", filters.error());
    request.filters = std::move(*filters);
    return request;
}

std::expected<SaveRequest, std::string> read_save_request(const json& args) {
    auto options = options_of(args, kDialogSave);
    if (!options) return std::unexpected(options.error());
    SaveRequest request;
    if (auto path = (*options)->find("defaultPath"); path != (*options)->end() && !path->is_null()) {
        if (!path->is_string())
            return invalid(kDialogSave, "options", "defaultPath: " + wrong_type(*path, "a string"));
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
    if (auto allowed = shell::check_open_url(text); !allowed) return std::unexpected(allowed.error());
    return text;
}

std::string optional_text_json(const std::string* text) { return text ? dump(json(*text)) : "null"; }

}  // namespace zpos::desktop
