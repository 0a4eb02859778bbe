// What the desktop window does with one message of the page before the page
// protocol answers it, kept free of GTK so it can be tested without a
// display: how the message reads, and which addresses count as the
// program's own page.
#pragma once

#include <expected>
#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

#include "page_protocol.h"

namespace zpos::desktop {

// The scheme and host the embedded interface is served from.
inline constexpr std::string_view kPageScheme = "zpos";
inline constexpr std::string_view kPageOrigin = "zpos://app/";

struct Call {
    std::string cmd;
    nlohmann::json args;  // an object unless the page sent something else
    shell::Route route = shell::Route::Router;
};

// Reads the page's message {cmd, args} from its JSON text; args defaults to
// an empty object. Refuses a message of any other shape, and one that nests
// too deeply with the page protocol's kNestsTooDeeply.
std::expected<Call, std::string> read_call(std::string_view message_json);

// True only for addresses of the embedded interface. The page holds the
// command bridge, so nothing else may be shown in the view or send commands.
bool is_embedded_page(std::string_view uri);

// The path of an embedded file for a request path: the page itself for "/".
std::string_view asset_path(std::string_view request_path);

}  // namespace zpos::desktop
