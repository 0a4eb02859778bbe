// The web interface as the program carries it: the page, its script and its
// style sheet, each brotli-compressed at build time.
#pragma once

#include <optional>
#include <span>
#include <string>
#include <string_view>

namespace zpos::ui {

struct Asset {
    std::string_view path;    // "index.html" or "assets/index-<hash>.js|css"
    std::string_view mime;    // "text/html", "text/javascript" or "text/css"
    std::string_view brotli;  // the file's bytes, brotli-compressed
};

// Every embedded file: "index.html", "assets/index-<hash>.js", "assets/index-<hash>.css".
std::span<const Asset> assets();

// The file at a request path ("" and "/" and "index.html" give the page; a
// leading "/" is ignored); null when none.
const Asset* find_asset(std::string_view path);

// The file's bytes; nothing when the compressed data is damaged.
std::optional<std::string> decompress(const Asset& asset);

// Base64 of the SHA-256 digest of the script bundle.
std::string_view script_sha256();

}  // namespace zpos::ui
