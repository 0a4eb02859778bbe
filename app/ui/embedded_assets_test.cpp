/*
 * Checks the embedded files as the program would serve them, mostly on their decompressed bytes.
 * The tests tie the pieces together: the page must name the script and style sheet by their table
 * paths, and the published digest must match the script's decoded bytes. Lookups are compared by
 * pointer, so equal results mean the same table entry. The damage test builds its own assets from
 * altered copies of the script's compressed data.
 */
#include "embedded_assets.h"

#include <regex>
#include <string>

#include <gtest/gtest.h>
#include <openssl/evp.h>

namespace {

using zpos::ui::Asset;

std::string sha256_base64(const std::string& bytes) {
    unsigned char digest[EVP_MAX_MD_SIZE];
    unsigned int length = 0;
    EVP_Digest(bytes.data(), bytes.size(), digest, &length, EVP_sha256(), nullptr);
    // Base64 turns every 3 bytes, or part of 3, into 4 characters, and EVP_EncodeBlock adds a
    // terminating zero. For 32 bytes that is 4 * 11 + 1 = 45; the returned length, 44, then trims
    // the zero.
    std::string text(4 * ((length + 2) / 3) + 1, '\0');
    text.resize(static_cast<std::size_t>(
        EVP_EncodeBlock(reinterpret_cast<unsigned char*>(text.data()), digest, static_cast<int>(length))));
    return text;
}

const Asset* asset_of_mime(std::string_view mime) {
    for (const auto& a : zpos::ui::assets()) {
        // The loop variable is a reference, so this address is that of the table's entry and
        // outlives the loop.
        if (a.mime == mime) return &a;
    }
    return nullptr;
}

std::string bytes_of(const Asset& a) {
    auto text = zpos::ui::decompress(a);
    // EXPECT rather than ASSERT, which cannot be used in a function returning a value. After a
    // failure the caller goes on with an empty string.
    EXPECT_TRUE(text.has_value()) << a.path;
    return text.value_or("");
}

TEST(EmbeddedAssets, HoldsThePageOneScriptAndOneStyleSheet) {
    const auto all = zpos::ui::assets();
    ASSERT_EQ(all.size(), 3u);
    const std::regex hashed_js("assets/index-[A-Za-z0-9_-]+\\.js");
    const std::regex hashed_css("assets/index-[A-Za-z0-9_-]+\\.css");
    for (const auto& a : all) {
        const std::string path(a.path);
        if (a.mime == "text/html") {
            EXPECT_EQ(path, "index.html");
        } else if (a.mime == "text/javascript") {
            EXPECT_TRUE(std::regex_match(path, hashed_js)) << path;
        } else {
            EXPECT_EQ(a.mime, "text/css");
            EXPECT_TRUE(std::regex_match(path, hashed_css)) << path;
        }
        EXPECT_FALSE(bytes_of(a).empty()) << path;
        EXPECT_LT(a.brotli.size(), bytes_of(a).size()) << path;
    }
}

TEST(EmbeddedAssets, PageRefersToTheEmbeddedScriptAndStyleSheet) {
    const auto* script = asset_of_mime("text/javascript");
    const auto* style = asset_of_mime("text/css");
    ASSERT_NE(script, nullptr);
    ASSERT_NE(style, nullptr);
    const auto page = bytes_of(*zpos::ui::find_asset("index.html"));
    EXPECT_NE(page.find("<title>ZAVRELO POS</title>"), std::string::npos);
    // Table paths have no leading slash, so it is added here. The closing quote makes the whole
    // path match, not just its beginning.
    EXPECT_NE(page.find("<script type=\"module\" src=\"/" + std::string(script->path) + "\""), std::string::npos)
        << page;
    EXPECT_NE(page.find("<link rel=\"stylesheet\" href=\"/" + std::string(style->path) + "\""), std::string::npos)
        << page;
    EXPECT_NE(page.find("<div id=\"app\"></div>"), std::string::npos);
    EXPECT_NE(page.find("<div id=\"print\"></div>"), std::string::npos);
    // One script and nothing inline: the policy pins that script by its digest.
    std::size_t scripts = 0;
    for (auto at = page.find("<script"); at != std::string::npos; at = page.find("<script", at + 1)) ++scripts;
    EXPECT_EQ(scripts, 1u);
    EXPECT_EQ(page.find("modulepreload"), std::string::npos);
}

TEST(EmbeddedAssets, DigestIsThatOfTheScriptBytes) {
    const auto* script = asset_of_mime("text/javascript");
    ASSERT_NE(script, nullptr);
    EXPECT_EQ(zpos::ui::script_sha256(), sha256_base64(bytes_of(*script)));
    EXPECT_EQ(zpos::ui::script_sha256().size(), 44u);
}

TEST(EmbeddedAssets, NothingLoadsFromTheNetwork) {
    // Matches an address with a host, with or without a scheme, in src, href or url(), and any
    // @import. For example src="//host/a.js" matches, while src="/assets/a.js" does not, having a
    // single slash. A bare address elsewhere in the text is not matched.
    const std::regex remote(R"((src|href)\s*=\s*["']?\s*(https?:)?//|url\(\s*["']?\s*(https?:)?//|@import)",
                            std::regex::icase);
    for (const auto& a : zpos::ui::assets()) {
        const auto text = bytes_of(a);
        std::smatch m;
        EXPECT_FALSE(std::regex_search(text, m, remote)) << a.path << ": " << m.str();
    }
}

TEST(EmbeddedAssets, FindsFilesByRequestPath) {
    const auto* page = zpos::ui::find_asset("index.html");
    ASSERT_NE(page, nullptr);
    for (const char* p : {"", "/", "/index.html"}) EXPECT_EQ(zpos::ui::find_asset(p), page) << p;
    const auto* script = asset_of_mime("text/javascript");
    ASSERT_NE(script, nullptr);
    EXPECT_EQ(zpos::ui::find_asset("/" + std::string(script->path)), script);
    EXPECT_EQ(zpos::ui::find_asset(script->path), script);
    // Near misses: an unknown name, a bare folder, a second slash, other letter case, and a script
    // name without its hash.
    for (const char* p : {"/favicon.ico", "assets/", "//index.html", "INDEX.HTML", "/assets/index.js"}) {
        EXPECT_EQ(zpos::ui::find_asset(p), nullptr) << p;
    }
}

TEST(EmbeddedAssets, DamagedDataDecompressesToNothing) {
    const auto* script = asset_of_mime("text/javascript");
    ASSERT_NE(script, nullptr);
    const std::string whole(script->brotli);
    // Half a stream leaves the decoder waiting for input; the extra byte below leaves input unread
    // after a complete stream. Both must give nothing.
    const std::string truncated = whole.substr(0, whole.size() / 2);
    const std::string trailing = whole + "x";
    std::string flipped = whole;
    // XOR with a non-zero value always changes the byte, so the data surely differs from the
    // original.
    flipped[flipped.size() / 3] = static_cast<char>(flipped[flipped.size() / 3] ^ 0x5a);
    // A flipped byte may still decode by chance; it must never give the original.
    if (const auto out = zpos::ui::decompress({script->path, script->mime, flipped})) {
        EXPECT_NE(*out, bytes_of(*script));
    }
    EXPECT_FALSE(zpos::ui::decompress({script->path, script->mime, truncated}).has_value());
    EXPECT_FALSE(zpos::ui::decompress({script->path, script->mime, trailing}).has_value());
}

}  // namespace
