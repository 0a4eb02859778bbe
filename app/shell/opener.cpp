#include "opener.h"

#include <algorithm>

#include <fmt/format.h>

#include "base/text.h"

namespace zpos::shell {

namespace {

bool starts_with_ci(std::string_view text, std::string_view prefix) {
    return text.size() >= prefix.size() && ascii_iequals(text.substr(0, prefix.size()), prefix);
}

bool allowed(std::string_view url) {
    // A browser strips or skips these before parsing, so "wa.me\t.evil.com"
    // would reach a different host than the one checked here.
    const bool has_blank_or_control = std::any_of(url.begin(), url.end(), [](char c) {
        const auto byte = static_cast<unsigned char>(c);
        return byte <= 0x20 || byte == 0x7f;
    });
    if (has_blank_or_control) return false;
    if (starts_with_ci(url, "sms:")) return true;
    if (!starts_with_ci(url, "https://")) return false;
    // The whole authority must be the host: a user part ("user@wa.me"), a
    // port, a longer name ("wa.me.evil.com") or any escape does not match.
    const std::string_view rest = url.substr(8);
    const std::string_view authority = rest.substr(0, rest.find_first_of("/?#"));
    return ascii_iequals(authority, "wa.me");
}

}  // namespace

std::expected<void, std::string> check_open_url(std::string_view url) {
    if (allowed(url)) return {};
    return std::unexpected(fmt::format("not allowed to open url {}", url));
}

}  // namespace zpos::shell
