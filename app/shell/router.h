// The UI command router: one call from the page (a command name and a JSON
// object of arguments) answered as JSON text or an error text. Both front
// ends, the desktop window and the loopback test server, call only this.
#pragma once

#include <array>
#include <string_view>

#include <nlohmann/json.hpp>

#include "answer.h"
#include "app_state.h"

namespace zpos::shell {

// The commands the router answers, by name; any other is "Command {} not
// found". A command is answered only once it is listed here, and the
// argument matrix (hardening/) tries every one listed.
inline constexpr std::array<std::string_view, 9> kRouterCommands = {"pos",         "recent_shops", "shop_create",
                                                                    "shop_open",   "shop_demo",    "shop_close",
                                                                    "set_counter", "write_file",   "today_date"};

class Router {
public:
    explicit Router(AppState& state) : state_(state) {}
    // Never throws; calls are expected one at a time.
    Answer call(std::string_view command, const nlohmann::json& args);

private:
    AppState& state_;
};

}  // namespace zpos::shell
