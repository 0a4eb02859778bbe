#include "items/item.h"

#include <gtest/gtest.h>

#include "shop/test_fixture.h"

namespace zpos {
namespace {

using test::must;

class Items : public test::ShopTest {
protected:
    void exec(std::string_view sql) { ASSERT_TRUE(Result<void>(shop.db.exec(sql))) << sql; }
};

TEST_F(Items, ItemReadsItsRowVariantsByIdAndUnitsInSavedOrder) {
    exec("INSERT INTO items(id,code,name,category,unit,loose,tax_bp,price_includes_tax,price,mrp,cost,barcode,"
         "track_batches,active) VALUES(7,'TS1','T-shirt','Clothes','pcs',0,500,1,49900,59900,30000,'8901',0,1)");
    exec("INSERT INTO variants(id,item_id,size,colour,sku,barcode,price,mrp,active) VALUES"
         "(12,7,'L','','TS-L','',NULL,NULL,0),(11,7,'M','Red','TS-MR','8902',45000,NULL,1)");
    exec("INSERT INTO units(item_id,unit,factor,price,barcode) VALUES(7,'pack',3000,129900,'8903'),"
         "(7,'box',12000,NULL,'')");
    Item it = must(item(shop, 7));
    EXPECT_EQ(it.code, "TS1");
    EXPECT_EQ(it.name, "T-shirt");
    EXPECT_EQ(it.price, 49900);
    EXPECT_TRUE(it.price_includes_tax);
    EXPECT_TRUE(it.active);
    EXPECT_FALSE(it.track_batches);
    ASSERT_EQ(it.variants.size(), 2u);
    EXPECT_EQ(it.variants[0], (Variant{11, "M", "Red", "TS-MR", "8902", 45000, std::nullopt, true}));
    EXPECT_EQ(it.variants[1], (Variant{12, "L", "", "TS-L", "", std::nullopt, std::nullopt, false}));
    EXPECT_EQ(it.units, (std::vector<AltUnit>{{"pack", 3000, 129900, "8903"}, {"box", 12000, std::nullopt, ""}}));

    auto missing = item(shop, 99);
    ASSERT_FALSE(missing);
    EXPECT_EQ(missing.error().text(), "not found: item 99");
}

TEST_F(Items, CategoriesAreDistinctNonEmptyInByteOrder) {
    exec("INSERT INTO items(code,name,category,active) VALUES('A','a','rice',1),('B','b','Rice',0),"
         "('C','c','',1),('D','d','rice',1),('E','e','Atta',1)");
    EXPECT_EQ(must(categories(shop)), (std::vector<std::string>{"Atta", "Rice", "rice"}));
    EXPECT_EQ(must(next_item_id(shop)), 6);
}

TEST(VariantLabel, JoinsTheNonEmptyOnesSizeFirst) {
    const struct {
        const char* size;
        const char* colour;
        const char* label;
    } cases[] = {{"M", "Red", "M / Red"}, {"M", "", "M"}, {"", "Red", "Red"}, {"", "", ""}};
    for (const auto& c : cases) EXPECT_EQ(variant_label(c.size, c.colour), c.label) << c.size << "|" << c.colour;
}

TEST(ClampAmount, LimitsToZeroAndTheMaximum) {
    EXPECT_EQ(clamp_amount(-1, 100), 0);
    EXPECT_EQ(clamp_amount(0, 100), 0);
    EXPECT_EQ(clamp_amount(55, 100), 55);
    EXPECT_EQ(clamp_amount(101, 100), 100);
    EXPECT_EQ(clamp_amount(INT64_MAX, 100), 100);
}

}  // namespace
}  // namespace zpos
