/*
 * Tests the price list functions against a real shop database through the shared fixture. The
 * first test covers naming and order, the second who may write and read, the third the life of a
 * price. Tables of cases run in sequence on one database, so a row may depend on what earlier rows
 * stored. Audit rows are compared before and after, which shows that these writes add none.
 */
#include "items/price_lists.h"

#include <optional>
#include <vector>

#include <gtest/gtest.h>

#include "shop/test_fixture.h"

namespace zpos {
namespace {

using test::must;

class PriceLists : public test::ShopTest {
protected:
    // A failed ASSERT returns only from this helper: the test is marked failed, but its body runs
    // on.
    void exec(std::string_view sql) { ASSERT_TRUE(Result<void>(shop.db.exec(sql))) << sql; }
};

TEST_F(PriceLists, ListsAreNamedOnceIgnoringCaseAndListedByName) {
    const auto audits = audit_rows();
    // Order matters: ids 1 to 4 follow from inserting in this sequence, and the duplicates are
    // refused only because the first row has stored "Wholesale". The padded names include spaces
    // outside ASCII, which trim must remove too.
    const struct {
        const char* name;
        std::optional<std::int64_t> id;  // none: refused
        const char* error;
    } cases[] = {
        {" Wholesale\xC2\xA0", 1, nullptr},
        {"staff", 2, nullptr},
        {"abc", 3, nullptr},
        {"Bulk", 4, nullptr},
        {"WHOLESALE", std::nullopt, "that price list already exists"},
        {"\twholesale ", std::nullopt, "that price list already exists"},
        {" \xE3\x80\x80", std::nullopt, "price list name is required"},
        {"", std::nullopt, "price list name is required"},
    };
    for (const auto& c : cases) {
        auto saved = save_price_list(shop, c.name);
        if (c.id) {
            // ASSERT rather than EXPECT, since the next line dereferences the result.
            ASSERT_TRUE(saved) << c.name << ": " << saved.error().text();
            EXPECT_EQ(*saved, *c.id) << c.name;
        } else {
            ASSERT_FALSE(saved) << c.name;
            EXPECT_EQ(saved.error().text(), c.error) << c.name;
        }
    }
    // Plain byte order would give Bulk, Wholesale, abc, staff; having abc first proves that the
    // collation ignores case.
    EXPECT_EQ(must(price_lists(shop)),
              (std::vector<PriceList>{{3, "abc"}, {4, "Bulk"}, {2, "staff"}, {1, "Wholesale"}}));
    // Lists and their prices are no audited change.
    EXPECT_EQ(audit_rows(), audits);
}

TEST_F(PriceLists, OwnersAndManagersOnly) {
    // The item must exist before it can be priced, or the foreign key would refuse the later price
    // that should succeed.
    exec("INSERT INTO items(id,code,name) VALUES(1,'A','Atta')");
    const auto list = must(save_price_list(shop, "Wholesale"));
    add_user("Ravi", Role::Cashier);
    add_user("Mina", Role::Manager);
    login("Ravi");
    EXPECT_EQ(save_price_list(shop, "Staff").error().text(), "Ravi cannot do this; ask the owner or a manager");
    EXPECT_EQ(set_list_price(shop, list, 1, std::nullopt, 100).error().text(),
              "Ravi cannot do this; ask the owner or a manager");
    logout();
    // An empty name would fail by itself, so getting the login message proves that the role check
    // comes before the name check.
    EXPECT_EQ(save_price_list(shop, "").error().text(), "please log in first");
    EXPECT_EQ(set_list_price(shop, list, 1, std::nullopt, 0).error().text(), "please log in first");
    // The one list is the one made before Ravi logged in; the refused calls left no row in either
    // table.
    EXPECT_EQ(int_of("SELECT COUNT(*) FROM price_lists"), 1);
    EXPECT_EQ(int_of("SELECT COUNT(*) FROM price_list_items"), 0);
    login("Mina");
    // The next id is list + 1 because the refused calls never reached an INSERT.
    EXPECT_EQ(must(save_price_list(shop, "Staff")), list + 1);
    EXPECT_TRUE(set_list_price(shop, list, 1, std::nullopt, 100));
    // Anyone may read them, even with nobody logged in.
    logout();
    EXPECT_EQ(must(price_lists(shop)).size(), 2u);
    EXPECT_EQ(must(list_prices(shop, list)), (std::vector<ListPrice>{{1, 0, 100}}));
}

TEST_F(PriceLists, PricesAreSetReplacedAndRemoved) {
    // Only items are created, yet the steps below price variants 2 and 7 and expect success:
    // variant ids are not checked against the variants table.
    exec("INSERT INTO items(id,code,name) VALUES(3,'A','Atta'),(5,'B','Besan')");
    const auto list = must(save_price_list(shop, "Wholesale"));
    const auto other = must(save_price_list(shop, "Staff"));
    // Item 3 is priced in the second list as well, so a statement that forgot to filter by list
    // would show up in the final check of that list.
    ASSERT_TRUE(set_list_price(shop, other, 3, std::nullopt, 1));
    const auto audits = audit_rows();
    const char* kForeignKey = "database error: FOREIGN KEY constraint failed";
    const struct {
        std::int64_t list_id;
        std::int64_t item_id;
        std::optional<std::int64_t> variant_id;
        std::int64_t price;
        const char* error;  // nullptr: done
        // The whole content of the list after the step, not just the row touched, so a side effect
        // on another price is caught. Each step starts from the rows the previous one left.
        std::vector<ListPrice> after;
    } steps[] = {
        {list, 5, std::nullopt, 9000, nullptr, {{5, 0, 9000}}},
        // Listed by item, then variant, whatever the order they were set in.
        {list, 5, 7, 8000, nullptr, {{5, 0, 9000}, {5, 7, 8000}}},
        {list, 3, 2, 4000, nullptr, {{3, 2, 4000}, {5, 0, 9000}, {5, 7, 8000}}},
        // Set again: one row with the new price. No variant and variant 0
        // are the same price.
        {list, 5, 0, 9500, nullptr, {{3, 2, 4000}, {5, 0, 9500}, {5, 7, 8000}}},
        {list, 5, std::nullopt, 9900, nullptr, {{3, 2, 4000}, {5, 0, 9900}, {5, 7, 8000}}},
        // A price of 0 or less removes it; removing what is not there is no
        // error.
        {list, 5, 7, 0, nullptr, {{3, 2, 4000}, {5, 0, 9900}}},
        {list, 5, 7, -5, nullptr, {{3, 2, 4000}, {5, 0, 9900}}},
        {list, 3, 2, INT64_MIN, nullptr, {{5, 0, 9900}}},
        {list, 999, std::nullopt, 100, kForeignKey, {{5, 0, 9900}}},
        {999, 5, std::nullopt, 100, kForeignKey, {{5, 0, 9900}}},
        {999, 999, std::nullopt, 0, nullptr, {{5, 0, 9900}}},
        {list, 5, std::nullopt, INT64_MAX, nullptr, {{5, 0, INT64_MAX}}},
    };
    for (const auto& s : steps) {
        // A missing variant prints as -1, which keeps it apart from an explicit 0 in a failure
        // message.
        SCOPED_TRACE(testing::Message() << s.list_id << "/" << s.item_id << "/" << s.variant_id.value_or(-1) << " at "
                                        << s.price);
        auto set = set_list_price(shop, s.list_id, s.item_id, s.variant_id, s.price);
        if (s.error) EXPECT_EQ(set.error().text(), s.error);
        else EXPECT_TRUE(set) << set.error().text();
        // Steps aimed at the unknown list 999 check the real list instead, to show that it kept
        // its rows.
        EXPECT_EQ(must(list_prices(shop, s.list_id == 999 ? list : s.list_id)), s.after);
    }
    // The other list keeps its own price; a list that is not there has none.
    EXPECT_EQ(must(list_prices(shop, other)), (std::vector<ListPrice>{{3, 0, 1}}));
    EXPECT_EQ(must(list_prices(shop, 999)), std::vector<ListPrice>{});
    EXPECT_EQ(audit_rows(), audits);
}

}  // namespace
}  // namespace zpos
