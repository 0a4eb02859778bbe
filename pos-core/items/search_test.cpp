#include "items/search.h"

#include <limits>

#include <gtest/gtest.h>

#include "base/rows.h"
#include "base/text.h"
#include "items/catalogue_fixture.h"
#include "items/item.h"
#include "shop/settings.h"
#include "shop/shop_file.h"
#include "shop/test_fixture.h"

namespace zpos {
namespace {

using test::must;

// The search as one query over every item and variant, the stock summed in
// every row, ties of a name broken by item id: the answers the search must
// give, whatever way it finds them.
constexpr const char* kPlainSearch =
    "SELECT i.id,COALESCE(v.id,0),i.code,i.name,i.category,i.unit,COALESCE(v.price,i.price),"
    "COALESCE(v.mrp,i.mrp),i.tax_bp,COALESCE(NULLIF(v.barcode,''),i.barcode),i.reorder_level,i.track_batches,"
    "i.loose,COALESCE(v.size,''),COALESCE(v.colour,''),"
    "(SELECT COALESCE(SUM(qty),0) FROM stock_moves m WHERE m.item_id=i.id AND m.variant_id=COALESCE(v.id,0) "
    "AND (?2=0 OR m.outlet_id=?2)) "
    "FROM items i LEFT JOIN variants v ON v.item_id=i.id AND v.active=1 "
    "WHERE i.active=1 AND (i.name LIKE ?1 OR i.code LIKE ?1 OR i.barcode LIKE ?1 OR i.category LIKE ?1 OR "
    "i.brand LIKE ?1 OR v.barcode LIKE ?1 OR v.sku LIKE ?1 OR v.size LIKE ?1 OR v.colour LIKE ?1) "
    "ORDER BY CASE WHEN i.name LIKE ?3 THEN 0 ELSE 1 END,i.name,v.id,i.id LIMIT ?4";

std::vector<SearchRow> plain_search(Shop& shop, std::string_view text, std::int64_t outlet_id, std::int64_t limit) {
    const std::string t = trim(text);
    auto st = must(shop.db.prepare(kPlainSearch));
    st.bind(1, "%" + t + "%").bind(2, outlet_id).bind(3, t + "%").bind(4, limit);
    std::vector<SearchRow> out;
    while (must(st.step())) {
        SearchRow r = must(db::read_row<SearchRow>(st));
        r.variant = variant_label(must(st.text(13)), must(st.text(14)));
        r.stock = must(st.int64(15));
        out.push_back(std::move(r));
    }
    return out;
}

std::string row_text(const SearchRow& r) {
    return fmt::format("{}/{} {} [{}] stock {}", r.item_id, r.variant_id, r.name, r.variant, r.stock);
}
std::string rows_text(const std::vector<SearchRow>& rows) {
    std::string out;
    for (const auto& r : rows) out += row_text(r) + "\n";
    return out;
}

class SearchTest : public test::ShopTest {
protected:
    void exec(std::string_view sql) { ASSERT_TRUE(Result<void>(shop.db.exec(sql))) << sql; }

    void set_scale(std::string_view prefix, std::uint64_t code_digits, std::uint64_t weight_digits) {
        Settings s = must(load_settings(shop));
        s.scale_prefix = prefix;
        s.scale_code_digits = code_digits;
        s.scale_weight_digits = weight_digits;
        ASSERT_TRUE(save_settings_json(shop, s));
    }

    // "item/variant unit qty name", "null", or "ERR " and the error.
    std::string scanned(std::string_view code) {
        auto hit = scan(shop, code);
        if (!hit) return "ERR " + hit.error().text();
        if (!*hit) return "null";
        const ScanHit& h = **hit;
        return fmt::format("{}/{} {} {} {}", h.item_id, h.variant_id ? std::to_string(*h.variant_id) : "-", h.unit,
                           h.qty, h.name);
    }

