/*
 * Sends catalogue commands through `pos` as a logged-in user and compares each answer as text. The
 * cases of a table run in order on one shop, so a later case depends on what the earlier ones
 * saved: moving or dropping one changes the ids and lists after it. Once a table has run, the
 * tests query the database for what an answer does not show, such as audit rows or leftovers of a
 * refused save. Two of them also log out or switch to a cashier, to separate reading, which needs
 * no right, from saving.
 */
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "dispatch_fixture.h"

namespace zpos::cmd {
namespace {

class CatalogueCommands : public DispatchTest {
protected:
    CatalogueCommands() { login(); }

    // The answer is a std::string, so a case can take one of the long expected items as well as a
    // literal.
    struct Case {
        const char* cmd;
        const char* a;
        std::string answer;
    };
    // Uses EXPECT, so a wrong answer does not stop the cases after it; one early failure can
    // therefore bring on several more.
    void run(const std::vector<Case>& cases) {
        for (const auto& c : cases) EXPECT_EQ(pos(c.cmd, c.a), c.answer) << c.cmd << " " << c.a;
    }
};

TEST_F(CatalogueCommands, ItemsThroughPos) {
    const std::string atta =
        R"({"active":false,"barcode":"","brand":"","category":"","cess_bp":0,"code":"I00001","cost":0,"hsn":"",)"
        R"("id":1,"is_service":false,"loose":false,"mrp":0,"name":"Atta","price":0,"price_includes_tax":false,)"
        R"("reorder_level":0,"rx_required":false,"scale_code":"","tax_bp":0,"track_batches":false,"unit":"kg",)"
        R"("units":[],"variants":[],"warranty_months":0})";
    // What the second save must read back as. The size L variant is sent as an array ending in
    // false, yet comes out active. The unit array ["pack",3000,null,"8903"] is read by position as
    // unit, factor, price and barcode.
    const std::string shirt =
        R"({"active":true,"barcode":"8901","brand":"","category":"Clothes","cess_bp":0,"code":"TS","cost":30000,)"
        R"("hsn":"6109","id":2,"is_service":false,"loose":false,"mrp":59900,"name":"T-shirt","price":49900,)"
        R"("price_includes_tax":true,"reorder_level":0,"rx_required":false,"scale_code":"","tax_bp":500,)"
        R"("track_batches":false,"unit":"pcs","units":[{"barcode":"8903","factor":3000,"price":null,"unit":"pack"}],)"
        R"("variants":[{"active":true,"barcode":"8902","colour":"Red","id":1,"mrp":null,"price":45000,"size":"M",)"
        R"("sku":""},{"active":true,"barcode":"","colour":"","id":2,"mrp":null,"price":null,"size":"L","sku":""}],)"
        R"("warranty_months":0})";
    // Ids are given in order of saving, so Atta is 1 and the shirt 2. Saving with id 1 again
    // overwrites Atta and answers 1. The refusals depend on these rows: " 8902" is trimmed and
    // clashes with the shirt's red variant, so a variant's barcode counts against a new item's,
    // and variant 2 belongs to the shirt, so item 1 cannot take it over.
    run({
        {"categories", "{}", "[]"},
        // Only a name and a unit: every other field at its default, so the
        // item is saved inactive with a generated code.
        {"save_item", R"({"item":{"name":" Atta ","unit":"kg","no_such_key":{"x":[1]}}})", "1"},
        {"item", R"({"id":1})", atta},
        // New variants are saved to be sold, with or without `active`.
        {"save_item",
         R"({"item":{"id":0,"code":"TS","name":"T-shirt","category":"Clothes","hsn":"6109","unit":"pcs",)"
         R"("tax_bp":500,"price_includes_tax":true,"price":49900,"mrp":59900,"cost":30000,"barcode":"8901",)"
         R"("active":true,"variants":[{"size":"M","colour":"Red","barcode":"8902","price":45000,"mrp":null},)"
         R"([0,"L","","","",null,null,false]],"units":[["pack",3000,null,"8903"]]}})",
         "2"},
        {"item", R"({"id":2})", shirt},
        {"categories", "{}", R"(["Clothes"])"},
        // The id is read leniently: anything but an integer is 0.
        {"item", R"({"id":"2"})", "ERR not found: item 0"},
        {"item", R"({"id":2.0})", "ERR not found: item 0"},
        {"item", R"({"id":99})", "ERR not found: item 99"},
        {"item", R"([])", "ERR not found: item 0"},
        // An item in array form, its later fields at their defaults.
        {"save_item", R"({"item":[1,"A1","Atta","Grains","","","kg",true]})", "1"},
        {"categories", "{}", R"(["Clothes","Grains"])"},
        {"save_item", R"({"item":{"name":"Tee","unit":"pcs","barcode":" 8902"}})",
         "ERR barcode 8902 is already used by another item"},
        {"save_item", R"({"item":{"id":1,"name":"Atta","unit":"kg","variants":[{"id":2,"size":"XL"}]}})",
         "ERR not found: variant 2"},
        {"save_item", R"({"item":{"name":"Tee","unit":"pcs","units":[{"unit":"box","factor":0}]}})",
         "ERR each extra unit needs a name and how many base units it holds"},
    });
    // The array form stopped after its eighth value, so Atta is now loose but still inactive, as
    // that field comes later and fell back to false.
    EXPECT_EQ(text_of("SELECT group_concat(code||':'||name||':'||category||':'||loose||':'||active,' ') FROM items"),
              "A1:Atta:Grains:1:0 TS:T-shirt:Clothes:0:1");
    // One row for each of the three saves that went through; the refused ones left none.
    EXPECT_EQ(int_of("SELECT COUNT(*) FROM audit_log WHERE entity='item'"), 3);
    EXPECT_EQ(pos("logout", "{}"), "null");
    EXPECT_EQ(pos("save_item", R"({"item":{"name":"Tee","unit":"pcs"}})"), "ERR please log in first");
    // Reading needs no right.
    EXPECT_EQ(pos("item", R"({"id":2})"), shirt);
}

TEST_F(CatalogueCommands, AnItemThatDoesNotReadIsRefusedBeforeAnythingRuns) {
    // The fixture has logged in already, so this makes the first run one without a user.
    EXPECT_EQ(pos("logout", "{}"), "null");
    // Inside an item the reading is strict, unlike that of a plain argument: 12.0 is refused
    // although it is whole, and 9223372036854775808 is one more than an i64 can hold. Null is
    // refused where a field needs a number, a flag or a list. The array form may be shorter than
    // the field list but not longer: an item has 24 fields and a variant 8, so 25 and 9 values are
    // too many.
    const std::vector<Case> cases = {
        {"save_item", "{}", "ERR argument 'item': invalid type: null, expected struct Item"},
        {"save_item", R"({"item":null})", "ERR argument 'item': invalid type: null, expected struct Item"},
        {"save_item", R"([{"name":"A","unit":"kg"}])", "ERR argument 'item': invalid type: null, expected struct Item"},
        {"save_item", R"({"item":"Atta"})", "ERR argument 'item': invalid type: string \"Atta\", expected struct Item"},
        {"save_item", R"({"item":{"name":"A","unit":"kg","variants":null}})",
         "ERR argument 'item': invalid type: null, expected a sequence"},
        {"save_item", R"({"item":{"name":"A","unit":"kg","units":{}}})",
         "ERR argument 'item': invalid type: map, expected a sequence"},
        {"save_item", R"({"item":{"name":"A","unit":"kg","variants":[{"size":"M","price":"5"}]}})",
         "ERR argument 'item': invalid type: string \"5\", expected i64"},
        {"save_item", R"({"item":{"name":"A","unit":"kg","variants":[{"size":"M","active":null}]}})",
         "ERR argument 'item': invalid type: null, expected a boolean"},
        {"save_item", R"({"item":{"name":"A","unit":"kg","variants":[[0,"M","","","",null,null,true,1]]}})",
         "ERR argument 'item': invalid length 9, expected fewer elements in array"},
        {"save_item", R"({"item":{"name":"A","unit":"kg","units":[{"unit":"box","factor":12.0}]}})",
         "ERR argument 'item': invalid type: floating point `12.0`, expected i64"},
        {"save_item", R"({"item":{"name":"A","unit":"kg","active":1}})",
         "ERR argument 'item': invalid type: integer `1`, expected a boolean"},
        {"save_item", R"({"item":{"name":"A","unit":"kg","price":9223372036854775808}})",
         "ERR argument 'item': invalid value: integer `9223372036854775808`, expected i64"},
        {"save_item", R"({"item":{"name":"A","unit":"kg","mrp":null}})",
         "ERR argument 'item': invalid type: null, expected i64"},
        // Of two wrong values the first key in byte order is named.
        {"save_item", R"({"item":{"unit":5,"name":true}})",
         "ERR argument 'item': invalid type: boolean `true`, expected a string"},
        {"save_item",
         R"({"item":[0,"","A","","","","kg",false,0,0,false,0,0,0,"",false,0,false,0,false,"",false,[],[],1]})",
         "ERR argument 'item': invalid length 25, expected fewer elements in array"},
        {"save_item",
         R"({"item":[0,"","A","","","","kg",false,0,0,false,0,0,0,"",false,0,false,0,false,"",false,null]})",
         "ERR argument 'item': invalid type: null, expected a sequence"},
    };
    // The same answers are expected without a user and, below, with one. Logged out, the complaint
    // is about the argument and not the login, so the record is read before the right is checked.
    run(cases);
    login();
    run(cases);
    EXPECT_EQ(int_of("SELECT COUNT(*) FROM items"), 0);
    EXPECT_EQ(int_of("SELECT COUNT(*) FROM audit_log WHERE entity='item'"), 0);
}

TEST_F(CatalogueCommands, PriceListsThroughPos) {
    // Prices refer to items by foreign key, so items 3 and 5 must exist first; item 99 is left out
    // on purpose and fails on that key.
    exec("INSERT INTO items(id,code,name) VALUES(3,'A','Atta'),(5,'B','Besan')");
    const std::int64_t audits = int_of("SELECT COUNT(*) FROM audit_log");
    // List names are compared without regard to case, both for duplicates and for sorting: "abc"
    // comes before "Wholesale", although a capital W is the lower byte. A price without a variant
    // is kept under variant 0, so the call with a null variant replaces the 40000 of the call
    // before it with 41000. Prices come back ordered by item and then by variant. A list id sent
    // as "1" reads as 0, which is no list, and so fails on the foreign key.
    run({
        {"price_lists", "{}", "[]"},
        {"save_price_list", R"({"name":" Wholesale "})", "1"},
        {"save_price_list", R"({"name":"WHOLESALE"})", "ERR that price list already exists"},
        // The name is read leniently: anything but a string is empty.
        {"save_price_list", R"({"name":5})", "ERR price list name is required"},
        {"save_price_list", "{}", "ERR price list name is required"},
        {"save_price_list", R"({"name":"abc"})", "2"},
        {"price_lists", "{}", R"([[2,"abc"],[1,"Wholesale"]])"},
        {"list_prices", R"({"list_id":1})", "[]"},
        {"set_list_price", R"({"list_id":1,"item_id":5,"price":40000})", "null"},
        {"set_list_price", R"({"list_id":1,"item_id":5,"variant_id":null,"price":41000})", "null"},
        {"set_list_price", R"({"list_id":1,"item_id":5,"variant_id":7,"price":39000})", "null"},
        {"set_list_price", R"({"list_id":1,"item_id":3,"variant_id":0,"price":100})", "null"},
        {"list_prices", R"({"list_id":1})", "[[3,0,100],[5,0,41000],[5,7,39000]]"},
        // A variant id that is neither null nor an integer stops the call.
        {"set_list_price", R"({"list_id":1,"item_id":5,"variant_id":"7","price":0})",
         "ERR argument 'variant_id': invalid type: string \"7\", expected i64"},
        {"set_list_price", R"({"list_id":1,"item_id":5,"variant_id":7.0,"price":0})",
         "ERR argument 'variant_id': invalid type: floating point `7.0`, expected i64"},
        {"set_list_price", R"({"list_id":1,"item_id":5,"variant_id":[7],"price":0})",
         "ERR argument 'variant_id': invalid type: sequence, expected i64"},
        {"list_prices", R"({"list_id":1})", "[[3,0,100],[5,0,41000],[5,7,39000]]"},
        // The other integers read leniently: a price given as text is 0,
        // which removes the price.
        {"set_list_price", R"({"list_id":1,"item_id":5,"variant_id":7,"price":"39000"})", "null"},
        {"set_list_price", R"({"list_id":1,"item_id":99,"price":5})",
         "ERR database error: FOREIGN KEY constraint failed"},
        {"set_list_price", R"({"list_id":"1","item_id":5,"price":5})",
         "ERR database error: FOREIGN KEY constraint failed"},
        {"list_prices", R"({"list_id":1})", "[[3,0,100],[5,0,41000]]"},
        {"list_prices", R"({"list_id":7})", "[]"},
        {"list_prices", "{}", "[]"},
    });
    // The prices left are those of items 3 and 5 under variant 0; the one for variant 7 was
    // removed by the price that read as 0.
    EXPECT_EQ(int_of("SELECT COUNT(*) FROM price_list_items"), 2);
    // Unlike saving an item, changing price lists and prices writes no audit row.
    EXPECT_EQ(int_of("SELECT COUNT(*) FROM audit_log"), audits);
    // Anyone may read the lists; only owners and managers change them.
    EXPECT_EQ(pos("save_user", R"({"role":"cashier","id":0,"name":"Ravi","pin":"4321"})"), "2");
    // The last case of this run shows the order of the checks again: a variant id of the wrong
    // type is reported even to a cashier, who would be refused in any case.
    login("Ravi", "4321");
    run({
        {"price_lists", "{}", R"([[2,"abc"],[1,"Wholesale"]])"},
        {"save_price_list", R"({"name":"Staff"})", "ERR Ravi cannot do this; ask the owner or a manager"},
        {"set_list_price", R"({"list_id":1,"item_id":5,"price":1})",
         "ERR Ravi cannot do this; ask the owner or a manager"},
        {"set_list_price", R"({"list_id":1,"item_id":5,"variant_id":"x","price":1})",
         "ERR argument 'variant_id': invalid type: string \"x\", expected i64"},
    });
    // The cashier can still read the list, and the refused calls have not changed the price of
    // item 5.
    EXPECT_EQ(pos("list_prices", R"({"list_id":1})"), "[[3,0,100],[5,0,41000]]");
}

}  // namespace
}  // namespace zpos::cmd
