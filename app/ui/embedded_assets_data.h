// The table that the build generates from the built interface; only
// embedded_assets.cpp reads it.
#pragma once

#include <cstddef>

namespace zpos::ui::generated {

struct RawAsset {
    const char* path;
    const char* mime;
    const unsigned char* data;
    std::size_t size;
};

extern const RawAsset kAssets[];
extern const std::size_t kAssetCount;
extern const char kScriptSha256[];

}  // namespace zpos::ui::generated
