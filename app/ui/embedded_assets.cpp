/*
 * Serves files compiled into the program from one table, built at first use from generated arrays
 * and never changed after. Lookups hand out pointers and spans into that table, so they stay valid
 * until static objects are destroyed. Nothing is decompressed until a caller passes an asset on,
 * and each such call decodes it again.
 */
#include "embedded_assets.h"

#include <array>
#include <cstdint>
#include <vector>

#include <brotli/decode.h>

#include "embedded_assets_data.h"

namespace zpos::ui {
namespace {

std::vector<Asset> build_table() {
    std::vector<Asset> table;
    table.reserve(generated::kAssetCount);
    for (std::size_t i = 0; i < generated::kAssetCount; ++i) {
        const auto& raw = generated::kAssets[i];
        // Only views are stored, no bytes copied. The size is passed because compressed data may
        // contain zero bytes.
        table.push_back({raw.path, raw.mime, std::string_view(reinterpret_cast<const char*>(raw.data), raw.size)});
    }
    return table;
}

const std::vector<Asset>& table() {
    static const std::vector<Asset> t = build_table();
    return t;
}

}  // namespace

std::span<const Asset> assets() { return table(); }

const Asset* find_asset(std::string_view path) {
    // Just one slash goes: "//index.html" becomes "/index.html" and matches nothing.
    if (path.starts_with('/')) path.remove_prefix(1);
    if (path.empty()) path = "index.html";
    for (const auto& asset : table()) {
        if (asset.path == path) return &asset;
    }
    return nullptr;
}

std::optional<std::string> decompress(const Asset& asset) {
    BrotliDecoderState* state = BrotliDecoderCreateInstance(nullptr, nullptr, nullptr);
    if (state == nullptr) return std::nullopt;
    std::string out;
    std::array<char, 16384> chunk{};
    const auto* next_in = reinterpret_cast<const std::uint8_t*>(asset.brotli.data());
    std::size_t avail_in = asset.brotli.size();
    BrotliDecoderResult result = BROTLI_DECODER_RESULT_NEEDS_MORE_OUTPUT;
    // All input is offered at once, so a decoder asking for more input has met a truncated stream
    // and ends the loop.
    while (result == BROTLI_DECODER_RESULT_NEEDS_MORE_OUTPUT) {
        auto* next_out = reinterpret_cast<std::uint8_t*>(chunk.data());
        std::size_t avail_out = chunk.size();
        result = BrotliDecoderDecompressStream(state, &avail_in, &next_in, &avail_out, &next_out, nullptr);
        out.append(chunk.data(), chunk.size() - avail_out);
    }
    BrotliDecoderDestroyInstance(state);
    // Anything but a complete stream with no bytes left over is damage.
    if (result != BROTLI_DECODER_RESULT_SUCCESS || avail_in != 0) return std::nullopt;
    return out;
}

std::string_view script_sha256() { return generated::kScriptSha256; }

}  // namespace zpos::ui
