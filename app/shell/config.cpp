#include "config.h"

#include <fmt/format.h>

#include "embedded_assets.h"

namespace zpos::shell {

std::string content_security_policy(std::string_view script_sha256_base64) {
    // The bridge is a script message handler, not a fetch, so the page needs
    // no origin beyond its own for connections.
    return fmt::format(
        "default-src 'self'; style-src 'self' 'unsafe-inline'; img-src 'self' data:; connect-src 'self'; "
        "script-src 'self' 'sha256-{}'",
        script_sha256_base64);
}

const AppConfig& app_config() {
    static const AppConfig config{
        .product_name = "ZAVRELO POS",
        .version = "0.1.1",
        .identifier = "com.drovantics.pos",
        .description = "ZAVRELO POS: shop billing with GST, pairs with ZAVRELO Books",
        .program_name = "zavrelo-pos",
        .main_window = {.label = "main",
                        .content = "index.html",
                        .title = "ZAVRELO POS",
                        .width = 1366,
                        .height = 840,
                        .min_width = 1024,
                        .min_height = 640,
                        .centred = true},
        .content_security_policy = content_security_policy(zpos::ui::script_sha256()),
    };
    return config;
}

}  // namespace zpos::shell
