// Which links the page may have the desktop open. Both front ends ask this
// one function before handing a link to the desktop's default handler.
#pragma once

#include <expected>
#include <string>
#include <string_view>

namespace zpos::shell {

// Allows exactly two kinds of link: a WhatsApp click-to-chat address
// (https, host exactly "wa.me", no user part, no port) and an "sms:" link.
// Everything else, and any link holding white space or control characters
// (which browsers drop or reinterpret), is refused with the text the page
// shows.
std::expected<void, std::string> check_open_url(std::string_view url);

}  // namespace zpos::shell
