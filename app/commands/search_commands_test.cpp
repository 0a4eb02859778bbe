/*
 * Checks the scan and search_items sub-commands by comparing their complete JSON answers with rows
 * written out by hand. The fixture writes items, a second outlet, variants, a pack unit and stock
 * straight into the database, and one table of cases then asks about them. Scanning yields one
 * thing to sell or null, while searching yields a list whose order and length count too. Several
 * cases send values of the wrong type to pin what they are read as.
 */
#include <string>

#include <gtest/gtest.h>

#include "dispatch_fixture.h"

namespace zpos::cmd {
namespace {

// Rice has a scale code and stock at both outlets, Shirt has a variant and a box unit, and Old
// soap is inactive although its variant is active. Basmati rice shares "ric" with Rice but does
// not begin with it, which lets the cases check the order of matches.
class SearchCommands : public DispatchTest {
protected:
    SearchCommands() {
        exec("INSERT INTO outlets(id,code,name,bill_prefix,return_prefix) VALUES(2,'B','Branch','S2/','R2/')");
        exec(
            "INSERT INTO items(id,code,name,category,unit,loose,tax_bp,price,mrp,barcode,track_batches,"
            "reorder_level,scale_code,active) VALUES"
            "(1,'ab12','Rice','Staples','kg',1,500,5000,5500,'8901',1,2000,'42',1),"
            "(2,'SH1','Shirt','Clothing','pcs',0,1200,50000,0,'',0,0,'',1),"
            "(3,'OS1','Old soap','','pcs',0,0,100,0,'',0,0,'',0),"
            "(4,'BR1','Basmati rice','Staples','kg',1,500,9000,0,'',0,0,'',1)");
        exec(
            "INSERT INTO variants(id,item_id,size,colour,sku,barcode,price,active) VALUES"
            "(10,2,'M','Red','SH-M','7001',45000,1),(13,3,'S','','','7003',NULL,1)");
        // Scanning the box barcode answers qty 1000 with unit "box", one box. The factor of 12000
        // is not multiplied into the quantity.
        exec("INSERT INTO units(item_id,unit,factor,barcode) VALUES(2,'box',12000,'5001')");
        // Rice stands at -1500 at the main outlet and 4000 at outlet 2, so all outlets together
        // give 2500. Negative stock is shown as it is, not raised to 0.
        exec(
            "INSERT INTO stock_moves(outlet_id,item_id,qty,kind,date) VALUES(1,1,-1500,'sale','2026-01-02'),"
            "(2,1,4000,'purchase','2026-01-02')");
    }
};

// The rows of the three active items, keys in byte order.
constexpr const char* kRiceAtMain =
    R"({"barcode":"8901","category":"Staples","code":"ab12","item_id":1,"loose":true,"mrp":5500,"name":"Rice",)"
    R"("price":5000,"reorder_level":2000,"stock":-1500,"tax_bp":500,"track_batches":true,"unit":"kg",)"
    R"("variant":"","variant_id":0})";
// Differs from the row above in `stock` alone, so it tells whether a search was limited to one
// outlet.
constexpr const char* kRiceEverywhere =
    R"({"barcode":"8901","category":"Staples","code":"ab12","item_id":1,"loose":true,"mrp":5500,"name":"Rice",)"
    R"("price":5000,"reorder_level":2000,"stock":2500,"tax_bp":500,"track_batches":true,"unit":"kg",)"
    R"("variant":"","variant_id":0})";
// No stock move names this item, and it still gets a row, with stock 0.
constexpr const char* kBasmati =
    R"({"barcode":"","category":"Staples","code":"BR1","item_id":4,"loose":true,"mrp":0,"name":"Basmati rice",)"
    R"("price":9000,"reorder_level":0,"stock":0,"tax_bp":500,"track_batches":false,"unit":"kg",)"
    R"("variant":"","variant_id":0})";
// Barcode and price are the variant's own, 7001 and 45000 in place of the item's 50000, while the
// code, name and category come from the item.
constexpr const char* kShirtRed =
    R"({"barcode":"7001","category":"Clothing","code":"SH1","item_id":2,"loose":false,"mrp":0,"name":"Shirt",)"
    R"("price":45000,"reorder_level":0,"stock":0,"tax_bp":1200,"track_batches":false,"unit":"pcs",)"
    R"("variant":"M / Red","variant_id":10})";

// Joins rows into the text of a JSON array. `out` starts as "[", so a size above 1 means a row is
// already in and a comma is due. No rows give "[]".
std::string list(std::initializer_list<const char*> rows) {
    std::string out = "[";
    for (const char* row : rows) {
        if (out.size() > 1) out += ",";
        out += row;
    }
    return out + "]";
}

// A typed code is trimmed and matched without regard to case, so "  AB12 " finds 'ab12'. The long
// numeric code contains Rice's scale code 42, and the quantity 1250 comes from the code too, not
// from the usual 1000. In a search Rice comes before Basmati rice, because a name that begins with
// the text goes first, and a limit of 1 therefore leaves Rice. "red" finds the variant while "m /
// red" does not, so the label as displayed is not what is searched. Scan gives a null variant_id
// where search gives 0.
TEST_F(SearchCommands, ScanAndSearchThroughPos) {
    const struct {
        const char* cmd;
        const char* a;
        // A std::string, not a pointer, because list() returns a temporary that would be gone
        // before the loop reads it.
        std::string answer;
    } cases[] = {
        {"scan", R"({"code":"  AB12 "})", R"({"item_id":1,"name":"Rice","qty":1000,"unit":"kg","variant_id":null})"},
        {"scan", R"({"code":"7001"})",
         R"~({"item_id":2,"name":"Shirt (M / Red)","qty":1000,"unit":"pcs","variant_id":10})~"},
        {"scan", R"({"code":"5001"})", R"({"item_id":2,"name":"Shirt","qty":1000,"unit":"box","variant_id":null})"},
        {"scan", R"({"code":"2100042012503"})",
         R"({"item_id":1,"name":"Rice","qty":1250,"unit":"kg","variant_id":null})"},
        {"scan", R"({"code":"7003"})", "ERR Old soap is marked inactive"},
        {"scan", R"({"code":"nothing"})", "null"},
        // A code that is no JSON string reads as empty: nothing.
        {"scan", R"({"code":8901})", "null"},
        {"scan", R"({})", "null"},
        {"scan", R"([])", "null"},
        {"search_items", R"({"q":"ric","outlet_id":1,"limit":50})", list({kRiceAtMain, kBasmati})},
        {"search_items", R"({"q":"ric","outlet_id":0,"limit":2})", list({kRiceEverywhere, kBasmati})},
        // The limit is at least 1: missing, 0, negative or not an integer.
        {"search_items", R"({"q":"ric","outlet_id":1})", list({kRiceAtMain})},
        {"search_items", R"({"q":"ric","outlet_id":1,"limit":0})", list({kRiceAtMain})},
        {"search_items", R"({"q":"ric","outlet_id":1,"limit":-5})", list({kRiceAtMain})},
        {"search_items", R"({"q":"ric","outlet_id":1,"limit":"5"})", list({kRiceAtMain})},
        {"search_items", R"({"q":"ric","outlet_id":1,"limit":2.0})", list({kRiceAtMain})},
        // An outlet that is no integer reads 0: all outlets.
        {"search_items", R"({"q":"ric","outlet_id":"1","limit":1})", list({kRiceEverywhere})},
        {"search_items", R"({"q":"m / red","limit":5})", "[]"},
        {"search_items", R"({"q":"red","limit":5})", list({kShirtRed})},
        // No text: every active row by name.
        {"search_items", R"({"limit":9})", list({kBasmati, kRiceEverywhere, kShirtRed})},
        {"search_items", R"({"q":7001,"limit":9})", list({kBasmati, kRiceEverywhere, kShirtRed})},
    };
    for (const auto& c : cases) EXPECT_EQ(pos(c.cmd, c.a), c.answer) << c.cmd << " " << c.a;
}

}  // namespace
}  // namespace zpos::cmd
