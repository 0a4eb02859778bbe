// The page's side of every call, the same in both front ends: which calls
// the window answers itself and which go to the router, how the window's
// calls read their arguments, the "invalid args" refusal, and the reply the
// page's promise resolves to. Free of GTK and of HTTP, so the desktop window
// and the loopback test server answer from this one description.
#pragma once

#include <expected>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

#include "answer.h"

namespace zpos::shell {

// Where a call is answered. Dialogs, the link opener and printing need the
// window (or the test server's stand-in for it); everything else is the
// router's.
enum class Route { Router, DialogMessage, DialogOpen, DialogSave, OpenUrl, PrintPage };

// The route of a command name; names match exactly or not at all.
Route route_of(std::string_view command);

// The reply the page's promise resolves to: {"ok": answer} with the JSON
// text spliced in unchanged, or {"err": text}. Bytes of an error text that
// are not UTF-8 (an operating system's path, say) become U+FFFD.
std::string reply_json(const Answer& answer);

// The refusal of a call whose argument `key` does not read:
// "invalid args `key` for command `command`: reason".
std::string invalid_args(std::string_view command, std::string_view key, std::string_view reason);

// The refusal of a call without the required argument `key`, or whose
// arguments are not an object at all.
std::string missing_key(std::string_view command, std::string_view key);

// The answer to a message that nests deeper than any the page sends, in
// both front ends.
inline constexpr std::string_view kNestsTooDeeply = "the request nests too deeply";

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

// Each refuses missing keys and wrong types with the invalid_args text.
std::expected<MessageRequest, std::string> read_message_request(const nlohmann::json& args);
std::expected<OpenRequest, std::string> read_open_request(const nlohmann::json& args);
std::expected<SaveRequest, std::string> read_save_request(const nlohmann::json& args);

// "plugin:opener|open_url" {url}: the URL once the shared allow-list passes
// it. A handler named in `with` is not honoured: links always go to the
// desktop's default handler.
std::expected<std::string, std::string> read_open_url(const nlohmann::json& args);

// Reads the arguments of a call the window answers, as the window reads
// them, and gives the window's refusal. Printing takes no arguments, and a
// router call's arguments are the router's to read.
std::expected<void, std::string> check_window_args(std::string_view command, const nlohmann::json& args);

// The answer of a dialog: the chosen path or label, or null when dismissed.
std::string optional_text_json(const std::string* text);

}  // namespace zpos::shell
