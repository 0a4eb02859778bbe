/*
 * Checks how shop items are saved, read back and refused, by running `save_item`, `item`,
 * `categories` and `next_item_id` against a SQLite shop file. Most tests build an Item, save it
 * and compare what `item` reads afterwards; refusal tests also compare the whole catalogue, and
 * often the audit row count, with a copy taken beforehand. The fixtures build on one another: a
 * plain shop with raw SQL access, then one holding a shirt and a soap, one set outside India, and
 * one with a second connection to the same file. Case tables run in a loop over one shared
 * database, so a case must leave the rows as it found them or avoid clashing with earlier ones.
 * Two small tests at the end cover pure helpers and need no shop.
 */
#include "items/item.h"

#include <sqlite3.h>

#include <functional>

#include <gtest/gtest.h>

#include "shop/shop_file.h"
#include "shop/test_fixture.h"

namespace zpos {
namespace {

using test::must;

// The base constructors are inherited so that a derived fixture can pass its own shop form, as
// SaveItemAbroad does. Rows written through `exec` bypass `save_item`, which lets a test choose
// ids and store states directly.
class Items : public test::ShopTest {
protected:
    using test::ShopTest::ShopTest;
    // ASSERT_TRUE returns only from this helper, so after a failed statement the calling test is
    // marked as failed but still runs on.
    void exec(std::string_view sql) { ASSERT_TRUE(Result<void>(shop.db.exec(sql))) << sql; }
};

TEST_F(Items, ItemReadsItsRowVariantsByIdAndUnitsInSavedOrder) {
    exec(
        "INSERT INTO items(id,code,name,category,unit,loose,tax_bp,price_includes_tax,price,mrp,cost,barcode,"
        "track_batches,active) VALUES(7,'TS1','T-shirt','Clothes','pcs',0,500,1,49900,59900,30000,'8901',0,1)");
    // Variant 12 is inserted before 11, so a read in insertion order would fail the checks below.
    // One row is inactive and has NULL prices, to show that `item` returns inactive variants too
    // and reads NULL as an absent price, not as 0.
    exec(
        "INSERT INTO variants(id,item_id,size,colour,sku,barcode,price,mrp,active) VALUES"
        "(12,7,'L','','TS-L','',NULL,NULL,0),(11,7,'M','Red','TS-MR','8902',45000,NULL,1)");
    // The pack is saved before the box, which is not alphabetical, so sorting the units by name
    // would break the comparison below.
    exec(
        "INSERT INTO units(item_id,unit,factor,price,barcode) VALUES(7,'pack',3000,129900,'8903'),"
        "(7,'box',12000,NULL,'')");
    Item it = must(item(shop, 7));
    EXPECT_EQ(it.code, "TS1");
    EXPECT_EQ(it.name, "T-shirt");
    EXPECT_EQ(it.price, 49900);
    EXPECT_TRUE(it.price_includes_tax);
    EXPECT_TRUE(it.active);
    EXPECT_FALSE(it.track_batches);
    // This must be an ASSERT: with fewer variants the indexing below would run past the end of the
    // vector.
    ASSERT_EQ(it.variants.size(), 2u);
    EXPECT_EQ(it.variants[0], (Variant{11, "M", "Red", "TS-MR", "8902", 45000, std::nullopt, true}));
    EXPECT_EQ(it.variants[1], (Variant{12, "L", "", "TS-L", "", std::nullopt, std::nullopt, false}));
    EXPECT_EQ(it.units, (std::vector<AltUnit>{{"pack", 3000, 129900, "8903"}, {"box", 12000, std::nullopt, ""}}));

    // An unknown id comes back as an error that names the id, not as an empty Item.
    auto missing = item(shop, 99);
    ASSERT_FALSE(missing);
    EXPECT_EQ(missing.error().text(), "not found: item 99");
}

TEST_F(Items, CategoriesAreDistinctNonEmptyInByteOrder) {
    // Each row covers one rule: 'rice' occurs twice and must be listed once, 'Rice' belongs to an
    // inactive item and still counts, and the empty category is dropped.
    exec(
        "INSERT INTO items(code,name,category,active) VALUES('A','a','rice',1),('B','b','Rice',0),"
        "('C','c','',1),('D','d','rice',1),('E','e','Atta',1)");
    // Byte order puts capitals before small letters, so "Rice" comes before "rice", and the two
    // stay separate categories.
    EXPECT_EQ(must(categories(shop)), (std::vector<std::string>{"Atta", "Rice", "rice"}));
    // The five rows above were given ids 1 to 5, so the next one is 6.
    EXPECT_EQ(must(next_item_id(shop)), 6);
}

// A shirt in two sizes, sold also by the box, and soap whose barcodes the
// shirt must not take: its own, an active and an inactive variant's, and its
// pack's.
class SaveItem : public Items {
protected:
    // Builds an unsaved shirt: its own id and its variants' ids are 0, which makes `save_item`
    // create them. M has no price of its own and so goes by the item's, while L carries its own
    // price and MRP.
    static Item shirt() {
        Item it;
        it.code = "SH1";
        it.name = "Shirt";
        it.category = "Clothes";
        it.hsn = "6105";
        it.unit = "pcs";
        it.tax_bp = 500;
        it.price = 50000;
        it.mrp = 60000;
        it.barcode = "8901";
        it.active = true;
        it.variants = {{0, "M", "Red", "SH-M", "8902", std::nullopt, std::nullopt, true},
                       {0, "L", "", "SH-L", "", 52000, 60000, true}};
        it.units = {{"box", 12000, 550000, "8903"}};
        return it;
    }
    // Soap holds a barcode in each place one can be stored: 8910 on the item, 8912 and 8913 on the
    // variants and 8911 on the pack. The clash tests below rely on these numbers.
    static Item soap() {
        Item it;
        it.code = "SO1";
        it.name = "Soap";
        it.unit = "bar";
        it.price = 4000;
        it.barcode = "8910";
        it.active = true;
        it.variants = {{0, "Rose", "", "", "8912", std::nullopt, std::nullopt, true},
                       {0, "Lime", "", "", "8913", std::nullopt, std::nullopt, true}};
        it.units = {{"pack", 4000, 15000, "8911"}};
        return it;
    }

