// The UI command router: one call from the page (a command name and a JSON
// object of arguments) answered as JSON text or an error text. Both front
// ends, the desktop window and the loopback test server, call only this.
#pragma once

#include <string_view>

#include <nlohmann/json.hpp>

#include "answer.h"
#include "app_state.h"

namespace zpos::shell {

class Router {
public:
    explicit Router(AppState& state) : state_(state) {}
    // Never throws; calls are expected one at a time.
    Answer call(std::string_view command, const nlohmann::json& args);

private:
    AppState& state_;
};

}  // namespace zpos::shell
