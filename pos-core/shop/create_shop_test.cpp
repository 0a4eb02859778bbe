/*
 * Creates real shop files in a temporary directory and reads them back, partly through the
 * program's own loaders and partly through plain SQL. Most tests start from a valid Indian form
 * and change a few fields, so a different result can be traced to those fields. They cover what is
 * stored, what is refused, and what a failed creation leaves in the file. The last test needs no
 * file and checks only how the form is read from JSON.
 */
#include "shop/create_shop.h"

#include <gtest/gtest.h>

#include "base/record.h"
#include "shop/outlets.h"
#include "shop/settings.h"
#include "shop/test_fixture.h"
#include "shop/users.h"

namespace zpos {
namespace {

using test::create_shop_file;
using test::int_of;
using test::must;
using test::text_of;

// GoogleTest builds a new fixture for each test, so each has its own directory. Shops are locals
// of the test body and are therefore closed before `dir` is destroyed.
class CreateShop : public ::testing::Test {
protected:
    // The file name is fixed, so a test that needs several shops must name its files itself.
    Shop create(const NewShop& form) { return must(create_shop_file(dir.file("shop.zpos"), form)); }
    // The tables of a file, through a connection of its own.
    std::int64_t tables_in(const std::filesystem::path& file) {
        auto db = must(db::Connection::open(file.string(), false));
        // sqlite_master also lists indexes, views and triggers, so 0 means that no part of the
        // schema is there.
        return int_of(db, "SELECT COUNT(*) FROM sqlite_master");
    }
    test::TempDir dir;
};

TEST_F(CreateShop, IndianShopWithItsGstin) {
    // The fields set below carry stray blanks or small letters to show the cleaning; the phone and
    // the owner keep the values of the ready-made form.
    auto form = test::india_shop();
    form.shop_name = "  Corner Store ";
    form.country = "in";
    form.tax_id = " 27aapfu0939f1zv ";
    form.state_code = " 27 ";
    form.address = " 1 Market Road, Pune\n";
    Shop shop = create(form);
    EXPECT_FALSE(shop.user);

    // Starting from the defaults makes the comparison cover the fields that creation should leave
    // alone, not just the ones listed here.
    Settings expected = default_settings();
    expected.shop_name = "Corner Store";
    expected.legal_name = "Corner Store";
    expected.address = "1 Market Road, Pune";
    expected.phone = "98200 00000";
    expected.tax_id = "27AAPFU0939F1ZV";
    expected.state_code = "27";
    expected.country = "IN";
    expected.round_to = 100;
    expected.unregistered = false;
    EXPECT_EQ(must(load_settings(shop)), expected);
    EXPECT_EQ(must(load_settings(shop)).email, "");

    auto outlet_list = must(outlets(shop));
    ASSERT_EQ(outlet_list.size(), 1u);
    EXPECT_EQ(outlet_list[0], (Outlet{.id = 1,
                                      .code = "M",
                                      .name = "Main shop",
                                      .address = "1 Market Road, Pune",
                                      .phone = "98200 00000",
                                      .gstin = "27AAPFU0939F1ZV",
                                      .state_code = "27",
                                      .bill_prefix = "S1/",
                                      .return_prefix = "R1/",
                                      .active = true}));

    auto user_list = must(users(shop));
    ASSERT_EQ(user_list.size(), 1u);
    EXPECT_EQ(user_list[0].name, test::kOwnerName);
    EXPECT_EQ(user_list[0].role, Role::Owner);
    // 10000 basis points are 100 %, so the owner's discounts have no lower cap.
    EXPECT_EQ(user_list[0].max_discount_bp, 10000);
    EXPECT_EQ(user_list[0].outlet_id, std::nullopt);
    EXPECT_TRUE(user_list[0].active);
    // The salt is random, so the hash cannot be compared with a constant; it is worked out again
    // from the stored salt and the known PIN.
    EXPECT_EQ(hash_pin(text_of(shop.db, "SELECT pin_salt FROM users"), test::kOwnerPin),
              text_of(shop.db, "SELECT pin_hash FROM users"));

    EXPECT_EQ(int_of(shop.db, "SELECT COUNT(*) FROM meta"), 3);
    EXPECT_EQ(text_of(shop.db, "SELECT value FROM meta WHERE key='schema_version'"), "1");
    auto shop_id = text_of(shop.db, "SELECT value FROM meta WHERE key='shop_id'");
    EXPECT_EQ(shop_id.size(), 16u);
    // npos means that no character outside the lower-case hex digits was found.
    EXPECT_EQ(shop_id.find_first_not_of("0123456789abcdef"), std::string::npos);

    EXPECT_EQ(int_of(shop.db, "SELECT COUNT(*) FROM audit_log"), 1);
    // In SQL, joining text with NULL gives NULL, so without ifnull the missing entity id would
    // wipe out the whole line.
    EXPECT_EQ(text_of(shop.db,
                      "SELECT user||'|'||action||'|'||entity||'|'||ifnull(entity_id,'none')||'|'||detail "
                      "FROM audit_log"),
              "system|create|shop|none|Corner Store");
    EXPECT_EQ(text_of(shop.db, "PRAGMA journal_mode"), "wal");
}

TEST_F(CreateShop, CountryDecidesRoundingRegistrationAndTheGstinTest) {
    // The first two rows differ in the tax id: without one an Indian shop is unregistered, with
    // one it is registered, and both round to 100. The "zz" row would fail both Indian tests, yet
    // passes under the "XX" profile.
    const struct {
        const char* country;
        const char* tax_id;
        const char* state_code;
        const char* stored_country;
        std::int64_t round_to;
        bool unregistered;
        const char* stored_tax_id;
    } cases[] = {
        {"IN", "", "27", "IN", 100, true, ""},
        {"In", "27AAPFU0939F1ZV", "27", "IN", 100, false, "27AAPFU0939F1ZV"},
        // Outside India neither the tax id nor the state code is tested.
        {"ae", " trn-1002345 ", "", "AE", 1, false, "TRN-1002345"},
        {"zz", "not a gstin", "Bavaria", "XX", 1, false, "NOT A GSTIN"},
        {"", "", "", "XX", 1, false, ""},
    };
    int n = 0;
    for (const auto& c : cases) {
        auto form = test::india_shop();
        form.country = c.country;
        form.tax_id = c.tax_id;
        form.state_code = c.state_code;
        // Each case gets a file of its own, because creating a shop over an existing one fails.
        Shop shop = must(create_shop_file(dir.file(fmt::format("shop{}.zpos", n++)), form));
        auto s = must(load_settings(shop));
        EXPECT_EQ(s.country, c.stored_country) << c.country;
        EXPECT_EQ(s.round_to, c.round_to) << c.country;
        EXPECT_EQ(s.unregistered, c.unregistered) << c.country;
        EXPECT_EQ(s.tax_id, c.stored_tax_id) << c.country;
        EXPECT_EQ(must(get_outlet(shop, 1)).gstin, c.stored_tax_id) << c.country;
        // The stored code must lead back to the same profile, which is why "zz" is saved as "XX".
        EXPECT_EQ(country_profile(s).country, c.stored_country) << c.country;
    }
}

TEST_F(CreateShop, EmptyOutletAndOwnerNamesTakeTheirDefaults) {
    auto form = test::india_shop();
    // Blanks alone count as empty, since the name is trimmed before it is tested.
    form.outlet_name = "  ";
    form.owner_name = "";
    Shop shop = create(form);
    EXPECT_EQ(must(get_outlet(shop, 1)).name, "Main shop");
    EXPECT_EQ(must(users(shop))[0].name, "Owner");
}

TEST_F(CreateShop, ARefusedFormLeavesTheFileWithoutATable) {
    // Applies one change to a valid form, so each row has a single fault and its message can come
    // from one check only.
    auto with = [](auto change) {
        auto form = test::india_shop();
        change(form);
        return form;
    };
    const struct {
        NewShop form;
        const char* error;
    } cases[] = {
        {with([](NewShop& f) { f.shop_name = " \t "; }), "shop name is required"},
        {with([](NewShop& f) { f.tax_id = " 27aapfu0939f1zw"; }), "'27aapfu0939f1zw' is not a valid GSTIN"},
        {with([](NewShop& f) { f.state_code = "29"; }), "the state must match the first two digits of the GSTIN"},
        {with([](NewShop& f) { f.state_code = "027"; }), "the state must match the first two digits of the GSTIN"},
        // The owner's PIN is tested with the rest, before anything is written.
        {with([](NewShop& f) { f.owner_pin = "12345x"; }), "PIN must be 4 to 12 digits"},
        {with([](NewShop& f) { f.owner_pin = " 1234"; }), "PIN must be 4 to 12 digits"},
    };
    int n = 0;
    for (const auto& c : cases) {
        auto file = dir.file(fmt::format("refused{}.zpos", n++));
        auto r = create_shop_file(file, c.form);
        // Leaves the test if the form was accepted, as there would be no error to read below.
        ASSERT_FALSE(r) << c.error;
        // The whole message is compared; for the bad GSTIN it shows the number trimmed but still
        // in small letters.
        EXPECT_EQ(r.error().text(), c.error);
        EXPECT_EQ(tables_in(file), 0) << c.error;
    }
}

TEST_F(CreateShop, AFailureWhileWritingRollsEverythingBack) {
    // Stays open during the second attempt, so the counts below also show that this connection
    // still works.
    Shop first = create(test::india_shop());
    // A second creation over the same file fails at its first table and
    // must leave the shop that is there exactly as it was.
    auto again = create_shop_file(dir.file("shop.zpos"), test::india_shop());
    ASSERT_FALSE(again);
    // The form is valid, so the error has to come from the database and not from the form check.
    EXPECT_EQ(again.error().kind(), PosError::Kind::Db);
    EXPECT_EQ(int_of(first.db, "SELECT COUNT(*) FROM outlets"), 1);
    EXPECT_EQ(int_of(first.db, "SELECT COUNT(*) FROM users"), 1);
    EXPECT_EQ(int_of(first.db, "SELECT COUNT(*) FROM meta"), 3);
    // Still one row: the failed attempt left no audit entry either.
    EXPECT_EQ(int_of(first.db, "SELECT COUNT(*) FROM audit_log"), 1);
}

TEST_F(CreateShop, TheShopItReturnsEnforcesForeignKeys) {
    Shop shop = create(test::india_shop());
    // SQLite keeps this switch per connection, not in the file, so it has to be read on the very
    // connection that was returned.
    EXPECT_EQ(int_of(shop.db, "PRAGMA foreign_keys"), 1);
    // Both rows name outlet 99, while the new shop has only outlet 1.
    for (const char* orphan :
         {"INSERT INTO sessions(outlet_id,counter,date,opened_by,opening_cash) VALUES(99,'1','2024-04-01','x',0)",
          "INSERT INTO users(name,role,pin_salt,pin_hash,outlet_id) VALUES('Ravi','cashier','s','h',99)"}) {
        Result<void> r = shop.db.exec(orphan);
        ASSERT_FALSE(r) << orphan;
        // Code 19 stands for any kind of constraint, so the other columns must hold acceptable
        // values for the foreign key to be the cause.
        EXPECT_EQ(r.error().sqlite_code(), 19) << r.error().text();  // SQLITE_CONSTRAINT
    }
    EXPECT_EQ(int_of(shop.db, "SELECT COUNT(*) FROM sessions"), 0);
    EXPECT_EQ(int_of(shop.db, "SELECT COUNT(*) FROM users"), 1);
}

TEST(NewShopForm, StrictInEveryField) {
    // Optional entries are present as empty text: the defaults for names apply to empty fields,
    // not to missing ones.
    auto full = rec::Json{{"shop_name", "Corner Store"},
                          {"country", "IN"},
                          {"state_code", "27"},
                          {"tax_id", ""},
                          {"address", ""},
                          {"phone", ""},
                          {"owner_name", "Asha"},
                          {"owner_pin", "1234"},
                          {"outlet_name", ""}};
    auto read = rec::read_argument<NewShop>(rec::Json{{"shop", full}}, "shop");
    ASSERT_TRUE(read);
    EXPECT_EQ(read->owner_pin, "1234");
    auto partial = full;
    partial.erase("owner_pin");
    partial.erase("phone");
    // Two fields are gone, but the error names `phone`, which comes before `owner_pin` in the
    // form's field list.
    EXPECT_EQ(rec::read_argument<NewShop>(rec::Json{{"shop", partial}}, "shop").error(), "missing field `phone`");
    auto wrong = full;
    // A number is not turned into text; a PIN such as 0123 would lose its leading zero as a
    // number.
    wrong["owner_pin"] = 1234;
    EXPECT_TRUE(rec::read_argument<NewShop>(rec::Json{{"shop", wrong}}, "shop").error().starts_with("invalid type"));
}

}  // namespace
}  // namespace zpos