    // Soap has to be saved twice, because an inactive variant comes about by leaving it out of a
    // later save. The second request starts from the item as read back, so it carries the ids and
    // updates the soap instead of creating another.
    void SetUp() override {
        shirt_id = must(save_item(shop, shirt()));
        soap_id = must(save_item(shop, soap()));
        // Lime is no longer sold: its barcode is free for another item.
        Item s = must(item(shop, soap_id));
        // Variants are read in id order and Lime was saved last, so this drops Lime and keeps
        // Rose.
        s.variants.pop_back();
        must(save_item(shop, s));
    }

    // Every item with its variants and units, as `item` reads them.
    std::vector<Item> catalogue() {
        // The ids are collected first, and the inner block ends the statement before `item` runs
        // its own queries. Inactive variants are part of the result, so a comparison also catches
        // a changed active flag.
        std::vector<std::int64_t> ids;
        {
            auto st = must(shop.db.prepare("SELECT id FROM items ORDER BY id"));
            while (must(st.step())) ids.push_back(must(st.int64(0)));
        }
        std::vector<Item> out;
        for (auto id : ids) out.push_back(must(item(shop, id)));
        return out;
    }

    std::int64_t shirt_id = 0;
    std::int64_t soap_id = 0;
};

TEST_F(SaveItem, ChecksInOrderAndARefusalChangesNothing) {
    add_user("Ravi", Role::Cashier);
    // Everything about the shirt changes, so a refusal that came after any
    // write would show: a new name and price, L left out, M's SKU and the
    // units replaced.
    Item change = must(item(shop, shirt_id));
    change.name = "Shirt 2";
    change.price = 45000;
    change.variants.pop_back();
    change.variants[0].sku = "SH-M2";
    change.units = {{"pack", 3000, std::nullopt, ""}};
    // The cases below edit variants[0] and expect messages naming "M / Red", so the remaining
    // variant has to be M.
    ASSERT_EQ(change.variants[0].size, "M");

    // Each request also breaks the checks after its own, so the first one
    // in order must be the answer.
    const struct {
        const char* who;  // nullptr: the owner; "": nobody
        // Applied to a fresh copy of the valid request above, so nothing carries over from one
        // case to the next.
        std::function<void(Item&)> change;
        const char* error;
    } cases[] = {
        {"", [](Item& i) { i.name = " "; }, "please log in first"},
        {"Ravi", [](Item& i) { i.name = " "; }, "Ravi cannot do this; ask the owner or a manager"},
        {nullptr,
         [](Item& i) {
             // Spaces, tabs and multi-byte spaces count as blank, so a name made only of them is
             // refused like an empty one. The empty unit and the negative price would be refused
             // later, which shows that the name is checked first.
             i.name = " \t\xE3\x80\x80";
             i.unit = "";
             i.price = -1;
         },
         "item name is required"},
        {nullptr,
         [](Item& i) {
             i.unit = "\xC2\xA0";
             i.price = -1;
         },
         "unit is required"},
        {nullptr,
         [](Item& i) {
             i.price = -1;
             i.tax_bp = 10001;
         },
         "prices cannot be negative"},
        {nullptr,
         [](Item& i) {
             i.mrp = -1;
             i.tax_bp = 10001;
         },
         "prices cannot be negative"},
        {nullptr,
         [](Item& i) {
             i.cost = -1;
             i.tax_bp = 10001;
         },
         "prices cannot be negative"},
        {nullptr,
         [](Item& i) {
             // The price of 70000 is above the shirt's MRP of 60000, so this also shows that the
             // rates are checked before the MRP rule.
             i.tax_bp = -1;
             i.price = 70000;
         },
         "tax rate is out of range"},
        {nullptr,
         [](Item& i) {
             i.tax_bp = 10001;
             i.price = 70000;
         },
         "tax rate is out of range"},
        {nullptr,
         [](Item& i) {
             i.cess_bp = 50001;
             i.price = 70000;
         },
         "tax rate is out of range"},
        {nullptr,
         [](Item& i) {
             i.cess_bp = -1;
             i.price = 70000;
         },
         "tax rate is out of range"},
        {nullptr,
         [](Item& i) {
             // One more than the MRP of 60000; the equal price is accepted in
             // AcceptsTheEdgesOfEachCheck.
             i.price = 60001;
             i.hsn = "12345";
         },
         "selling price cannot be above MRP"},
        {nullptr,
         [](Item& i) {
             // Five digits lies between two allowed lengths. 8910 is the soap's barcode, so the
             // HSN check has to come before the barcode check. The next cases show that length
             // alone is not enough: each character must be an ASCII digit.
             i.hsn = "12345";
             i.barcode = "8910";
         },
         "HSN/SAC code must be 4, 6 or 8 digits"},
        {nullptr, [](Item& i) { i.hsn = "61O5"; }, "HSN/SAC code must be 4, 6 or 8 digits"},
        {nullptr, [](Item& i) { i.hsn = "\xEF\xBC\x91\xEF\xBC\x92\xEF\xBC\x93\xEF\xBC\x94"; },
         "HSN/SAC code must be 4, 6 or 8 digits"},
        {nullptr, [](Item& i) { i.hsn = "610"; }, "HSN/SAC code must be 4, 6 or 8 digits"},
        {nullptr,
         [](Item& i) {
             // The barcode is trimmed before it is looked up, and the message shows the trimmed
             // form. The code SO1 is also taken, by the soap, so the barcode clash must be
             // reported first.
             i.barcode = " 8910 ";
             i.code = "SO1";
         },
         "barcode 8910 is already used by another item"},
        // From here on the refusals come after the first write.
        {nullptr,
         [](Item& i) {
             // The soap's code is SO1, so codes clash even when they differ only in case. The
             // variant left without size and colour would be the next refusal.
             i.code = "so1";
             i.variants[0].size = "";
             i.variants[0].colour = "";
         },
         "an item with that code already exists"},
        {nullptr,
         [](Item& i) {
             // The barcodes are emptied because, under id 999, the shirt's own 8901 and 8902 would
             // belong to another item, and the barcode check would answer before the missing item
             // is noticed.
             i.id = 999;
             i.barcode = "";
             i.variants[0].barcode = "";
         },
         "not found: item 999"},
        {nullptr,
         [](Item& i) {
             // Size and colour are both blank once trimmed. The factor of 0 would be refused by
             // the unit checks, which come after the variant checks.
             i.variants.push_back({0, " ", "\t", "", "", std::nullopt, std::nullopt, true});
             i.units[0].factor = 0;
         },
         "each variant needs a size or a colour"},
        {nullptr,
         [](Item& i) {
             // A variant that has both a price and an MRP is checked against its own MRP, here
             // 60001 against 60000. The item's price of 45000 is within its limit, so only the
             // variant can cause the refusal.
             i.variants[0].price = 60001;
             i.variants[0].mrp = 60000;
         },
         "variant M / Red price is above its MRP"},
        {nullptr,
         [](Item& i) {
             // Trimming turns these into M and Red, the same pair as variants[0], so the
             // comparison has to use the trimmed texts.
             i.variants.push_back({0, " M", "Red ", "", "", std::nullopt, std::nullopt, true});
         },
         "variant M / Red appears twice"},
        {nullptr,
         [](Item& i) {
             // This request holds L only once, because L was left out of it above. The clash is
             // with the L already stored for the shirt: a variant left out is kept as a row, so a
             // new one with id 0 may not repeat its size and colour. To bring L back, the request
             // must send its id.
             i.variants.push_back({0, "L", "", "", "", std::nullopt, std::nullopt, true});
         },
         "variant L appears twice"},
        {nullptr,
         [](Item& i) {
             // Both unit checks are broken here: the factor is 0, and PCS matches the base unit
             // pcs. The missing factor must be reported first.
             i.units[0].factor = 0;
             i.units[0].unit = "PCS";
         },
         "each extra unit needs a name and how many base units it holds"},
        {nullptr, [](Item& i) { i.units[0].unit = "\xC2\xA0"; },
         "each extra unit needs a name and how many base units it holds"},
        {nullptr,
         [](Item& i) {
             // The name matches the base unit "pcs" after trimming and without regard to case.
             i.units.push_back({" Pcs ", 1000, std::nullopt, ""});
         },
         "an extra unit cannot have the same name as the base unit"},
        {nullptr,
         [](Item& i) {
             // The two names become equal once the leading space is trimmed.
             i.units = {{" bag", 1000, std::nullopt, ""}, {"bag", 2000, std::nullopt, ""}};
         },
         "a unit appears twice"},
    };
    const auto before = catalogue();
    const auto audits = audit_rows();
    for (const auto& c : cases) {
        // Copying inside the loop keeps `change` itself valid, so it can be saved successfully at
        // the end.
        Item request = change;
        c.change(request);
        // The login is set anew for each case, since the case before may have ended with another
        // user or with nobody logged in.
        if (!c.who) login(test::kOwnerName);
        else if (*c.who) login(c.who);
        else logout();
        auto saved = save_item(shop, request);
        ASSERT_FALSE(saved) << c.error;
        EXPECT_EQ(saved.error().text(), c.error);
        EXPECT_EQ(catalogue(), before) << c.error;
        EXPECT_EQ(audit_rows(), audits) << c.error;
    }
    // The request itself was sound: only each case's change was refused.
    login(test::kOwnerName);
    // Saving an existing item returns that item's id, not a new one.
    EXPECT_EQ(must(save_item(shop, change)), shirt_id);
    EXPECT_EQ(must(item(shop, shirt_id)).name, "Shirt 2");
}

// The till sells at a variant's or a unit's own price: a negative one would
// be refused at every sale, so it is refused here, with the item's prices
// and before the rates.
TEST_F(SaveItem, NoVariantOrUnitPriceMayBeNegative) {
    const struct {
        const char* what;
        std::function<void(Item&)> change;
    } cases[] = {
        {"variant price", [](Item& i) { i.variants[1].price = -1; }},
        {"variant MRP", [](Item& i) { i.variants[0].mrp = -60000; }},
        {"new variant price",
         [](Item& i) {
             // The lowest possible integer is refused like -1, and the rule also holds for a
             // variant that has no id yet.
             i.variants.push_back({0, "XL", "", "", "", INT64_MIN, 60000, true});
         }},
        {"unit price", [](Item& i) { i.units[0].price = -1; }},
    };
    const auto before = catalogue();
    for (const auto& c : cases) {
        for (bool new_item : {false, true}) {
            // With the rate of 10001 added, the answer must still be the price message, which
            // shows that these prices are checked before the rates.
            for (bool bad_rate : {false, true}) {
                SCOPED_TRACE(testing::Message()
                             << c.what << (new_item ? ", new item" : "") << (bad_rate ? ", bad rate" : ""));
                Item request = must(item(shop, shirt_id));
                if (new_item) {
                    // Turns the shirt into a new item: id 0 asks for a new row, the empty code is
                    // to be generated, and the cleared variant ids and barcodes no longer point at
                    // the shirt. This leaves the negative price, and the rate where one is set, as
                    // the only things to refuse.
                    request.id = 0;
                    request.code = "";
                    request.barcode = "";
                    for (auto& v : request.variants) v.id = 0, v.barcode = "";
                    for (auto& u : request.units) u.barcode = "";
                }
                c.change(request);
                if (bad_rate) request.tax_bp = 10001;
                auto saved = save_item(shop, request);
                ASSERT_FALSE(saved);
                EXPECT_EQ(saved.error().text(), "prices cannot be negative");
                EXPECT_EQ(catalogue(), before);
            }
        }
    }
    // Zero is a price, and absent ones are the item's.
    Item request = must(item(shop, shirt_id));
    // A variant price of 0 is its own price of zero, whereas nullopt would fall back to the item's
    // price.
    request.variants[0].price = 0;
    request.variants[0].mrp = 0;
    request.units[0].price = 0;
    EXPECT_TRUE(save_item(shop, request));
}

TEST_F(SaveItem, AcceptsTheEdgesOfEachCheck) {
    const struct {
        const char* what;
        std::function<void(Item&)> change;
    } cases[] = {
        {"highest rates",
         [](Item& i) {
             // These are the highest rates accepted; 10001 and 50001 are refused in the test
             // above.
             i.tax_bp = 10000;
             i.cess_bp = 50000;
         }},
        {"no HSN", [](Item& i) { i.hsn = ""; }},
        {"HSN of 4", [](Item& i) { i.hsn = "1006"; }},
        {"HSN of 6", [](Item& i) { i.hsn = " 100630 "; }},
        {"HSN of 8", [](Item& i) { i.hsn = "10063010"; }},
        {"price at MRP", [](Item& i) { i.price = 60000; }},
        {"no MRP",
         [](Item& i) {
             // An MRP of 0 means there is none, so the price has no upper limit here.
             i.mrp = 0;
             i.price = 99999;
         }},
        {"variant without MRP",
         [](Item& i) {
             // The same holds for a variant: its MRP of 0 does not limit its price of 500.
             i.variants = {{0, "M", "", "", "", 500, 0, true}};
         }},
        {"variant MRP only",
         [](Item& i) {
             // The variant has no price of its own, and the item's 50000 is not held against the
             // variant's MRP of 400. The check runs only when the variant has both.
             i.variants = {{0, "M", "", "", "", std::nullopt, 400, true}};
         }},
        {"variant price only",
         [](Item& i) {
             // The other way round, a variant price of 90000 is not compared with the item's MRP
             // of 60000.
             i.variants = {{0, "M", "", "", "", 90000, std::nullopt, true}};
         }},
        {"units differing in case",
         [](Item& i) {
             // Extra units are compared with each other by exact case, so Box and box may stand
             // together. The comparison with the base unit ignores case.
             i.units = {{"Box", 12000, std::nullopt, ""}, {"box", 6000, std::nullopt, ""}};
         }},
        {"a unit of one base unit",
         [](Item& i) {
             // 1 is the smallest factor accepted; 0 is refused.
             i.units = {{"each", 1, std::nullopt, ""}};
         }},
    };
    int n = 0;
    for (const auto& c : cases) {
        Item request;
        // The saved items stay in the file for the rest of the loop, so each case needs a code of
        // its own: E1, E2 and so on.
        request.code = fmt::format("E{}", ++n);
        request.name = "Rice";
        request.unit = "pcs";
        request.price = 50000;
        request.mrp = 60000;
        c.change(request);
        auto saved = save_item(shop, request);
        // The streamed text is evaluated only when the check fails, so `error()` is not called on
        // a successful result.
        EXPECT_TRUE(saved) << c.what << ": " << saved.error().text();
    }
}

// Outside Indian GST there is no MRP rule and no HSN code.
class SaveItemAbroad : public Items {
protected:
    // The form has to be complete before the base constructor runs, so a lambda called on the spot
    // takes the Indian test form and changes the country, state and tax id.
    SaveItemAbroad()
        : Items([] {
              auto form = test::india_shop();
              form.country = "AE";
              form.state_code = "";
              form.tax_id = "trn-100234567800003";
              return form;
          }()) {}
};

TEST_F(SaveItemAbroad, TakesAPriceAboveMrpAndAnyHsnText) {
    Item it;
    it.name = "Dates";
    it.unit = "kg";
    it.price = 5000;
    it.mrp = 4000;
    it.hsn = "dates-1";
    // The variant's 7000 is above its MRP of 6000, as the item's 5000 is above 4000, so the MRP
    // rule is seen to be off for both.
    it.variants = {{0, "Large", "", "", "", 7000, 6000, true}};
    auto id = must(save_item(shop, it));
    EXPECT_EQ(must(item(shop, id)).hsn, "dates-1");
    it.hsn = "";
    it.variants[0].size = "Small";
    // The range check on the rates still applies in this shop. The id of `it` is still 0, so this
    // second save asks for another new item.
    it.tax_bp = 10001;
    EXPECT_EQ(save_item(shop, it).error().text(), "tax rate is out of range");
}

TEST_F(Items, TextsAreSavedTrimmed) {
    const char* nbsp = "\xC2\xA0";
    Item it;
    // Pairs each text field with the value expected after saving, so that one loop can pad them
    // all.
    const std::initializer_list<std::pair<std::string*, const char*>> texts = {
        {&it.code, "r1"},  {&it.name, "Basmati rice"}, {&it.category, "Grains"}, {&it.brand, "Tilda"},
        {&it.hsn, "1006"}, {&it.unit, "kg"},           {&it.barcode, "890"},     {&it.scale_code, "00042"}};
    // The padding mixes a leading space with a no-break space and a tab at the end, so a trim that
    // handled only ASCII blanks would leave bytes behind.
    for (auto [field, text] : texts) *field = fmt::format(" {}{}\t", text, nbsp);
    it.price = 12000;
    it.variants = {{0, " 5 kg\n", "\xE3\x80\x80Gold ", " R-5 ", " 891 ", std::nullopt, std::nullopt, true}};
    it.units = {{" bag ", 25000, std::nullopt, " 892\r"}};
    auto id = must(save_item(shop, it));
    Item saved = must(item(shop, id));
    EXPECT_EQ(saved.code, "r1");
    EXPECT_EQ(saved.name, "Basmati rice");
    EXPECT_EQ(saved.category, "Grains");
    EXPECT_EQ(saved.brand, "Tilda");
    EXPECT_EQ(saved.hsn, "1006");
    EXPECT_EQ(saved.unit, "kg");
    EXPECT_EQ(saved.barcode, "890");
    EXPECT_EQ(saved.scale_code, "00042");
    ASSERT_EQ(saved.variants.size(), 1u);
    // The variant's id is given by the database, so it is taken from the saved row and only the
    // texts are really compared.
    EXPECT_EQ(saved.variants[0],
              (Variant{saved.variants[0].id, "5 kg", "Gold", "R-5", "891", std::nullopt, std::nullopt, true}));
    EXPECT_EQ(saved.units, (std::vector<AltUnit>{{"bag", 25000, std::nullopt, "892"}}));
    // The audit detail consists of code, name and price, and it uses the trimmed texts as well.
    EXPECT_EQ(text_of("SELECT detail FROM audit_log ORDER BY id DESC LIMIT 1"), "r1 Basmati rice price 12000");
    EXPECT_EQ(must(categories(shop)), (std::vector<std::string>{"Grains"}));
}

TEST_F(Items, AnEmptyCodeIsGeneratedFromTheNextItemId) {
    // A generated code is "I" and the next item id, padded with zeros to five digits: with ids up
    // to 41 present it is I00042. After 99999 it grows to I100000 instead of being cut. A
    // generated code that is already taken is refused and no other number is tried: with id 1
    // present the next code is I00002, which clashes with i00002.
    const struct {
        const char* before;  // rows already in the file
        const char* code;    // the code sent
        const char* saved;   // the code saved, or nullptr
        const char* error;
    } cases[] = {
        {"", "", "I00001", nullptr},
        {"", " \t", "I00001", nullptr},
        {"WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i+1 FROM n WHERE i<41) "
         "INSERT INTO items(id,code,name) SELECT i,'H'||i,'hand' FROM n",
         "", "I00042", nullptr},
        {"INSERT INTO items(id,code,name) VALUES(99999,'H','hand')", "", "I100000", nullptr},
        // An inactive item still holds its id.
        {"INSERT INTO items(id,code,name,active) VALUES(7,'H','hand',0)", "", "I00008", nullptr},
        {"INSERT INTO items(id,code,name) VALUES(1,'i00002','typed by hand')", "", nullptr,
         "an item with that code already exists"},
        {"", " abc ", "abc", nullptr},
        {"INSERT INTO items(id,code,name) VALUES(1,'abc','hand')", "ABC", nullptr,
         "an item with that code already exists"},
    };
    for (const auto& c : cases) {
        // Empties the tables, units and variants before the items they belong to. The second case
        // expects I00001 again although the first one saved an item, so the next id has to follow
        // from the rows present.
        exec("DELETE FROM units; DELETE FROM variants; DELETE FROM items");
        if (*c.before) exec(c.before);
        const auto items_before = int_of("SELECT COUNT(*) FROM items");
        Item it;
        it.code = c.code;
        it.name = "New";
        it.unit = "pcs";
        auto saved = save_item(shop, it);
        if (c.saved) {
            ASSERT_TRUE(saved) << c.before << ": " << saved.error().text();
            EXPECT_EQ(must(item(shop, *saved)).code, c.saved) << c.before;
        } else {
            ASSERT_FALSE(saved) << c.before;
            EXPECT_EQ(saved.error().text(), c.error) << c.before;
            // A refused save must leave no half-made item behind, so the count has to be the one
            // taken after the case's own rows went in.
            EXPECT_EQ(int_of("SELECT COUNT(*) FROM items"), items_before) << c.before;
        }
    }
}

TEST_F(SaveItem, BarcodesClashOnlyWithWhatAnotherItemStillSells) {
    enum Where { kItem, kVariant, kUnit };
    const struct {
        bool new_item;  // else the shirt is saved again
        Where where;
        const char* barcode;
        const char* error;  // nullptr: saved
    } cases[] = {
        {true, kItem, "8910", "barcode 8910 is already used by another item"},
        {true, kItem, "8912", "barcode 8912 is already used by another item"},
        {true, kItem, "8911", "barcode 8911 is already used by another item"},
        {true, kItem, "8901", "barcode 8901 is already used by another item"},
        {true, kVariant, "8911", "barcode 8911 is already used by another item"},
        {true, kVariant, "8910", "barcode 8910 is already used by another item"},
        {true, kUnit, "8912", "barcode 8912 is already used by another item"},
        {true, kUnit, "\t8903 ", "barcode 8903 is already used by another item"},
        {false, kVariant,
         "\xC2\xA0"
         "8910",
         "barcode 8910 is already used by another item"},
        {false, kUnit, "8911", "barcode 8911 is already used by another item"},
        // Lime, soap's inactive variant, is no longer sold.
        {true, kItem, "8913", nullptr},
        {true, kVariant, "8913", nullptr},
        {true, kUnit, "8913", nullptr},
        // The shirt may repeat its own barcodes on its variants and units.
        {false, kVariant, "8901", nullptr},
        {false, kUnit, "8902", nullptr},
        {false, kItem, "8903", nullptr},
        {false, kItem, "", nullptr},
    };
    // Holds the shirt with all its ids, so that saving it again after a successful case restores
    // the same rows.
    const Item shirt_now = must(item(shop, shirt_id));
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << (c.new_item ? "new item, " : "shirt, ") << c.where << ", " << c.barcode);
        Item request = shirt_now;
        if (c.new_item) {
            request = Item{};
            request.name = "New";
            request.unit = "pcs";
            request.variants = {{0, "S", "", "", "", std::nullopt, std::nullopt, true}};
            request.units = {{"tray", 6000, std::nullopt, ""}};
        }
        if (c.where == kItem) request.barcode = c.barcode;
        // For the shirt the last variant is L, which has no barcode of its own, so M's 8902 stays
        // in place.
        if (c.where == kVariant) request.variants.back().barcode = c.barcode;
        if (c.where == kUnit) request.units.back().barcode = c.barcode;
        const auto before = catalogue();
        auto saved = save_item(shop, request);
        if (c.error) {
            ASSERT_FALSE(saved);
            EXPECT_EQ(saved.error().text(), c.error);
            EXPECT_EQ(catalogue(), before);
            continue;
        }
        ASSERT_TRUE(saved) << saved.error().text();
        // Back to the two items, for the next case.
        if (c.new_item) {
            // The new item has to go completely, or its barcode would still be taken in the next
            // case and the catalogue comparison below would fail.
            exec(
                fmt::format("DELETE FROM units WHERE item_id={0}; DELETE FROM variants WHERE item_id={0}; "
                            "DELETE FROM items WHERE id={0}",
                            *saved));
        } else {
            must(save_item(shop, shirt_now));
        }
        EXPECT_EQ(catalogue(), before);
    }
}

