#include "demo/demo.h"

#include <filesystem>
#include <fstream>
#include <vector>

#include <gtest/gtest.h>

#include "base/dates.h"
#include "shop/country.h"
#include "shop/test_fixture.h"

namespace zpos {
namespace {

namespace fs = std::filesystem;
using test::int_of;
using test::must;
using test::TempDir;
using test::text_of;

TEST(SampleGstin, AddsTheCheckCharacterOfTheFirstFourteen) {
    const struct {
        const char* state;
        const char* pan;
        const char* gstin;
    } cases[] = {
        {"29", "ABCDE1234F", "29ABCDE1234F1ZW"},
        {"27", "AAPFU0939F", "27AAPFU0939F1ZV"},
        {"33", "LMNOP4321Q", "33LMNOP4321Q1ZB"},
        {"27", "BRIND5678M", "27BRIND5678M1Z9"},
        // Small letters are outside the alphabet and count nothing.
        {"29", "abcde1234f", "29abcde1234f1Z2"},
    };
    for (const auto& c : cases) EXPECT_EQ(sample_gstin(c.state, c.pan), c.gstin) << c.pan;
}

// One demo shop built on a fixed day, and the file it left, read directly.
class DemoShopTest : public ::testing::Test {
protected:
    Shop build(std::string_view today, std::vector<int>* steps = nullptr) {
        return must(create_demo_shop(path.string(), today, [steps](int n) -> Result<void> {
            if (steps) steps->push_back(n);
            return {};
        }));
    }
    std::int64_t count(Shop& shop, std::string_view sql) { return int_of(shop.db, sql); }

