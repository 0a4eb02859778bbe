#include "books/books.h"

#include <gtest/gtest.h>

#include "base/record.h"
#include "shop/settings.h"
#include "shop/test_fixture.h"

namespace zpos {
namespace {

using test::must;

constexpr const char* kNotAvailable = "posting to ZAVRELO Books is not available in this build";

class BooksTest : public test::ShopTest {
protected:
    void set_books(const std::string& mode, const std::string& path) {
        Settings s = must(load_settings(shop));
        s.books_mode = mode;
        s.books_path = path;
        ASSERT_TRUE(save_settings_json(shop, s));
    }
    std::optional<std::string> last_error() {
        auto st = must(shop.db.prepare("SELECT value FROM meta WHERE key='books_last_error'"));
        return must(st.maybe_text());
    }
    void set_last_error(std::string_view text) {
        auto st = must(shop.db.prepare("INSERT OR REPLACE INTO meta(key,value) VALUES('books_last_error',?1)"));
        st.bind(1, text);
        ASSERT_TRUE(st.run());
    }
};

TEST_F(BooksTest, APostingRunIsNotAvailableAndWritesNothing) {
    const auto audits = audit_rows();
    auto r = books_post(shop, dir.file("books.tqk").string());
    ASSERT_FALSE(r);
    EXPECT_EQ(r.error().text(), kNotAvailable);
    EXPECT_EQ(int_of("SELECT COUNT(*) FROM postings"), 0);
    EXPECT_EQ(audit_rows(), audits);
    EXPECT_FALSE(std::filesystem::exists(dir.file("books.tqk")));
}

TEST_F(BooksTest, TheHookPostsOnlyWhenTheLinkIsLiveWithAPath) {
    const struct {
        const char* mode;
        const char* path;
        std::optional<std::string> kept;  // books_last_error afterwards
    } cases[] = {
        {"off", "/books/shop.tqk", "earlier"},      {"manual", "/books/shop.tqk", "earlier"}, {"live", "", "earlier"},
        {"Live", "/books/shop.tqk", "earlier"},  // the mode is compared exactly
        {"live", "/books/shop.tqk", kNotAvailable},
    };
    for (const auto& c : cases) {
        set_last_error("earlier");
        set_books(c.mode, c.path);
        const auto audits = audit_rows();
        live_post_hook(shop);
        EXPECT_EQ(last_error(), c.kept) << c.mode << " " << c.path;
        EXPECT_EQ(audit_rows(), audits);
    }
}

TEST_F(BooksTest, TheFirstLivePostingInsertsTheOutcome) {
    set_books("live", "/books/shop.tqk");
    EXPECT_FALSE(last_error().has_value());
    live_post_hook(shop);
    EXPECT_EQ(last_error(), kNotAvailable);
    live_post_hook(shop);
    EXPECT_EQ(int_of("SELECT COUNT(*) FROM meta WHERE key='books_last_error'"), 1);
}

TEST_F(BooksTest, TheHookKeepsItsOwnFailureAsTheOutcome) {
    // Settings that cannot be read at all (not merely unreadable JSON).
    ASSERT_TRUE(shop.db.exec("UPDATE meta SET value=X'00' WHERE key='settings'"));
    auto failure = load_settings(shop);
    ASSERT_FALSE(failure);
    live_post_hook(shop);
    EXPECT_EQ(last_error(), failure.error().text());
}

TEST_F(BooksTest, TheHookDropsAnOutcomeItCannotStore) {
    set_books("live", "/books/shop.tqk");
    ASSERT_TRUE(
        shop.db.exec("CREATE TRIGGER refuse_outcome BEFORE INSERT ON meta WHEN NEW.key='books_last_error' "
                     "BEGIN SELECT RAISE(ABORT,'meta refused'); END"));
    live_post_hook(shop);  // nothing to answer, nothing thrown
    EXPECT_FALSE(last_error().has_value());
    EXPECT_FALSE(shop.db.in_transaction());
}

TEST(PostResult, ReplyForm) {
    const PostResult r{
        .posted = 3, .vouchers = 2, .skipped = 1, .errors = {"Sales A12: no such group"}, .needs_check = {"bill 7"}};
    EXPECT_EQ(rec::to_reply(r),
              rec::Json::parse(R"({"errors":["Sales A12: no such group"],"needs_check":["bill 7"],"posted":3,)"
                               R"("skipped":1,"vouchers":2})"));
    EXPECT_EQ(rec::to_stored_text(PostResult{}),
              R"({"posted":0,"vouchers":0,"skipped":0,"errors":[],"needs_check":[]})");
}

}  // namespace
}  // namespace zpos
