/*
 * Checks how shop settings are loaded, validated and saved against a shop database supplied by the
 * test fixture. Tests take the stored settings, change a copy, save it and load again, so they
 * judge what reached the `meta` table. Refused saves are judged by their error text, and the
 * validation test also compares the raw row and the audit count.
 */
#include "shop/settings.h"

#include <gtest/gtest.h>

#include "shop/test_fixture.h"

namespace zpos {
namespace {

class SettingsTest : public test::ShopTest {
protected:
    Settings stored() { return test::must(load_settings(shop)); }
    // The raw row shows a rewrite that parsing would hide, such as the same settings stored as
    // different text.
    std::string stored_text() { return text_of("SELECT value FROM meta WHERE key='settings'"); }
};

TEST_F(SettingsTest, MissingOrUnreadableRowGivesDefaults) {
    ASSERT_TRUE(shop.db.exec("DELETE FROM meta WHERE key='settings'"));
    Settings s = stored();
    EXPECT_EQ(s, default_settings());
    EXPECT_EQ(s.country, "IN");
    EXPECT_EQ(s.round_to, 100);
    EXPECT_TRUE(s.allow_negative_stock && s.block_expired && s.require_day_open);
    EXPECT_FALSE(s.cashier_can_return);
    // One field of the wrong type discards the whole row: `round_to` is a string here, so even the
    // readable shop name "X" gives way to the defaults.
    ASSERT_TRUE(shop.db.exec(R"(INSERT INTO meta VALUES('settings','{"shop_name":"X","round_to":"5"}'))"));
    EXPECT_EQ(stored(), default_settings());
}

TEST_F(SettingsTest, ValueThatIsNotTextIsADatabaseError) {
    // SQLite keeps a blob as a blob even in a TEXT column, so the load meets a wrong storage type,
    // which is an error and not a reason for defaults.
    ASSERT_TRUE(shop.db.exec("UPDATE meta SET value=x'7b7d' WHERE key='settings'"));
    auto s = load_settings(shop);
    ASSERT_FALSE(s);
    EXPECT_EQ(s.error().kind(), PosError::Kind::Db);
}

TEST_F(SettingsTest, ValidationInOrderLeavesStoredSettingsAlone) {
    const std::string before = stored_text();
    const std::int64_t audits = audit_rows();
    Settings base = stored();
    const struct {
        const char* what;
        void (*change)(Settings&);
        const char* error;
    } cases[] = {
        {"bad GSTIN",
         [](Settings& s) {
             // Two fields are wrong at once to pin the order: the GSTIN is reported before the
             // print width, and a later case puts the print width before the books mode.
             s.tax_id = "27AAPFU0939F1ZW";
             s.print_width = "A4";
         },
         "'27AAPFU0939F1ZW' is not a valid GSTIN"},
        {"state differs", [](Settings& s) { s.state_code = "29"; },
         "the state must match the first two digits of the GSTIN"},
        {"state blank", [](Settings& s) { s.state_code = ""; },
         "the state must match the first two digits of the GSTIN"},
        {"print width",
         [](Settings& s) {
             s.print_width = "A4";
             s.books_mode = "Live";
         },
         "print width must be 58, 80 or a4"},
        {"books mode", [](Settings& s) { s.books_mode = "Live"; }, "Books link must be off, live or manual"},
        {"lower-case country still Indian",
         [](Settings& s) {
             s.country = "in";
             s.tax_id = "bad";
         },
         "'bad' is not a valid GSTIN"},
    };
    for (const auto& c : cases) {
        // A fresh copy for each case keeps one case's bad value from causing the next one's error.
        Settings s = base;
        c.change(s);
        auto r = save_settings(shop, s);
        ASSERT_FALSE(r) << c.what;
        EXPECT_EQ(r.error().text(), c.error) << c.what;
    }
    EXPECT_EQ(stored_text(), before);
    EXPECT_EQ(audit_rows(), audits);
}

TEST_F(SettingsTest, SaveNormalisesAndAudits) {
    Settings s = stored();
    // The tail is a no-break space, so trimming has to cover more than ASCII blanks.
    s.tax_id = "  27aapfu0939f1zv\u00A0";
    s.state_code = " 27 ";
    s.round_to = -5;
    s.country = "in";
    s.books_detail = "weekly";
    ASSERT_TRUE(save_settings(shop, s));
    Settings back = stored();
    EXPECT_EQ(back.tax_id, "27AAPFU0939F1ZV");
    EXPECT_EQ(back.state_code, "27");
    EXPECT_EQ(back.round_to, 1);
    EXPECT_EQ(back.country, "in");
    EXPECT_EQ(back.books_detail, "weekly");
    EXPECT_EQ(text_of("SELECT action||'/'||entity||'/'||detail||'/'||user FROM audit_log ORDER BY id DESC LIMIT 1"),
              "alter/settings/settings saved/Asha");

    // Anything below 1 is stored as 1, so 0 becomes 1 while 500 stays 500.
    const struct { std::int64_t in, out; } rounding[] = {{0, 1}, {1, 1}, {2, 2}, {500, 500}};
    for (const auto& c : rounding) {
        s.round_to = c.in;
        ASSERT_TRUE(save_settings(shop, s));
        EXPECT_EQ(stored().round_to, c.out) << c.in;
    }
}

TEST_F(SettingsTest, OutsideIndiaTaxIdIsNotCheckedButNormalised) {
    Settings s = stored();
    s.country = "AE";
    s.tax_id = " trn-100 ";
    // The state code is only trimmed, giving "x", whereas the tax id is also upper-cased.
    s.state_code = " x ";
    ASSERT_TRUE(save_settings(shop, s));
    EXPECT_EQ(stored().tax_id, "TRN-100");
    EXPECT_EQ(stored().state_code, "x");
    EXPECT_EQ(country_profile(stored()).country, "AE");
    // A country without its own profile falls back to "XX".
    s.country = "FR";
    ASSERT_TRUE(save_settings(shop, s));
    EXPECT_EQ(country_profile(stored()).country, "XX");
}

TEST_F(SettingsTest, OnlyOwnersSave) {
    add_user("Meena", Role::Manager);
    add_user("Ravi", Role::Cashier);
    for (const char* name : {"Meena", "Ravi"}) {
        login(name);
        // Saving the settings unchanged leaves the role as the only ground for refusal.
        auto r = save_settings(shop, stored());
        ASSERT_FALSE(r);
        EXPECT_EQ(r.error().text(), fmt::format("{} cannot do this; ask the owner or a manager", name));
    }
    logout();
    EXPECT_EQ(save_settings(shop, stored()).error().text(), "please log in first");
}

}  // namespace
}  // namespace zpos
