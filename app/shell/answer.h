// What every call of the page is answered with, whichever front end or
// command answers it.
#pragma once

#include <expected>
#include <string>

namespace zpos::shell {

// The serialized JSON answer, or the error text the page shows.
using Answer = std::expected<std::string, std::string>;

}  // namespace zpos::shell