    // The item names of a search, in order, a row's variant label in
    // brackets.
    std::vector<std::string> names(const std::string& text, std::int64_t limit = 50) {
        std::vector<std::string> out;
        for (const auto& r : must(search_items(shop, text, 0, limit)))
            out.push_back(r.variant.empty() ? r.name : fmt::format("{} ({})", r.name, r.variant));
        return out;
    }
};

// ---- scan ----

class Scan : public SearchTest {
protected:
    Scan() {
        exec(
            "INSERT INTO items(id,code,name,unit,barcode,scale_code,active) VALUES"
            "(1,'ab12','Rice','kg','8901','42',1),"
            "(2,'SH1','Shirt','pcs','AbC9','',1),"
            "(3,'OS1','Old soap','pcs','8903','7',0),"
            "(4,'7004','Code like a barcode','pcs','','',1),"
            "(5,'P5','Pulses','kg','','0',1),"
            "(6,'B6','Boxed','pcs','2100042012505','',1)");
        exec(
            "INSERT INTO variants(id,item_id,size,colour,sku,barcode,active) VALUES"
            "(10,2,'M','Red','SH-M-R','7001',1),"
            "(11,2,'L','','SH-L','7002',0),"
            "(12,2,'XL','','5001','7004',1),"
            "(13,3,'S','','','7003',1)");
        exec(
            "INSERT INTO units(item_id,unit,factor,barcode) VALUES(2,'box',12000,'5001'),(3,'case',6000,'5003'),"
            "(1,'sack',25000,'2100000012505')");
    }
};

TEST_F(Scan, EachKindOfCodeInItsOrder) {
    const struct {
        const char* code;
        const char* hit;
    } cases[] = {
        {"ab12", "1/- kg 1000 Rice"},
        // Item codes ignore ASCII case; barcodes are exact.
        {"AB12", "1/- kg 1000 Rice"},
        {"AbC9", "2/- pcs 1000 Shirt"},
        {"abc9", "null"},
        {" \t8901\xC2\xA0", "1/- kg 1000 Rice"},
        {"7001", "2/10 pcs 1000 Shirt (M / Red)"},
        {"SH-M-R", "2/10 pcs 1000 Shirt (M / Red)"},
        {"sh-m-r", "null"},
        // An item's code beats a variant's barcode, a variant's SKU beats an
        // extra unit's barcode, and any code beats a scale label.
        {"7004", "4/- pcs 1000 Code like a barcode"},
        {"5001", "2/12 pcs 1000 Shirt (XL)"},
        {"2100042012505", "6/- pcs 1000 Boxed"},
        {"2100000012505", "1/- sack 1000 Rice"},
        {"5003", "ERR Old soap is marked inactive"},
        {"7003", "ERR Old soap is marked inactive"},
        // An inactive item's own code and an inactive variant's barcode
        // find nothing; the SKU of an inactive variant neither.
        {"8903", "null"},
        {"OS1", "null"},
        {"7002", "null"},
        {"SH-L", "null"},
        {"", "null"},
        {" \t ", "null"},
        {"nothing", "null"},
    };
    for (const auto& c : cases) EXPECT_EQ(scanned(c.code), c.hit) << c.code;
}

TEST_F(Scan, AnItemThatVanishedIsNotFound) {
    exec("PRAGMA foreign_keys=OFF; DELETE FROM items WHERE id=2; PRAGMA foreign_keys=ON");
    EXPECT_EQ(scanned("7001"), "ERR not found: item 2");
}

TEST_F(Scan, ScaleLabels) {
    constexpr std::uint64_t kMax = std::numeric_limits<std::uint64_t>::max();
    const struct {
        const char* prefix;
        std::uint64_t code_digits;
        std::uint64_t weight_digits;
        const char* code;
        const char* hit;
    } cases[] = {
        {"21", 5, 5, "2100042012503", "1/- kg 1250 Rice"},
        // The check digit is counted, never verified.
        {"21", 5, 5, "2100042012509", "1/- kg 1250 Rice"},
        {"21", 5, 5, "210004201250", "null"},
        {"21", 5, 5, "21000420125033", "null"},
        {"21", 5, 5, "2200042012503", "null"},
        {"21", 5, 5, "21000420125a3", "null"},
        {"21", 5, 5, "21-0042012503", "null"},
        // Leading zeros on either side: 042 is 42; 00 and 00000 are 0 (and
        // an empty scale code is never one).
        {"21", 3, 5, "21042012500", "1/- kg 1250 Rice"},
        {"21", 5, 5, "2100000012509", "5/- kg 1250 Pulses"},
        {"21", 2, 5, "2100012503", "5/- kg 1250 Pulses"},
        {"21", 5, 5, "2199999001003", "null"},
        // An inactive item's scale code is never read.
        {"21", 5, 5, "2100007012503", "null"},
        // No weight digits: the weight is 0.
        {"21", 5, 0, "21000421", "1/- kg 0 Rice"},
        // A weight beyond 64 bits weighs 0; the largest one is itself.
        {"21", 2, 20,
         "21"
         "42"
         "99999999999999999999"
         "7",
         "1/- kg 0 Rice"},
        {"21", 2, 19,
         "21"
         "42"
         "9223372036854775807"
         "7",
         "1/- kg 9223372036854775807 Rice"},
        {"21", 2, 19,
         "21"
         "42"
         "9223372036854775808"
         "7",
         "1/- kg 0 Rice"},
        // Digit counts whose sum does not fit in 64 bits fit no code, nor
        // does a sum that fits but is longer than any code.
        {"21", kMax, 5, "2100042012503", "null"},
        {"21", kMax - 3, 1, "2100042012503", "null"},
        {"21", 5, kMax - 2, "2100042012503", "null"},
        {"21", kMax - 8, 5, "2100042012503", "null"},
        // An empty prefix takes no label; a prefix with a letter fits none.
        {"", 5, 5, "00042012503", "null"},
        {"", 5, 5, "0004201250", "null"},
        {"2A", 5, 5, "2A00042012503", "null"},
        {"02", 5, 5, "0200042012503", "1/- kg 1250 Rice"},
    };
    for (const auto& c : cases) {
        set_scale(c.prefix, c.code_digits, c.weight_digits);
        EXPECT_EQ(scanned(c.code), c.hit)
            << c.prefix << " " << c.code_digits << " " << c.weight_digits << " " << c.code;
    }
}

// ---- search ----

class Search : public SearchTest {
protected:
    Search() {
        branch = add_branch();
        exec(
            "INSERT INTO items(id,code,name,category,brand,unit,loose,tax_bp,price,mrp,barcode,track_batches,"
            "reorder_level,active) VALUES"
            "(1,'B1','Basmati rice','Staples','Daawat','kg',1,500,9000,9500,'8901',0,2000,1),"
            "(2,'R1','Rice','Staples','','kg',1,500,5000,0,'8902',1,0,1),"
            "(3,'R2','rice flakes','Staples','','kg',0,500,6000,0,'',2,0,1),"
            "(4,'R4','Brown Rice','Staples','','kg',0,500,7000,0,'',0,0,0),"
            "(5,'S1','Shirt','Clothing','','pcs',0,1200,50000,60000,'8905',0,0,1),"
            "(6,'T6','Tricolour pen','Stationery','','pcs',0,1800,2000,0,'',0,0,1),"
            "(7,'R3','Rice','Staples','','kg',0,500,5200,0,'',0,0,1)");
        exec(
            "INSERT INTO variants(id,item_id,size,colour,sku,barcode,price,mrp,active) VALUES"
            "(12,5,'XL','Blue','RIC-XL','',NULL,NULL,1),"
            "(10,5,'M','Red','','7010',45000,NULL,1),"
            "(11,5,'L','','','7011',NULL,NULL,0),"
            "(20,6,'','Blue','','',NULL,NULL,0)");
        exec(
            fmt::format("INSERT INTO stock_moves(outlet_id,item_id,variant_id,qty,kind,date) VALUES"
                        "(1,5,10,3000,'purchase','2026-01-01'),({0},5,10,2000,'purchase','2026-01-01'),"
                        "(1,5,0,900,'adjust','2026-01-01'),(1,2,0,-1500,'sale','2026-01-02'),"
                        "({0},2,0,4000,'purchase','2026-01-02')",
                        branch));
    }
    std::int64_t branch = 0;
};

TEST_F(Search, BeginningsFirstThenByNameThenVariantAndTheLimit) {
    // Items of one name come by id; the shirt's row is its variant with that
    // SKU only; the inactive item and the inactive variants never come.
    const std::vector<std::string> ric = {"Rice",         "Rice", "rice flakes", "Basmati rice", "Shirt (XL / Blue)",
                                          "Tricolour pen"};
    EXPECT_EQ(names("ric"), ric);
    EXPECT_EQ(names("  RIC\t"), ric);
    EXPECT_EQ(names("ric", 2), (std::vector<std::string>{"Rice", "Rice"}));
    EXPECT_EQ(names("ric", 4), (std::vector<std::string>(ric.begin(), ric.begin() + 4)));
    EXPECT_EQ(names("ric", 1), (std::vector<std::string>{"Rice"}));
    EXPECT_EQ(names("ric", 0), std::vector<std::string>{});
    auto both = must(search_items(shop, "rice", 0, 50));
    ASSERT_EQ(both.size(), 4u);
    EXPECT_EQ(both[0].item_id, 2);
    EXPECT_EQ(both[1].item_id, 7);
    // An empty text lists everything in name order.
    EXPECT_EQ(names(""), (std::vector<std::string>{"Basmati rice", "Rice", "Rice", "Shirt (M / Red)",
                                                   "Shirt (XL / Blue)", "Tricolour pen", "rice flakes"}));
    EXPECT_EQ(names("blue"), (std::vector<std::string>{"Shirt (XL / Blue)"}));
    EXPECT_EQ(names("staples"), (std::vector<std::string>{"Basmati rice", "Rice", "Rice", "rice flakes"}));
    EXPECT_EQ(names("daaw"), (std::vector<std::string>{"Basmati rice"}));
    EXPECT_EQ(names("7011"), std::vector<std::string>{});
    EXPECT_EQ(names("nothing like it"), std::vector<std::string>{});
}

TEST_F(Search, RowsCarryTheVariantsOwnValuesAndTheStockAtTheOutlet) {
    auto shirt = must(search_items(shop, "shirt", 1, 50));
    ASSERT_EQ(shirt.size(), 2u);
    EXPECT_EQ(shirt[0], (SearchRow{.item_id = 5,
                                   .variant_id = 10,
                                   .code = "S1",
                                   .name = "Shirt",
                                   .variant = "M / Red",
                                   .category = "Clothing",
                                   .unit = "pcs",
                                   .price = 45000,
                                   .mrp = 60000,
                                   .tax_bp = 1200,
                                   .barcode = "7010",
                                   .stock = 3000,
                                   .reorder_level = 0,
                                   .track_batches = false,
                                   .loose = false}));
    EXPECT_EQ(shirt[1].variant_id, 12);
    EXPECT_EQ(shirt[1].price, 50000);
    EXPECT_EQ(shirt[1].barcode, "8905");
    EXPECT_EQ(shirt[1].stock, 0);
    EXPECT_EQ(must(search_items(shop, "shirt", 0, 50))[0].stock, 5000);
    EXPECT_EQ(must(search_items(shop, "shirt", branch, 50))[0].stock, 2000);

    const struct {
        std::int64_t outlet;
        std::int64_t stock;
    } outlets[] = {{0, 2500}, {1, -1500}, {branch, 4000}, {99, 0}};
    for (const auto& o : outlets) {
        auto rice = must(search_items(shop, "R1", o.outlet, 1));
        ASSERT_EQ(rice.size(), 1u);
        EXPECT_EQ(rice[0].stock, o.stock) << o.outlet;
        // Flags are true only for exactly 1.
        EXPECT_TRUE(rice[0].track_batches);
        EXPECT_TRUE(rice[0].loose);
        EXPECT_EQ(rice[0].variant_id, 0);
    }
    auto flakes = must(search_items(shop, "flakes", 0, 50));
    ASSERT_EQ(flakes.size(), 1u);
    EXPECT_FALSE(flakes[0].track_batches);
}

TEST_F(Search, TypedPercentAndUnderscoreStayWildcards) {
    exec(
        "INSERT INTO items(id,code,name,active) VALUES(31,'W1','50% extra',1),(32,'W2','500 ml',1),"
        "(33,'W3','pack_of_6',1),(34,'W4','packof6',1),(35,'W5','abc',1),(36,'W6','a_c',1),(37,'W7','x%y',1)");
    const struct {
        const char* text;
        std::vector<std::string> names;
    } cases[] = {
        {"50%", {"50% extra", "500 ml"}},
        {"0%e", {"50% extra"}},
        {"pack_f", {"packof6"}},
        {"pack_of", {"pack_of_6"}},
        {"a_c", {"a_c", "abc"}},
        {"%ml", {"500 ml"}},
        {"x%y", {"x%y"}},
        // Every name begins with %, so every row comes in name order.
        {"%",
         {"50% extra", "500 ml", "Basmati rice", "Rice", "Rice", "Shirt (M / Red)", "Shirt (XL / Blue)",
          "Tricolour pen", "a_c", "abc", "pack_of_6", "packof6", "rice flakes", "x%y"}},
        {"_",
         {"50% extra", "500 ml", "Basmati rice", "Rice", "Rice", "Shirt (M / Red)", "Shirt (XL / Blue)",
          "Tricolour pen", "a_c", "abc", "pack_of_6", "packof6", "rice flakes", "x%y"}},
        // Eight characters or more: the shirt's rows by its category only.
        {"%_%_%_%_%_%_%_%_%",
         {"50% extra", "Basmati rice", "Tricolour pen", "pack_of_6", "rice flakes", "Shirt (M / Red)",
          "Shirt (XL / Blue)"}},
    };
    for (const auto& c : cases) EXPECT_EQ(names(c.text), c.names) << c.text;
}

// SQL refuses a LIKE pattern longer than 50,000 bytes, and so does the
// search, whether or not any row would have matched.
TEST_F(Search, AnOverlongTextFailsAsSqlDoes) {
    for (const std::string& text : {std::string(60000, 'r'), "Rice" + std::string(60000, '%')}) {
        auto rows = search_items(shop, text, 0, 50);
        ASSERT_FALSE(rows);
        EXPECT_EQ(rows.error().text(), "database error: LIKE or GLOB pattern too complex");
    }
    EXPECT_EQ(names("Rice" + std::string(2000, '%')),
              (std::vector<std::string>{"Rice", "Rice", "rice flakes", "Basmati rice"}));
}

// The search over a generated catalogue answers exactly what the one plain
// query answers, whichever way it finds its rows: a name range per spelling
// of a typed beginning, the NOCASE index, the trigram index's candidates
// (few hits) or a walk in name order (many hits or a text the trigrams
// cannot serve).
class SearchCatalogue : public SearchTest {
protected:
    SearchCatalogue() { must(test::fill_catalogue(shop, test::catalogue_size(3000))); }