// The order is the item, then its variants, then its units. With 8911 on the item, 8910 on a
// variant and 8912 on the unit, all three clash and 8911 is named. In the last case 8913 is free,
// because it is inactive Lime's, so the unit's 8911 is the first clash.
TEST_F(SaveItem, TheFirstClashingBarcodeInOrderIsNamed) {
    const struct {
        const char* item;
        const char* variant;
        const char* unit;
        const char* named;
    } cases[] = {
        {"8911", "8910", "8912", "8911"},
        {"", "8910", "8911", "8910"},
        {"8913", "", "8911", "8911"},
    };
    for (const auto& c : cases) {
        Item request;
        request.name = "New";
        request.unit = "pcs";
        request.barcode = c.item;
        // The clashing barcode sits on the second variant, which is sent as inactive. It is
        // checked all the same, since a new variant is saved as active.
        request.variants = {{0, "S", "", "", "", std::nullopt, std::nullopt, true},
                            {0, "XL", "", "", c.variant, std::nullopt, std::nullopt, false}};
        request.units = {{"tray", 6000, std::nullopt, c.unit}};
        EXPECT_EQ(save_item(shop, request).error().text(),
                  fmt::format("barcode {} is already used by another item", c.named));
    }
}

TEST_F(SaveItem, VariantsLeftOutAreDeactivatedAndComeBackWhenSentAgain) {
    Item s = must(item(shop, shirt_id));
    ASSERT_EQ(s.variants.size(), 2u);
    // M and L are copied out with their ids, because `s.variants` is overwritten below and L can
    // be brought back only through its id.
    const Variant m = s.variants[0];
    Variant l = s.variants[1];
    auto actives = [&] {
        std::string out;
        // Reads the item afresh on each call, so the string shows the stored flags and not those
        // of the request. Variants come in id order, which keeps M, L, XL stable.
        for (const auto& v : must(item(shop, shirt_id)).variants) out += fmt::format("{}:{} ", v.size, v.active);
        return out;
    };

    s.variants = {m};
    must(save_item(shop, s));
    EXPECT_EQ(actives(), "M:true L:false ");
    // Kept, not deleted: `item` still shows it.
    EXPECT_EQ(int_of(fmt::format("SELECT COUNT(*) FROM variants WHERE item_id={}", shirt_id)), 2);

    l.active = true;
    s.variants = {m, l};
    must(save_item(shop, s));
    EXPECT_EQ(actives(), "M:true L:true ");

    // Sent with its id and inactive, a variant stays kept but not offered;
    // a new variant is meant to be sold whatever the request says.
    Variant m_off = m;
    m_off.active = false;
    s.variants = {m_off, l, {0, "XL", "", "", "", std::nullopt, std::nullopt, false}};
    must(save_item(shop, s));
    EXPECT_EQ(actives(), "M:false L:true XL:true ");

    // Saved with no variants at all, every one is kept inactive.
    s.variants.clear();
    // An empty list is taken literally: all three variants are switched off, including XL, which
    // this request never mentioned.
    must(save_item(shop, s));
    EXPECT_EQ(actives(), "M:false L:false XL:false ");
}

