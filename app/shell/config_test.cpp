/*
 * Checks the fixed configuration against literal values, then ties the digest in the page policy
 * to the script bytes really embedded. The digest is computed here with OpenSSL from the
 * decompressed asset, so the value script_sha256 reports is compared with an independent one.
 */
#include "config.h"

#include <string>

#include <gtest/gtest.h>
#include <openssl/evp.h>

#include "embedded_assets.h"

namespace zpos::shell {
namespace {

std::string sha256_base64(std::string_view bytes) {
    unsigned char digest[EVP_MAX_MD_SIZE];
    unsigned int size = 0;
    EVP_Digest(bytes.data(), bytes.size(), digest, &size, EVP_sha256(), nullptr);
    // Base64 writes 4 characters for every 3 bytes begun, and EVP_EncodeBlock adds a NUL. A
    // 32-byte digest needs 4 * 11 + 1 = 45 characters; the resize to the written count, 44, drops
    // the NUL.
    std::string text(4 * ((size + 2) / 3) + 1, '\0');
    const int written = EVP_EncodeBlock(reinterpret_cast<unsigned char*>(text.data()), digest, static_cast<int>(size));
    text.resize(static_cast<std::size_t>(written));
    return text;
}

TEST(AppConfig, IdentityAndWindow) {
    const AppConfig& c = app_config();
    EXPECT_EQ(c.product_name, "ZAVRELO POS");
    EXPECT_EQ(c.version, "0.1.1");
    EXPECT_EQ(c.identifier, "com.drovantics.pos");
    EXPECT_EQ(c.program_name, "zavrelo-pos");
    EXPECT_EQ(c.description, "ZAVRELO POS: shop billing with GST, pairs with ZAVRELO Books");
    const WindowConfig& w = c.main_window;
    EXPECT_EQ(w.label, "main");
    EXPECT_EQ(w.content, "index.html");
    EXPECT_EQ(w.title, "ZAVRELO POS");
    EXPECT_EQ(std::pair(w.width, w.height), std::pair(1366, 840));
    EXPECT_EQ(std::pair(w.min_width, w.min_height), std::pair(1024, 640));
    EXPECT_TRUE(w.centred);
}

TEST(AppConfig, PolicyAllowsOnlyTheEmbeddedFilesAndPinsTheScript) {
    // The sample holds '+', '/' and '=' to show that the digest enters the policy unescaped.
    EXPECT_EQ(content_security_policy("q1w2e3+/="),
              "default-src 'self'; style-src 'self' 'unsafe-inline'; img-src 'self' data:; connect-src 'self'; "
              "script-src 'self' 'sha256-q1w2e3+/='");
    EXPECT_EQ(app_config().content_security_policy, content_security_policy(zpos::ui::script_sha256()));
}

// The digest in the policy is of the script the page actually loads.
TEST(AppConfig, PolicyDigestIsTheEmbeddedScripts) {
    const zpos::ui::Asset* script = nullptr;
    int scripts = 0;
    for (const auto& asset : zpos::ui::assets()) {
        if (asset.path.ends_with(".js")) {
            script = &asset;
            ++scripts;
        }
    }
    // Stops the test before `script` is used: it is null when no asset ends in ".js", and with
    // several it is merely the last one.
    ASSERT_EQ(scripts, 1);
    const auto bytes = zpos::ui::decompress(*script);
    ASSERT_TRUE(bytes);
    EXPECT_EQ(sha256_base64(*bytes), zpos::ui::script_sha256());
    const auto page = zpos::ui::find_asset("index.html");
    ASSERT_NE(page, nullptr);
    const auto html = zpos::ui::decompress(*page);
    ASSERT_TRUE(html);
    // Looks for the path exactly as the asset table spells it.
    EXPECT_NE(html->find(std::string(script->path)), std::string::npos) << "the page does not load " << script->path;
}

}  // namespace
}  // namespace zpos::shell