    void expect_plain_answers(const std::vector<std::string>& texts) {
        const struct {
            std::int64_t outlet;
            std::int64_t limit;
        } asks[] = {{1, 50}, {0, 1}, {2, 7}, {0, 100000}};
        for (const std::string& text : texts) {
            for (const auto& a : asks) {
                SCOPED_TRACE(testing::Message() << "'" << text << "' at outlet " << a.outlet << ", limit " << a.limit);
                auto rows = must(search_items(shop, text, a.outlet, a.limit));
                auto expected = plain_search(shop, text, a.outlet, a.limit);
                ASSERT_EQ(rows.size(), expected.size()) << rows_text(rows) << "---\n" << rows_text(expected);
                for (std::size_t i = 0; i < rows.size(); ++i)
                    ASSERT_EQ(rows[i], expected[i]) << i << ": " << row_text(rows[i]) << " / " << row_text(expected[i]);
            }
        }
    }

    const std::vector<std::string> kTexts = {
        // Empty, one and two letters, mixed case.
        "",
        " ",
        "a",
        "R",
        "s",
        "ri",
        "Ri",
        "ic",
        "e ",
        // Common trigrams and longer beginnings, in any case.
        "ric",
        "RIC",
        "rIcE",
        "rice",
        "Basmati",
        "basmati rice",
        "Tata s",
        "Ice cream",
        "amul gold",
        // Common enough to be read in name order, and beginning some names.
        "eve",
        "Tat",
        // Wildcards anywhere.
        "%",
        "_",
        "%%",
        "r%e",
        "r_c",
        "_ic",
        "50%",
        "pack_of",
        "pack_",
        "of_6",
        "%ce",
        // Non-ASCII: LIKE folds no case outside ASCII, the trigrams do.
        "éclair",
        "Éclair",
        "ÉCLAIR",
        "clair",
        "crème",
        "CRÈME",
        "ñ",
        "peño",
        "चावल",
        "चा",
        "नमक",
        "आ",
        // Misses, one too short for the trigrams.
        "xyzzy",
        "zz",
        "q",
        // Variants' texts, codes and barcodes: "G00" and "890" hit most items.
        "green",
        "GREEN",
        "Gre",
        "SKU-1",
        "sku-",
        "77",
        "770",
        "890",
        "G00",
        "g0001",
        "55",
        "dairy",
        "Personal care",
        // Quotes, a backslash and a NUL, which LIKE reads as the pattern's end.
        "\"",
        "a\"b",
        "\\",
        std::string("ri\0ce", 5),
        std::string("\0", 1),
        "\xC2\xA0rice\xE3\x80\x80",
        // Bytes that are not UTF-8.
        "\xFF",
        "ri\xC3",
    };
};

TEST_F(SearchCatalogue, AnswersAsThePlainQuery) { expect_plain_answers(kTexts); }

// The search texts follow every insert, change and delete of items and
// variants through their triggers.
TEST_F(SearchCatalogue, AnswersAsThePlainQueryAfterRowsChange) {
    exec("UPDATE items SET name='Crystal '||name, brand='Ricola' WHERE id%11=0");
    exec("UPDATE items SET barcode='' WHERE id%13=0");
    exec("UPDATE items SET active=1-active WHERE id%17=0");
    exec("UPDATE variants SET colour='Rust', sku='' WHERE id%4=0");
    // Each searched text changed alone.
    exec("UPDATE variants SET colour='Teal' WHERE id%6=1");
    exec("UPDATE variants SET size='XXS' WHERE id%8=3");
    exec("UPDATE variants SET barcode='99'||id WHERE id%10=7");
    exec("UPDATE variants SET sku='QX-'||id WHERE id%10=9");
    exec("UPDATE items SET category='Frozen' WHERE id%23=0");
    exec("UPDATE items SET code='Q'||code WHERE id%29=0");
    exec("UPDATE items SET barcode='66'||id WHERE id%31=0");
    exec("UPDATE variants SET active=0 WHERE id%9=0");
    exec("DELETE FROM stock_moves WHERE variant_id IN (SELECT id FROM variants WHERE id%5=0)");
    exec("DELETE FROM variants WHERE id%5=0");
    exec("DELETE FROM units WHERE item_id IN (SELECT id FROM items WHERE id%19=0)");
    exec("DELETE FROM batches WHERE item_id IN (SELECT id FROM items WHERE id%19=0)");
    exec("DELETE FROM stock_moves WHERE item_id IN (SELECT id FROM items WHERE id%19=0)");
    exec("DELETE FROM variants WHERE item_id IN (SELECT id FROM items WHERE id%19=0)");
    exec("DELETE FROM items WHERE id%19=0");
    exec("INSERT INTO items(code,name,brand,active) VALUES('N1','Crystal rice','Ricola',1),('N2','rusty nail','',1)");
    exec("INSERT INTO variants(item_id,size,colour,sku,barcode) VALUES(2,'XXL','Rust','RUST-1','')");
    EXPECT_EQ(int_of("SELECT COUNT(*) FROM item_texts"), int_of("SELECT COUNT(*) FROM items"));
    expect_plain_answers({"crystal", "Crys", "ricola", "rust", "RUST-", "ric", "890", "green", "XXL", "sku-1", "teal",
                          "xxs", "997", "qx-", "frozen", "QG0", "66310"});
}

// ---- old files ----

// A file made before the scan and search indexes and the search texts gets
// them when it is put into use, the texts filled from its rows.
class OldFile : public ::testing::Test {
protected:
    OldFile() {
        Shop shop = must(test::create_shop_file(path, test::india_shop()));
        must(test::fill_catalogue(shop, test::catalogue_size(1500)));
    }

