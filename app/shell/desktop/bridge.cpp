/*
 * Turns the page's message text into a Call and sorts addresses and request paths. read_call
 * checks the outer shape and takes the route from the command name; arguments of a wrong type pass
 * through.
 */
#include "bridge.h"

#include "base/json_in.h"

namespace zpos::desktop {

using nlohmann::json;

std::expected<Call, std::string> read_call(std::string_view message_json) {
    auto read = rec::parse_incoming(message_json);
    // Excess depth is the one parse failure with its own text.
    if (!read && read.error() == rec::Unread::TooDeep) return std::unexpected(std::string(shell::kNestsTooDeeply));
    if (!read || !read->is_object()) return std::unexpected(std::string("invalid message: expected {cmd, args}"));
    json& message = *read;
    auto cmd = message.find("cmd");
    if (cmd == message.end() || !cmd->is_string())
        return std::unexpected(std::string("invalid message: expected {cmd, args}"));
    Call call;
    call.cmd = cmd->get<std::string>();
    call.route = shell::route_of(call.cmd);
    auto args = message.find("args");
    call.args = (args == message.end() || args->is_null()) ? json::object() : std::move(*args);
    return call;
}

bool is_embedded_page(std::string_view uri) { return uri.starts_with(kPageOrigin); }

std::string_view asset_path(std::string_view request_path) {
    return request_path == "/" ? std::string_view("/index.html") : request_path;
}

}  // namespace zpos::desktop