// A variant id that is none of the item's would change nothing, and the
// change asked for would be lost without a word.
TEST_F(SaveItem, AVariantOfAnotherItemIsNotFound) {
    const auto rose = must(item(shop, soap_id)).variants.at(0);
    ASSERT_EQ(rose.size, "Rose");
    const struct {
        // Rose belongs to the soap, 9999 exists nowhere, and a new item cannot have any existing
        // variant. Only id 0 means a new variant, so -1 is looked up and not found.
        bool new_item;
        std::int64_t variant_id;
    } cases[] = {{false, rose.id}, {false, 9999}, {true, rose.id}, {true, -1}};
    const auto before = catalogue();
    const auto audits = audit_rows();
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << (c.new_item ? "new item, variant " : "shirt, variant ") << c.variant_id);
        Item request = must(item(shop, shirt_id));
        // The new name and the replaced units would show in the catalogue if the save had kept any
        // of its work before reaching the bad variant.
        request.name = "Shirt 2";
        if (c.new_item) {
            request = Item{};
            request.name = "New";
            request.unit = "pcs";
        }
        request.variants.push_back({c.variant_id, "Rose", "Pink", "", "", 100, std::nullopt, true});
        request.units = {{"bag", 5000, std::nullopt, ""}};
        auto saved = save_item(shop, request);
        ASSERT_FALSE(saved);
        EXPECT_EQ(saved.error().text(), fmt::format("not found: variant {}", c.variant_id));
        EXPECT_EQ(catalogue(), before);
        EXPECT_EQ(audit_rows(), audits);
    }
}