    // The file's schema version; it changes with every change of its schema.
    static std::int64_t schema_version(Shop& shop) { return test::int_of(shop.db, "PRAGMA schema_version"); }

    static std::vector<std::string> later_names(Shop& shop) {
        std::vector<std::string> out;
        auto st = must(shop.db.prepare(
            "SELECT name FROM sqlite_master WHERE name IN ('units_barcode','variants_sku','items_scale',"
            "'stock_moves_batch','items_name_nocase','item_texts','item_texts_item_insert','item_texts_item_update',"
            "'item_texts_item_delete','item_texts_variant_insert','item_texts_variant_update',"
            "'item_texts_variant_delete') ORDER BY name"));
        while (must(st.step())) out.push_back(must(st.text(0)));
        return out;
    }

    static void expect_plain_answers(Shop& shop) {
        for (const char* text : {"", "s", "ric", "Tata", "green", "SKU-1", "xyzzy", "G00"}) {
            auto rows = must(search_items(shop, text, 0, 50));
            EXPECT_EQ(rows, plain_search(shop, text, 0, 50)) << text;
        }
    }

    test::TempDir dir;
    std::filesystem::path path = dir.file("old.zpos");
};

TEST_F(OldFile, GetsTheIndexesAndSearchTextsBackWhenPutIntoUse) {
    const struct {
        const char* what;
        const char* drop;
    } cases[] = {
        {"everything",
         "DROP INDEX units_barcode; DROP INDEX variants_sku; DROP INDEX items_scale; DROP INDEX stock_moves_batch;"
         "DROP INDEX items_name_nocase; DROP TRIGGER item_texts_item_insert; DROP TRIGGER item_texts_item_update;"
         "DROP TRIGGER item_texts_item_delete; DROP TRIGGER item_texts_variant_insert;"
         "DROP TRIGGER item_texts_variant_update; DROP TRIGGER item_texts_variant_delete; DROP TABLE item_texts;"},
        // Rows that changed while a trigger was missing are in the texts
        // made afresh.
        {"one trigger", "DROP TRIGGER item_texts_variant_update;"},
        {"one index", "DROP INDEX items_scale;"},
    };
    std::vector<std::string> all;
    {
        Shop shop = must(open_shop_file(path.string()));
        all = later_names(shop);
        ASSERT_EQ(all.size(), 12u);
    }
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        {
            Shop shop = must(open_shop_file(path.string()));
            ASSERT_TRUE(Result<void>(shop.db.exec(c.drop)));
            ASSERT_TRUE(
                Result<void>(shop.db.exec("UPDATE variants SET colour='Greenish' WHERE id%3=0;"
                                          "UPDATE items SET name='Tata '||name WHERE id%29=0;")));
        }
        Shop shop = must(open_shop_file(path.string()));
        ASSERT_TRUE(start_using(shop));
        EXPECT_EQ(later_names(shop), all);
        EXPECT_EQ(test::int_of(shop.db, "SELECT COUNT(*) FROM item_texts"),
                  test::int_of(shop.db, "SELECT COUNT(*) FROM items"));
        expect_plain_answers(shop);
        // A file that has everything is only read.
        const auto version = schema_version(shop);
        ASSERT_TRUE(start_using(shop));
        EXPECT_EQ(schema_version(shop), version);
    }
}

}  // namespace
}  // namespace zpos
