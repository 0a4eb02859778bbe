#include "router.h"

#include <fmt/format.h>

namespace zpos::shell {

Answer Router::call(std::string_view command, const nlohmann::json& args) {
    (void)args;
    (void)state_;
    return std::unexpected(fmt::format("Command {} not found", command));
}

}  // namespace zpos::shell