TEST_F(SaveItem, UnitsAreReplacedByTheSentOnes) {
    Item s = must(item(shop, shirt_id));
    // The shirt's box is not in this list and must disappear. Unlike variants, units are not kept
    // as inactive rows.
    s.units = {{"dozen", 12000, std::nullopt, ""}, {"pair", 2000, 95000, "8905"}};
    must(save_item(shop, s));
    EXPECT_EQ(must(item(shop, shirt_id)).units, s.units);
    s.units.clear();
    must(save_item(shop, s));
    EXPECT_EQ(int_of(fmt::format("SELECT COUNT(*) FROM units WHERE item_id={}", shirt_id)), 0);
    // Soap's units were not touched.
    EXPECT_EQ(must(item(shop, soap_id)).units, soap().units);
}

TEST_F(Items, EachSaveWritesOneAuditRowInsideItsTransaction) {
    add_user("Mina", Role::Manager);
    login("Mina");
    const auto audits = audit_rows();
    Item it;
    it.name = " Basmati rice ";
    it.unit = "kg";
    it.price = 12000;
    auto id = must(save_item(shop, it));
    // The same Item is now saved under its id, so the second save is logged as "alter" where the
    // first was "create".
    it.id = id;
    it.code = "BR";
    it.price = 12500;
    must(save_item(shop, it));
    EXPECT_EQ(audit_rows(), audits + 2);
    // The inner query takes the two newest rows, latest first, so the alter comes before the
    // create. Each row names the logged-in user and the code as it was at that save: I00001 first,
    // BR afterwards.
    EXPECT_EQ(text_of("SELECT group_concat(user||'/'||action||'/'||entity||'/'||entity_id||'/'||detail,'|') FROM "
                      "(SELECT * FROM audit_log ORDER BY id DESC LIMIT 2)"),
              fmt::format("Mina/alter/item/{0}/BR Basmati rice price 12500|Mina/create/item/{0}/I00001 Basmati rice "
                          "price 12000",
                          id));

    // A save whose audit row cannot be written is not saved.
    exec("CREATE TRIGGER no_more_rows BEFORE INSERT ON audit_log BEGIN SELECT RAISE(ABORT,'audit log is full'); END");
    it.price = 13000;
    it.units = {{"bag", 25000, std::nullopt, ""}};
    EXPECT_EQ(save_item(shop, it).error().text(), "database error: audit log is full");
    // With id 0 and no code this becomes a new item, so both ways of saving are tried: the change
    // to the existing item and the creation of another.
    it.id = 0;
    it.code = "";
    EXPECT_EQ(save_item(shop, it).error().text(), "database error: audit log is full");
    EXPECT_EQ(int_of("SELECT COUNT(*) FROM items"), 1);
    EXPECT_EQ(int_of("SELECT price FROM items"), 12500);
    EXPECT_EQ(int_of("SELECT COUNT(*) FROM units"), 0);
}

