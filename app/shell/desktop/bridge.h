// What the desktop window does with one message of the page, kept free of
// GTK so it can be tested without a display: which calls the window answers
// itself and which go to the router, how their arguments read, what the
// reply looks like, and which addresses count as the program's own page.
#pragma once

#include <expected>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

#include "answer.h"

namespace zpos::desktop {

// The scheme and host the embedded interface is served from.
inline constexpr std::string_view kPageScheme = "zpos";
inline constexpr std::string_view kPageOrigin = "zpos://app/";

// Where a call is answered. Dialogs, the link opener and printing need the
// window, so they run on the main thread; everything else is the router's.
enum class Route { Router, DialogMessage, DialogOpen, DialogSave, OpenUrl, PrintPage };

struct Call {
    std::string cmd;
    nlohmann::json args;  // an object unless the page sent something else
    Route route = Route::Router;
};

Route route_of(std::string_view cmd);

// Reads the page's message {cmd, args} from its JSON text; args defaults to
// an empty object. Refuses a message of any other shape.
std::expected<Call, std::string> read_call(std::string_view message_json);

// The reply the page's promise resolves to: {"ok": answer} with the router's
// JSON text spliced in unchanged, or {"err": text}.
std::string reply_json(const shell::Answer& answer);

// True only for addresses of the embedded interface. The page holds the
// command bridge, so nothing else may be shown in the view or send commands.
bool is_embedded_page(std::string_view uri);

// The path of an embedded file for a request path: the page itself for "/".
std::string_view asset_path(std::string_view request_path);

struct FileFilter {
    std::string name;
    std::vector<std::string> extensions;  // without the dot
};

// "plugin:dialog|message" {message, buttons?}: buttons is a list of labels,
// one "OK" when absent; the answer is the label pressed.
struct MessageRequest {
    std::string message;
    std::vector<std::string> buttons;
};

// "plugin:dialog|open" {options: {filters} or {directory: true}}.
struct OpenRequest {
    bool directory = false;
    std::vector<FileFilter> filters;
};

// "plugin:dialog|save" {options: {defaultPath, filters}}.
struct SaveRequest {
    std::string default_path;
    std::vector<FileFilter> filters;
};

// Each refuses missing keys and wrong types with the bridge's
// "invalid args `{}` for command `{}`: {}" text.
std::expected<MessageRequest, std::string> read_message_request(const nlohmann::json& args);
std::expected<OpenRequest, std::string> read_open_request(const nlohmann::json& args);
std::expected<SaveRequest, std::string> read_save_request(const nlohmann::json& args);

// "plugin:opener|open_url" {url}: the URL once the shared allow-list passes
// it. A handler named in `with` is not honoured: links always go to the
// desktop's default handler.
std::expected<std::string, std::string> read_open_url(const nlohmann::json& args);

// The answer of a dialog: the chosen path or label, or null when dismissed.
std::string optional_text_json(const std::string* text);

}  // namespace zpos::desktop