    TempDir dir;
    fs::path path = dir.file("demo.zpos");
};

TEST_F(DemoShopTest, BuildsTheWholeShopAsTheOwnerAndLeavesNobodyLoggedIn) {
    std::vector<int> steps;
    Shop shop = build("2026-12-27", &steps);
    std::vector<int> all(kDemoSteps);
    for (int n = 1; n <= kDemoSteps; ++n) all[n - 1] = n;
    EXPECT_EQ(steps, all);
    EXPECT_FALSE(shop.user);

    EXPECT_EQ(text_of(shop.db, "SELECT value FROM meta WHERE key='demo'"), "1");
    const struct {
        const char* what;
        const char* sql;
        std::int64_t expected;
    } counts[] = {
        {"users", "SELECT COUNT(*) FROM users", 2},
        {"outlets", "SELECT COUNT(*) FROM outlets", 2},
        {"items", "SELECT COUNT(*) FROM items", 15},
        {"variants", "SELECT COUNT(*) FROM variants", 5},
        {"suppliers", "SELECT COUNT(*) FROM suppliers", 3},
        {"purchases", "SELECT COUNT(*) FROM purchases", 3},
        {"transfers", "SELECT COUNT(*) FROM transfers", 1},
        {"customers", "SELECT COUNT(*) FROM customers", 3},
        {"sales", "SELECT COUNT(*) FROM bills WHERE kind='sale' AND status='final'", 6},
        {"returns", "SELECT COUNT(*) FROM bills WHERE kind='return' AND status='final'", 1},
        {"held bills", "SELECT COUNT(*) FROM held_bills", 1},
        {"open days", "SELECT COUNT(*) FROM sessions WHERE outlet_id=1 AND counter='1' AND status='open'", 1},
        {"days", "SELECT COUNT(*) FROM sessions", 1},
        {"receipts", "SELECT COUNT(*) FROM customer_txns WHERE kind='receipt' AND amount=-10000", 1},
        {"pay-outs", "SELECT COUNT(*) FROM cash_moves WHERE kind='pay_out' AND amount=5000", 1},
    };
    for (const auto& c : counts) EXPECT_EQ(count(shop, c.sql), c.expected) << c.what;

    // Every row after the shop's own creation was written by the owner.
    EXPECT_EQ(text_of(shop.db, "SELECT user||' '||action||' '||entity FROM audit_log ORDER BY id LIMIT 1"),
              "system create shop");
    EXPECT_EQ(count(shop, "SELECT COUNT(*) FROM audit_log WHERE id>1 AND user<>'Owner'"), 0);
    EXPECT_GT(count(shop, "SELECT COUNT(*) FROM audit_log WHERE id>1"), 30);
    // And every dated document carries the day it was built for.
    for (const char* sql : {"SELECT COUNT(*) FROM purchases WHERE date<>'2026-12-27'",
                            "SELECT COUNT(*) FROM transfers WHERE date<>'2026-12-27'",
                            "SELECT COUNT(*) FROM bills WHERE date<>'2026-12-27'",
                            "SELECT COUNT(*) FROM sessions WHERE date<>'2026-12-27'",
                            "SELECT COUNT(*) FROM customer_txns WHERE kind='receipt' AND date<>'2026-12-27'",
                            "SELECT COUNT(*) FROM cash_moves WHERE date<>'2026-12-27'"})
        EXPECT_EQ(count(shop, sql), 0) << sql;
}

TEST_F(DemoShopTest, EveryGstinItWritesPassesTheCheck) {
    Shop shop = build("2026-12-27");
    auto st = must(
        shop.db.prepare("SELECT json_extract(value,'$.tax_id') FROM meta WHERE key='settings' UNION ALL "
                        "SELECT gstin FROM outlets WHERE gstin<>'' UNION ALL SELECT gstin FROM suppliers UNION ALL "
                        "SELECT gstin FROM customers WHERE gstin<>'' UNION ALL "
                        "SELECT customer_gstin FROM bills WHERE customer_gstin<>''"));
    std::vector<std::string> gstins;
    while (must(st.step())) gstins.push_back(must(st.text(0)));
    // The shop's and its first outlet's, the suppliers', two customers', and
    // those of bills 5 and 6 and of the return against bill 6.
    EXPECT_EQ(gstins.size(), 1u + 1u + 3u + 2u + 3u);
    for (const auto& g : gstins) {
        EXPECT_TRUE(gstin_valid(g)) << g;
        EXPECT_EQ(g.size(), 15u) << g;
    }
    EXPECT_EQ(gstins[0], "29ABCDE1234F1ZW");
    EXPECT_EQ(
        text_of(shop.db, "SELECT group_concat(state_code,' ') FROM (SELECT state_code FROM suppliers ORDER BY id)"),
        "29 33 27");
    EXPECT_EQ(
        text_of(shop.db, "SELECT group_concat(state_code,' ') FROM (SELECT state_code FROM customers ORDER BY id)"),
        " 29 27");
}

// The batches' expiries come from the text of the day alone: the month as
// written, a year and two years on, kept as the month's last day.
TEST_F(DemoShopTest, ExpiriesFollowTheDayItWasBuiltFor) {
    const struct {
        const char* today;
        const char* batches;
    } cases[] = {
        {"2026-12-27", "AX118 2027-12-31, PB2401 2027-12-31, PB2409 2028-12-31"},
        {"2027-02-10", "AX118 2028-02-29, PB2401 2028-02-29, PB2409 2029-02-28"},
    };
    for (const auto& c : cases) {
        TempDir here;
        Shop shop = must(create_demo_shop(here.file("demo.zpos").string(), c.today));
        EXPECT_EQ(text_of(shop.db,
                          "SELECT group_concat(batch_no||' '||expiry, ', ') FROM "
                          "(SELECT batch_no, expiry FROM batches ORDER BY batch_no)"),
                  c.batches)
            << c.today;
    }
}

// Nothing is built over a file that holds anything; the empty file a caller
// has just made for the build is taken.
TEST_F(DemoShopTest, RefusesAPathThatHoldsAnything) {
    fs::create_directory(dir.file("folder.zpos"));
    std::ofstream(dir.file("notes.zpos")) << "not a shop";
    fs::create_symlink(dir.file("elsewhere.zpos"), dir.file("link.zpos"));
    for (const char* name : {"folder.zpos", "notes.zpos", "link.zpos"}) {
        auto built = create_demo_shop(dir.file(name).string(), "2026-12-27");
        ASSERT_FALSE(built) << name;
        EXPECT_EQ(built.error().text(), "a shop file already exists at that location") << name;
    }
    EXPECT_FALSE(fs::exists(dir.file("elsewhere.zpos")));
    EXPECT_EQ(fs::file_size(dir.file("notes.zpos")), 10u);

    std::ofstream(path.string()).close();
    Shop shop = build("2026-12-27");
    EXPECT_EQ(text_of(shop.db, "SELECT value FROM meta WHERE key='demo'"), "1");
}

// The first failure ends the build with its own error, and no later step
// runs.
TEST_F(DemoShopTest, TheFirstFailingStepIsTheAnswer) {
    std::vector<int> steps;
    auto built = create_demo_shop(path.string(), "2026-12-27", [&](int n) -> Result<void> {
        steps.push_back(n);
        if (n == 9) return fail("the catalogue is not ready");
        return {};
    });
    ASSERT_FALSE(built);
    EXPECT_EQ(built.error(), PosError::message("the catalogue is not ready"));
    EXPECT_EQ(steps, (std::vector<int>{1, 2, 3, 4, 5, 6, 7, 8, 9}));

    // A day that is no date passes the steps that carry none and stops at
    // the first purchase, with the purchase's own refusal.
    TempDir here;
    auto bad_day = create_demo_shop(here.file("demo.zpos").string(), "2026-13-01");
    ASSERT_FALSE(bad_day);
    EXPECT_EQ(bad_day.error(), check_date("2026-13-01").error());
    auto db = must(db::Connection::open(here.file("demo.zpos").string(), false));
    EXPECT_EQ(int_of(db, "SELECT COUNT(*) FROM items"), 15);
    EXPECT_EQ(int_of(db, "SELECT COUNT(*) FROM purchases"), 0);
}

}  // namespace
}  // namespace zpos