// Another counter's save is under way: its rows are written, not yet
// committed, and it holds the file's write lock. This counter's save waits
// for that lock; the moment it first waits, the other counter commits.
// Whatever this save checked before it waited saw the file without the
// other counter's item.
class SaveItemAtTwoCounters : public Items {
protected:
    // Opens a second connection to the same shop file. A constructor cannot use the ASSERT macros,
    // which return from the function, so a failure to set the options is thrown instead.
    SaveItemAtTwoCounters() : other(must(db::Connection::open(dir.file("shop.zpos").string(), false))) {
        if (auto set = set_connection_options(other); !set) throw std::runtime_error(set.error().text());
    }
    // Setting a timeout replaces the busy handler. This is needed because the handler holds a
    // pointer to `other`, which is destroyed right after this body, while `shop` belongs to the
    // base class and lives on a little longer.
    ~SaveItemAtTwoCounters() override { sqlite3_busy_timeout(shop.db.raw(), 5000); }

    // Commits the other counter's transaction on this counter's first wait.
    static int commit_other(void* arg, int tries) {
        // SQLite calls this when the lock is held by someone else; `tries` counts the earlier
        // calls for the same wait. Returning 1 makes it try again and 0 makes it give up, so a
        // lock that is never released ends in an error after 100 tries instead of hanging the
        // test.
        auto* conn = static_cast<db::Connection*>(arg);
        if (tries == 0) (void)conn->exec("COMMIT");
        return tries < 100 ? 1 : 0;
    }

