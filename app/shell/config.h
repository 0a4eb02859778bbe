// The program's fixed configuration: its identity, its one window and the
// security policy of its page. Nothing here can change at run time.
#pragma once

#include <string>
#include <string_view>

namespace zpos::shell {

struct WindowConfig {
    std::string_view label;    // "main"
    std::string_view content;  // the page of the embedded assets it shows
    std::string_view title;
    int width = 0;  // inner size in logical pixels
    int height = 0;
    int min_width = 0;
    int min_height = 0;
    bool centred = false;
};

struct AppConfig {
    std::string_view product_name;
    std::string_view version;
    std::string_view identifier;  // also names the application data directory
    std::string_view description;
    std::string_view program_name;
    WindowConfig main_window;
    // The policy served with the page, script directive and digest included.
    std::string content_security_policy;
};

// The policy for a page whose one script has this SHA-256 digest (Base64):
// everything from the embedded assets only, inline styles allowed, images
// also from data URLs, and the script pinned by its digest.
std::string content_security_policy(std::string_view script_sha256_base64);

// This build's configuration, with the digest of the embedded script.
const AppConfig& app_config();

}  // namespace zpos::shell
