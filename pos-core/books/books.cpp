#include "books/books.h"

#include "shop/settings.h"

namespace zpos {

namespace {

// Inserts or replaces the outcome of the latest live posting.
Result<void> store_last_error(Shop& shop, std::string_view text) {
    ZPOS_LET(auto st, shop.db.prepare("INSERT INTO meta(key,value) VALUES('books_last_error',?1) "
                                      "ON CONFLICT(key) DO UPDATE SET value=excluded.value"));
    st.bind(1, text);
    return st.run();
}

std::string join(const std::vector<std::string>& lines, std::string_view separator) {
    std::string out;
    for (std::size_t i = 0; i < lines.size(); ++i) {
        if (i > 0) out += separator;
        out += lines[i];
    }
    return out;
}

}  // namespace

Result<PostResult> books_post(Shop& /*shop*/, std::string_view /*company_path*/) {
    // This build carries no Books company core, so every run (on demand, at
    // day close or live) reports that nothing could be posted.
    return fail("posting to ZAVRELO Books is not available in this build");
}

void live_post_hook(Shop& shop) {
    auto settings = load_settings(shop);
    if (!settings) {
        // Whether the link posts live is unknown; keep the reason where the
        // link's status shows it.
        (void)store_last_error(shop, settings.error().text());
        return;
    }
    if (settings->books_mode != "live" || settings->books_path.empty()) return;
    auto run = books_post(shop, settings->books_path);
    (void)store_last_error(shop, run ? join(run->errors, "; ") : run.error().text());
}

}  // namespace zpos