    // BEGIN IMMEDIATE takes the write lock at once, so the lock is already held when `save_item`
    // starts. The order matters: the other rows must be written and the handler installed before
    // the save.
    Result<std::int64_t> save_while_other_writes(std::string_view other_rows, const Item& it) {
        Result<void> begun = other.exec(fmt::format("BEGIN IMMEDIATE; {}", other_rows));
        EXPECT_TRUE(begun) << begun.error().text();
        sqlite3_busy_handler(shop.db.raw(), commit_other, &other);
        auto saved = save_item(shop, it);
        // The other transaction is ended only by the busy handler, so this proves that the save
        // really had to wait. Without it the test could pass without the two counters ever
        // meeting.
        EXPECT_FALSE(other.in_transaction());
        return saved;
    }

    db::Connection other;
};

TEST_F(SaveItemAtTwoCounters, TheChecksSeeTheOtherCountersItem) {
    Item it;
    it.name = "Mine";
    it.unit = "pcs";
    it.barcode = "890";
    // The other item with barcode 890 becomes visible only once the lock is free. A barcode check
    // made only before the wait would miss it and save the barcode twice.
    auto clash = save_while_other_writes("INSERT INTO items(id,code,name,barcode) VALUES(1,'T1','Theirs','890')", it);
    ASSERT_FALSE(clash);
    EXPECT_EQ(clash.error().text(), "barcode 890 is already used by another item");
    EXPECT_EQ(int_of("SELECT COUNT(*) FROM items"), 1);

    // The generated code counts the other counter's item too.
    it.barcode = "";
    // Before the wait only id 1 is visible, which would give I00002, the very code the other
    // counter is writing. The code has to be worked out once the lock is held, when id 2 is there
    // too, giving I00003.
    auto saved = save_while_other_writes("INSERT INTO items(id,code,name) VALUES(2,'I00002','Theirs too')", it);
    ASSERT_TRUE(saved) << saved.error().text();
    EXPECT_EQ(must(item(shop, *saved)).code, "I00003");
}

// The separator appears only when both parts are present, and two empty parts give an empty label.
TEST(VariantLabel, JoinsTheNonEmptyOnesSizeFirst) {
    const struct {
        const char* size;
        const char* colour;
        const char* label;
    } cases[] = {{"M", "Red", "M / Red"}, {"M", "", "M"}, {"", "Red", "Red"}, {"", "", ""}};
    for (const auto& c : cases) EXPECT_EQ(variant_label(c.size, c.colour), c.label) << c.size << "|" << c.colour;
}

// Both limits are themselves allowed: 0 stays 0, a negative amount becomes 0, and 101 with a
// maximum of 100 becomes 100.
TEST(ClampAmount, LimitsToZeroAndTheMaximum) {
    EXPECT_EQ(clamp_amount(-1, 100), 0);
    EXPECT_EQ(clamp_amount(0, 100), 0);
    EXPECT_EQ(clamp_amount(55, 100), 55);
    EXPECT_EQ(clamp_amount(101, 100), 100);
    EXPECT_EQ(clamp_amount(INT64_MAX, 100), 100);
}

}  // namespace
}  // namespace zpos
