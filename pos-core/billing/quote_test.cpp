#include "billing/quote.h"

#include <cstdint>
#include <functional>
#include <limits>
#include <string>
#include <vector>

#include <fmt/format.h>
#include <fmt/ranges.h>
#include <gtest/gtest.h>

#include "items/item.h"
#include "items/stock.h"
#include "shop/settings.h"
#include "shop/test_fixture.h"

namespace zpos {
namespace {

using test::must;

// The day every draft here is priced on, unless it names its own.
constexpr const char* kDay = "2025-05-10";

// A small shop in Maharashtra (state 27), its catalogue written straight into
// the file. Prices are paise per item unit; stock in thousandths at the main
// outlet (1) unless said otherwise.
//   1 Rice        kg, loose, 5900 incl. 18 %, MRP 6000, cost 4000; unit bag = 0.333 kg; 2.5 kg here, 10 kg at the branch
//   2 Soap        pcs, 2100 excl. 5 %, no MRP, cost 1500; box = 12, pack = 3 at 6000; 5 in stock
//   3 Shirt       pcs, 49900 incl. 5 %, MRP 59900, 6 months' warranty; variants 11 M/Red at 45000 (2 in
//                 stock), 12 L with MRP 52000 (-0.5 in stock), 13 XL inactive
//   4 Paracetamol strip, batches, prescription, 3300 incl. 12 %, MRP 3400, cost 2000; box = 10 at 30000;
//                 batches A (exp 2025-03-31, MRP 3100, cost 1800, 10), B (2025-06-30, price 2800, 2),
//                 C (2025-12-31, MRP 3200, 50), D (month-only 2025-05, MRP 3000, 5)
//   5 Repair      job, service, 50000 excl. 18 %; nothing in stock
//   6 Cola        btl, 4000 incl. 28 % + cess 12 %, MRP 4000, cost 2500; 24 in stock
//   7 Syrup       btl, batches: E expired with 1 in stock, F unexpired and empty
//   8 Soda        btl, 1000 excl. 18 % + cess 12 %; 100 in stock
//   9 Stitching   job, service, no tax, no price
// Customers: 1 Ravi (state 27, the Wholesale list: Shirt 40000, Shirt M/Red 38000, Paracetamol 2500; 40
// points), 2 Kiran (state 29, no list).
class QuoteTest : public test::ShopTest {
protected:
    QuoteTest() : branch(add_branch()) {
        exec(
            "INSERT INTO items(id,code,name,hsn,unit,loose,tax_bp,cess_bp,price_includes_tax,price,mrp,cost,"
            "track_batches,rx_required,warranty_months,is_service) VALUES"
            "(1,'RICE','Rice','1006','kg',1,1800,0,1,5900,6000,4000,0,0,0,0),"
            "(2,'SOAP','Soap','3401','pcs',0,500,0,0,2100,0,1500,0,0,0,0),"
            "(3,'SHIRT','Shirt','6105','pcs',0,500,0,1,49900,59900,30000,0,0,6,0),"
            "(4,'PCM','Paracetamol','3004','strip',0,1200,0,1,3300,3400,2000,1,1,0,0),"
            "(5,'FIX','Repair','9987','job',0,1800,0,0,50000,0,0,0,0,3,1),"
            "(6,'COLA','Cola','2202','btl',0,2800,1200,1,4000,4000,2500,0,0,0,0),"
            "(7,'SYR','Syrup','3004','btl',0,1200,0,1,9000,9500,5000,1,0,0,0),"
            "(8,'SODA','Soda','2202','btl',0,1800,1200,0,1000,0,0,0,0,0,0),"
            "(9,'STCH','Stitching','9988','job',0,0,0,1,0,0,0,0,0,0,1)");
        exec(
            "INSERT INTO variants(id,item_id,size,colour,price,mrp,active) VALUES"
            "(11,3,'M','Red',45000,NULL,1),(12,3,'L','',NULL,52000,1),(13,3,'XL','',NULL,NULL,0)");
        exec(
            "INSERT INTO units(item_id,unit,factor,price) VALUES"
            "(1,'bag',333,NULL),(2,'box',12000,NULL),(2,'pack',3000,6000),(4,'box',10000,30000)");
        exec(
            "INSERT INTO batches(id,item_id,batch_no,expiry,mrp,price,cost) VALUES"
            "(21,4,'A','2025-03-31',3100,NULL,1800),(22,4,'B','2025-06-30',0,2800,0),"
            "(23,4,'C','2025-12-31',3200,NULL,0),(24,4,'D','2025-05',3000,NULL,0),"
            "(31,7,'E','2025-01-31',9500,NULL,0),(32,7,'F','2026-01-31',9500,NULL,0)");
        move(1, 1, 0, 0, 2500);
        move(branch, 1, 0, 0, 10000);
        move(1, 2, 0, 0, 5000);
        move(1, 3, 11, 0, 2000);
        move(1, 3, 12, 0, -500);
        move(1, 4, 0, 21, 10000);
        move(1, 4, 0, 22, 2000);
        move(1, 4, 0, 23, 50000);
        move(1, 4, 0, 24, 5000);
        move(1, 6, 0, 0, 24000);
        move(1, 7, 0, 31, 1000);
        move(1, 8, 0, 0, 100000);
        exec("INSERT INTO price_lists(id,name) VALUES(1,'Wholesale')");
        exec(
            "INSERT INTO price_list_items(list_id,item_id,variant_id,price) VALUES"
            "(1,3,0,40000),(1,3,11,38000),(1,4,0,2500)");
        exec(
            "INSERT INTO customers(id,code,name,state_code,price_list_id,points) VALUES"
            "(1,'C1','Ravi','27',1,40),(2,'C2','Kiran','29',NULL,0)");
    }

    void exec(std::string_view sql) { ASSERT_TRUE(Result<void>(shop.db.exec(sql))) << sql; }
    void move(std::int64_t outlet, std::int64_t item, std::int64_t variant, std::int64_t batch, std::int64_t qty) {
        ASSERT_TRUE(write_stock_move(shop, outlet, item, variant, batch, qty, 0, "adjust", 0, "2025-01-01", ""));
    }

    // Changes the settings as the owner does at the settings screen.
    void settings(const std::function<void(Settings&)>& change) {
        Settings s = must(load_settings(shop));
        change(s);
        auto saved = save_settings(shop, s);
        ASSERT_TRUE(saved) << saved.error().text();
    }
    // Changes the stored settings directly, for values the screen would
    // normalise.
    void stored_settings(const std::function<void(Settings&)>& change) {
        Settings s = must(load_settings(shop));
        change(s);
        ASSERT_TRUE(save_settings_json(shop, s));
    }

    // The draft of that JSON text (the stored form), on kDay unless it names
    // a date, at the main outlet unless it names one.
    Draft draft(std::string_view json) {
        auto d = parse_draft_json(json);
        if (!d) throw std::runtime_error(d.error().text() + " in " + std::string(json));
        if (d->date.empty()) d->date = kDay;
        if (d->outlet_id == 0) d->outlet_id = 1;
        return *d;
    }
    Quote priced(std::string_view json) { return must(quote(shop, draft(json))); }
    std::string refusal(std::string_view json) {
        auto q = quote(shop, draft(json));
        return q ? "(priced)" : q.error().text();
    }

    std::int64_t branch;
};

// The price-chain figures of a line, as one readable text.
std::string prices_of(const QuoteLine& l) {
    return fmt::format("{} | {} f{} base {} | list {} price {} mrp {} gross {} | batch {}", l.name, l.unit, l.factor,
                       l.base_qty, l.list_price, l.price, l.mrp, l.gross, l.batch_no);
}

TEST_F(QuoteTest, EachLineIsPricedByItsChainUnitAndBatch) {
    const struct {
        const char* what;
        const char* draft;
        const char* expected;
    } cases[] = {
        {"the item's own unit", R"({"lines":[[1,null,null,"",2500]]})",
         "Rice | kg f1000 base 2500 | list 5900 price 5900 mrp 6000 gross 14750 | batch "},
        {"the base unit in capitals, kept as typed", R"({"lines":[[1,null,null," KG ",1000]]})",
         "Rice | KG f1000 base 1000 | list 5900 price 5900 mrp 6000 gross 5900 | batch "},
        // 5900 × 0.333 = 1964.7 and 6000 × 0.333 = 1998, both rounded.
        {"an extra unit without a price", R"({"lines":[[1,null,null,"BAG",3000]]})",
         "Rice | BAG f333 base 999 | list 1965 price 1965 mrp 1998 gross 5895 | batch "},
        {"a box of twelve", R"({"lines":[[2,null,null,"Box",2000]]})",
         "Soap | Box f12000 base 24000 | list 25200 price 25200 mrp 0 gross 50400 | batch "},
        {"a pack with its own price", R"({"lines":[[2,null,null,"pack",1000]]})",
         "Soap | pack f3000 base 3000 | list 6000 price 6000 mrp 0 gross 6000 | batch "},
        {"a variant's own price", R"({"lines":[[3,11,null,"",1000]]})",
         "Shirt (M / Red) | pcs f1000 base 1000 | list 45000 price 45000 mrp 59900 gross 45000 | batch "},
        {"a variant's own MRP", R"({"lines":[[3,12,null,"",2000]]})",
         "Shirt (L) | pcs f1000 base 2000 | list 49900 price 49900 mrp 52000 gross 99800 | batch "},
        {"an inactive variant named", R"({"lines":[[3,13,null,"",1000]]})",
         "Shirt (XL) | pcs f1000 base 1000 | list 49900 price 49900 mrp 59900 gross 49900 | batch "},
        {"the customer's list row for the variant", R"({"customer_id":1,"lines":[[3,11,null,"",1000]]})",
         "Shirt (M / Red) | pcs f1000 base 1000 | list 38000 price 38000 mrp 59900 gross 38000 | batch "},
        {"the customer's row for the whole item", R"({"customer_id":1,"lines":[[3,12,null,"",1000]]})",
         "Shirt (L) | pcs f1000 base 1000 | list 40000 price 40000 mrp 52000 gross 40000 | batch "},
        {"no list row", R"({"customer_id":1,"lines":[[2,null,null,"",1000]]})",
         "Soap | pcs f1000 base 1000 | list 2100 price 2100 mrp 0 gross 2100 | batch "},
        {"no list for a walk-in", R"({"customer_name":"Ravi","lines":[[3,11,null,"",1000]]})",
         "Shirt (M / Red) | pcs f1000 base 1000 | list 45000 price 45000 mrp 59900 gross 45000 | batch "},
        // B covers one strip and sells at its own price under the item's MRP.
        {"a picked batch with a price", R"({"lines":[[4,null,null,"",1000]]})",
         "Paracetamol | strip f1000 base 1000 | list 2800 price 2800 mrp 3400 gross 2800 | batch B"},
        // Three strips are more than B holds; C's MRP caps the item's price.
        {"a picked batch with an MRP", R"({"lines":[[4,null,null,"",3000]]})",
         "Paracetamol | strip f1000 base 3000 | list 3200 price 3200 mrp 3200 gross 9600 | batch C"},
        {"a named batch", R"({"lines":[[4,null,23,"",1000]]})",
         "Paracetamol | strip f1000 base 1000 | list 3200 price 3200 mrp 3200 gross 3200 | batch C"},
        {"the list beats the batch's price", R"({"customer_id":1,"lines":[[4,null,22,"",1000]]})",
         "Paracetamol | strip f1000 base 1000 | list 2500 price 2500 mrp 3400 gross 2500 | batch B"},
        {"a unit's own price beats list and batch", R"({"customer_id":1,"lines":[[4,null,null,"BOX",1000]]})",
         "Paracetamol | BOX f10000 base 10000 | list 30000 price 30000 mrp 32000 gross 30000 | batch C"},
        {"a price typed by the cashier", R"({"lines":[[1,null,null,"",1500,5000]]})",
         "Rice | kg f1000 base 1500 | list 5900 price 5000 mrp 6000 gross 7500 | batch "},
        {"a price typed at the MRP", R"({"lines":[[1,null,null,"",1000,6000]]})",
         "Rice | kg f1000 base 1000 | list 5900 price 6000 mrp 6000 gross 6000 | batch "},
        {"any price where there is no MRP", R"({"lines":[[2,null,null,"",1000,999999]]})",
         "Soap | pcs f1000 base 1000 | list 2100 price 999999 mrp 0 gross 999999 | batch "},
    };
    for (const auto& c : cases) {
        auto q = quote(shop, draft(c.draft));
        ASSERT_TRUE(q) << c.what << ": " << q.error().text();
        ASSERT_EQ(q->lines.size(), 1u) << c.what;
        EXPECT_EQ(prices_of(q->lines[0]), c.expected) << c.what;
    }
}

TEST_F(QuoteTest, ALineCarriesTheItemsFactsItsStockAndItsCost) {
    // Batch A has expired; with expired batches let through it is sold.
    settings([](Settings& s) { s.block_expired = false; });
    Quote q = priced(R"({"lines":[{"item_id":4,"batch_id":21,"qty":1000,"serial":"  SN 1 "},)"
                     R"({"item_id":3,"variant_id":12,"qty":1000},{"item_id":1,"qty":1000},{"item_id":4,"qty":1000},)"
                     R"({"item_id":5,"qty":1000}]})");
    const struct {
        std::optional<std::int64_t> variant, batch;
        const char* batch_no;
        const char* expiry;
        const char* hsn;
        std::int64_t cost, stock;
        bool rx;
        std::int64_t warranty;
        const char* serial;
    } expected[] = {
        {std::nullopt, 21, "A", "2025-03-31", "3004", 1800, 10000, true, 0, "SN 1"},
        {12, std::nullopt, "", "", "6105", 30000, -500, false, 6, ""},
        {std::nullopt, std::nullopt, "", "", "1006", 4000, 2500, false, 0, ""},
        // Batch B has no cost of its own: the item's.
        {std::nullopt, 22, "B", "2025-06-30", "3004", 2000, 2000, true, 0, ""},
        // A service's stock is read and kept too.
        {std::nullopt, std::nullopt, "", "", "9987", 0, 0, false, 3, ""},
    };
    ASSERT_EQ(q.lines.size(), std::size(expected));
    for (std::size_t i = 0; i < q.lines.size(); ++i) {
        const auto& l = q.lines[i];
        const auto& e = expected[i];
        SCOPED_TRACE(l.name);
        EXPECT_EQ(l.variant_id, e.variant);
        EXPECT_EQ(l.batch_id, e.batch);
        EXPECT_EQ(l.batch_no, e.batch_no);
        EXPECT_EQ(l.expiry, e.expiry);
        EXPECT_EQ(l.hsn, e.hsn);
        EXPECT_EQ(l.cost, e.cost);
        EXPECT_EQ(l.stock, e.stock);
        EXPECT_EQ(l.rx_required, e.rx);
        EXPECT_EQ(l.warranty_months, e.warranty);
        EXPECT_EQ(l.serial, e.serial);
    }
    // Stock is the outlet's own: the branch holds ten kilos of rice.
    EXPECT_EQ(priced(R"({"outlet_id":2,"lines":[[1,null,null,"",1000]]})").lines.at(0).stock, 10000);
}

// Each draft holds one fault, or two where the order decides which is named.
TEST_F(QuoteTest, RefusalsComeInTheirOrderWithTheirTexts) {
    const struct {
        const char* draft;
        const char* error;
    } cases[] = {
        // Set-up: the date, the customer, then the outlet, before any line.
        {R"({"date":"2025-5-10","customer_id":99,"outlet_id":9})", "'2025-5-10' is not a date (use YYYY-MM-DD)"},
        {R"({"date":"2025-02-30"})", "'2025-02-30' is not a valid date"},
        {R"({"customer_id":99,"outlet_id":9})", "not found: customer 99"},
        {R"({"outlet_id":9,"lines":[[99,null,null,"",1000]]})", "not found: outlet 9"},
        // Line by line, each line's checks in their order; the item is
        // looked up before its quantity.
        {R"({"lines":[[1,null,null,"",1000],[99,null,null,"",0]]})", "not found: item 99"},
        {R"({"lines":[[1,null,null,"",1000],[1,99,null,"litre",0]]})", "line 2: quantity must be more than zero"},
        {R"({"lines":[[1,null,null,"",-500]]})", "line 1: quantity must be more than zero"},
        {R"({"lines":[[3,99,null,"litre",1000]]})", "Shirt: unknown size/colour"},
        {R"({"lines":[[1,11,null,"",1000]]})", "Rice: unknown size/colour"},
        {R"({"lines":[[3,null,null,"",1000]]})", "Shirt: choose a size/colour"},
        {R"({"lines":[[1,null,null,"litre",1500]]})", "Rice is not sold in 'litre'"},
        {R"({"lines":[[1,null,null," Bags ",1000]]})", "Rice is not sold in 'Bags'"},
        {R"({"lines":[[2,null,null,"",1500]]})", "Soap is sold in whole pcs"},
        {R"({"lines":[[2,null,null,"BOX",1500]]})", "Soap is sold in whole BOX"},
        {R"({"lines":[[4,null,99,"",1000]]})", "Paracetamol: unknown batch"},
        // Batch E is Syrup's, not Paracetamol's.
        {R"({"lines":[[4,null,31,"",1000]]})", "Paracetamol: unknown batch"},
        {R"({"lines":[[7,null,null,"",1000]]})", "Syrup: no unexpired batch in stock"},
        {R"({"lines":[[4,null,21,"",1000,-1]]})", "Paracetamol batch A expired on 2025-03-31"},
        // A month-only expiry counts from the month's first day.
        {R"({"lines":[[4,null,24,"",1000]]})", "Paracetamol batch D expired on 2025-05"},
        {R"({"lines":[[1,null,null,"",1000,-1]]})", "Rice: price cannot be negative"},
        {R"({"lines":[[1,null,null,"",1000,6001]]})", "Rice: price 6001 is above MRP 6000"},
        {R"({"lines":[[1,null,null,"bag",1000,1999]]})", "Rice: price 1999 is above MRP 1998"},
        {R"({"lines":[[3,12,null,"",1000,52001]]})", "Shirt: price 52001 is above MRP 52000"},
        // Payments come after every line, in their order.
        {R"({"lines":[[1,null,null,"litre",1000]],"payments":[["Cash",100]]})", "Rice is not sold in 'litre'"},
        {R"({"payments":[["cash",100],["Cash",100]]})", "'Cash' is not a payment mode"},
        {R"({"payments":[[" cash",100]]})", "' cash' is not a payment mode"},
        {R"({"payments":[{"amount":100}]})", "'' is not a payment mode"},
        {R"({"payments":[["upi",-1],["bank",5]]})", "payment amounts cannot be negative"},
        {R"({"payments":[["voucher",5],["bank",-5]]})", "'bank' is not a payment mode"},
    };
    for (const auto& c : cases) EXPECT_EQ(refusal(c.draft), c.error) << c.draft;
}

TEST_F(QuoteTest, ShortStockIsRefusedOrWarnedAsTheSettingsSay) {
    const char* soap6 = R"({"lines":[[2,null,null,"",6000]]})";
    const char* rice3 = R"({"lines":[[1,null,null,"",3000]]})";
    const char* box = R"({"lines":[[2,null,null,"box",1000]]})";
    const char* repair = R"({"lines":[[5,null,null,"",1000]]})";
    EXPECT_EQ(priced(soap6).warnings, std::vector<std::string>{"Soap: only 5 in stock"});
    EXPECT_EQ(priced(box).warnings, std::vector<std::string>{"Soap: only 5 in stock"});
    EXPECT_EQ(priced(repair).warnings, std::vector<std::string>{});
    settings([](Settings& s) { s.allow_negative_stock = false; });
    EXPECT_EQ(refusal(soap6), "Soap: only 5 in stock");
    EXPECT_EQ(refusal(rice3), "Rice: only 2.5 in stock");
    EXPECT_EQ(refusal(box), "Soap: only 5 in stock");
    EXPECT_EQ(refusal(R"({"lines":[[3,12,null,"",1000]]})"), "Shirt: only -0.5 in stock");
    // A batch's own stock counts: B holds two strips, C fifty.
    EXPECT_EQ(refusal(R"({"lines":[[4,null,22,"",3000]]})"), "Paracetamol: only 2 in stock");
    EXPECT_EQ(priced(R"({"lines":[[4,null,null,"",3000]]})").lines.at(0).batch_no, "C");
    // Exactly what is on hand passes; a service never runs short.
    EXPECT_EQ(priced(R"({"lines":[[2,null,null,"",5000]]})").warnings, std::vector<std::string>{});
    EXPECT_EQ(priced(repair).warnings, std::vector<std::string>{});
    // An MRP fault on the same line is named before the stock.
    EXPECT_EQ(refusal(R"({"lines":[[1,null,null,"",3000,7000]]})"), "Rice: price 7000 is above MRP 6000");
}

// Lines that draw on one stock (the item and variant, or the batch) are
// checked against it together: three soaps and three more with five on
// hand leave the shop one short, whichever line is alone enough.
TEST_F(QuoteTest, LinesOfOneStockAreCheckedTogether) {
    const struct {
        const char* what;
        const char* lines;
        std::vector<std::vector<std::string>> warnings;
    } cases[] = {
        {"three and three soaps", R"([[2,null,null,"",3000],[2,null,null,"",3000]])", {{}, {"only 5 in stock"}}},
        {"a pack of three and three more",
         R"([[2,null,null,"pack",1000],[2,null,null,"",3000]])",
         {{}, {"only 5 in stock"}}},
        {"exactly what is on hand",
         R"([[1,null,null,"",1000],[1,null,null,"",1000],[1,null,null,"",500]])",
         {{}, {}, {}}},
        {"half a kilo past it",
         R"([[1,null,null,"",1000],[1,null,null,"",1500],[1,null,null,"",500]])",
         {{}, {}, {"only 2.5 in stock"}}},
        {"each variant its own stock",
         R"([[3,11,null,"",2000],[3,13,null,"",1000],[3,11,null,"",1000]])",
         {{}, {"only 0 in stock"}, {"only 2 in stock"}}},
        {"one batch twice", R"([[4,null,22,"",1000],[4,null,22,"",2000]])", {{}, {"only 2 in stock"}}},
        {"two batches", R"([[4,null,22,"",2000],[4,null,23,"",3000]])", {{}, {}}},
        {"a service", R"([[5,null,null,"",1000],[5,null,null,"",1000]])", {{}, {}}},
    };
    for (const auto& c : cases) {
        Quote q = priced(fmt::format(R"({{"lines":{}}})", c.lines));
        ASSERT_EQ(q.lines.size(), c.warnings.size()) << c.what;
        for (std::size_t i = 0; i < q.lines.size(); ++i) EXPECT_EQ(q.lines[i].warnings, c.warnings[i]) << c.what;
    }
    // The line's stock stays what the shelf holds.
    Quote q = priced(R"({"lines":[[2,null,null,"",3000],[2,null,null,"",3000]]})");
    EXPECT_EQ(q.lines.at(1).stock, 5000);

    // What the lines take together must have a 64-bit value too.
    EXPECT_EQ(refusal(R"({"lines":[[8,null,null,"",5000000000000000000,1],[8,null,null,"",5000000000000000000,1]]})"),
              "line 2: the amount is too large");

    settings([](Settings& s) { s.allow_negative_stock = false; });
    EXPECT_EQ(refusal(R"({"lines":[[2,null,null,"",3000],[2,null,null,"",3000]]})"), "Soap: only 5 in stock");
    EXPECT_EQ(refusal(R"({"lines":[[4,null,22,"",1000],[4,null,22,"",2000]]})"), "Paracetamol: only 2 in stock");
    EXPECT_EQ(priced(R"({"lines":[[2,null,null,"",3000],[2,null,null,"",2000]]})").warnings,
              std::vector<std::string>{});
}

// Cola is priced with its tax and cess included, Soda without; one unit of
// each (Soda at 1050 so its 18 % has an odd paisa).
//   Cola 4000: taxable 4000 × 10000 / 14000 = 2857; cess 12 % of it 343;
//              tax the rest, 800.
//   Soda 1050: taxable 1050; tax 189 (halves 94 and 95); cess 126.
TEST_F(QuoteTest, EveryTaxModeSplitsInclusiveAndExclusiveLinesWithCess) {
    const char* lines = R"([[6,null,null,"",1000],[8,null,null,"",1000,1050]])";
    const struct {
        const char* what;
        std::function<void(Settings&)> change;
        const char* draft_head;
        const char* mode;
        const char* place;
        bool bill_of_supply;
        LineTax cola, soda;
    } cases[] = {
        {"intra-state",
         nullptr,
         "",
         "intra_state",
         "27",
         false,
         {2857, 400, 400, 0, 343, 4000},
         {1050, 94, 95, 0, 126, 1365}},
        {"inter-state",
         nullptr,
         R"("customer_id":2,)",
         "inter_state",
         "29",
         false,
         {2857, 0, 0, 800, 343, 4000},
         {1050, 0, 0, 189, 126, 1365}},
        {"a country without GST",
         [](Settings& s) { s.country = "AE"; },
         R"("customer_id":2,)",
         "single",
         "",
         false,
         {2857, 0, 0, 800, 343, 4000},
         {1050, 0, 0, 189, 126, 1365}},
        {"a composition shop",
         [](Settings& s) { s.composition = true; },
         R"("customer_id":2,)",
         "no_tax",
         "29",
         true,
         {4000, 0, 0, 0, 0, 4000},
         {1050, 0, 0, 0, 0, 1050}},
        {"an unregistered shop",
         [](Settings& s) { s.unregistered = true; },
         "",
         "no_tax",
         "27",
         true,
         {4000, 0, 0, 0, 0, 4000},
         {1050, 0, 0, 0, 0, 1050}},
        {"no tax outside India",
         [](Settings& s) {
             s.country = "AE";
             s.unregistered = true;
         },
         "",
         "no_tax",
         "27",
         false,
         {4000, 0, 0, 0, 0, 4000},
         {1050, 0, 0, 0, 0, 1050}},
    };
    const Settings original = must(load_settings(shop));
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        ASSERT_TRUE(save_settings_json(shop, original));
        if (c.change) settings(c.change);
        stored_settings([](Settings& s) { s.round_to = 1; });
        Quote q = priced(fmt::format(R"({{{}"lines":{}}})", c.draft_head, lines));
        EXPECT_EQ(rec::enum_text(q.tax_mode), c.mode);
        EXPECT_EQ(q.place_of_supply, c.place);
        EXPECT_EQ(q.bill_of_supply, c.bill_of_supply);
        ASSERT_EQ(q.lines.size(), 2u);
        for (std::size_t i = 0; i < 2; ++i) {
            const auto& l = q.lines[i];
            EXPECT_EQ((LineTax{l.taxable, l.cgst, l.sgst, l.igst, l.cess, l.total}), i == 0 ? c.cola : c.soda)
                << l.name;
        }
        EXPECT_EQ(q.total, c.cola.total + c.soda.total);
        EXPECT_EQ(q.round_off, 0);
    }
}

TEST_F(QuoteTest, ThePlaceOfSupplyIsTheDraftsTheBuyersOrTheSellers) {
    const struct {
        const char* draft_head;
        const char* place;
        const char* mode;
    } cases[] = {
        {"", "27", "intra_state"},
        {R"("customer_gstin":"29AAPFU0939F1ZV",)", "29", "inter_state"},
        {R"("customer_gstin":" 27aapfu0939f1zv ",)", "27", "intra_state"},
        {R"("customer_gstin":"9",)", "27", "intra_state"},
        // A GSTIN whose first two bytes are not both ASCII names no state.
        {R"("customer_gstin":"é9ABC",)", "27", "intra_state"},
        {R"("customer_gstin":"2éABC",)", "27", "intra_state"},
        {R"("customer_gstin":"29AAPFU0939F1ZV","place_of_supply":" 33 ",)", "33", "inter_state"},
        {R"("customer_id":2,"place_of_supply":"27",)", "27", "intra_state"},
        // A customer's own state beats what the draft's GSTIN says.
        {R"("customer_id":2,"customer_gstin":"27AAPFU0939F1ZV",)", "29", "inter_state"},
        {R"("customer_id":1,"customer_gstin":"29AAPFU0939F1ZV",)", "27", "intra_state"},
        // Codes are compared byte for byte.
        {R"("place_of_supply":"7",)", "7", "inter_state"},
    };
    for (const auto& c : cases) {
        Quote q = priced(fmt::format(R"({{{}"lines":[[2,null,null,"",1000]]}})", c.draft_head));
        EXPECT_EQ(q.place_of_supply, c.place) << c.draft_head;
        EXPECT_EQ(rec::enum_text(q.tax_mode), std::string(c.mode)) << c.draft_head;
    }
    // The outlet's own state code is the seller's when it has one.
    exec("UPDATE outlets SET state_code='29' WHERE id=" + std::to_string(branch));
    Quote q = priced(R"({"outlet_id":2,"lines":[[2,null,null,"",1000]]})");
    EXPECT_EQ(q.place_of_supply, "29");
    EXPECT_EQ(q.tax_mode, TaxMode::IntraState);
}

// Two kilos of rice at 5900 with 18 % included and a piece of soap at 2100
// with 5 % on top, 10 % off the bill, for Ravi, who earns a point per 100.
TEST_F(QuoteTest, AWorkedBillFromLinesToPoints) {
    settings([](Settings& s) { s.points_per_100 = 1; });
    Quote q = priced(R"({"customer_id":1,"lines":[[1,null,null,"",2000],[2,null,null,"",1000]],)"
                     R"("bill_discount_bp":1000,"payments":[["cash",20000]]})");
    QuoteLine rice{.item_id = 1,
                   .variant_id = {},
                   .batch_id = {},
                   .batch_no = "",
                   .expiry = "",
                   .name = "Rice",
                   .hsn = "1006",
                   .unit = "kg",
                   .qty = 2000,
                   .factor = 1000,
                   .base_qty = 2000,
                   .price = 5900,
                   .list_price = 5900,
                   .mrp = 6000,
                   .gross = 11800,
                   .discount = 1180,
                   .taxable = 9000,
                   .tax_bp = 1800,
                   .cess_bp = 0,
                   .cgst = 810,
                   .sgst = 810,
                   .igst = 0,
                   .cess = 0,
                   .total = 10620,
                   .cost = 4000,
                   .stock = 2500,
                   .rx_required = false,
                   .warranty_months = 0,
                   .serial = "",
                   .warnings = {}};
    // 5 % of 1890 is 94.5, rounded away from zero to 95; the odd paisa is SGST's.
    QuoteLine soap{.item_id = 2,
                   .variant_id = {},
                   .batch_id = {},
                   .batch_no = "",
                   .expiry = "",
                   .name = "Soap",
                   .hsn = "3401",
                   .unit = "pcs",
                   .qty = 1000,
                   .factor = 1000,
                   .base_qty = 1000,
                   .price = 2100,
                   .list_price = 2100,
                   .mrp = 0,
                   .gross = 2100,
                   .discount = 210,
                   .taxable = 1890,
                   .tax_bp = 500,
                   .cess_bp = 0,
                   .cgst = 47,
                   .sgst = 48,
                   .igst = 0,
                   .cess = 0,
                   .total = 1985,
                   .cost = 1500,
                   .stock = 5000,
                   .rx_required = false,
                   .warranty_months = 0,
                   .serial = "",
                   .warnings = {}};
    Quote expected{.lines = {rice, soap},
                   .gross = 13900,
                   .discount = 1390,
                   .taxable = 10890,
                   .cgst = 857,
                   .sgst = 858,
                   .igst = 0,
                   .cess = 0,
                   .round_off = -5,
                   .total = 12600,
                   .tax_mode = TaxMode::IntraState,
                   .place_of_supply = "27",
                   .bill_of_supply = false,
                   .rates = {{500, 1890, 47, 48, 0, 0}, {1800, 9000, 810, 810, 0, 0}},
                   .paid_other = 0,
                   .cash_tendered = 20000,
                   .cash_applied = 12600,
                   .change = 7400,
                   .balance = 0,
                   .points_earn = 1,
                   .points_needed = 0,
                   .warnings = {}};
    EXPECT_EQ(q, expected);
    // No lines at all: every figure 0, nothing refused here.
    Quote empty;
    empty.place_of_supply = "27";
    EXPECT_EQ(priced("{}"), empty);
}

TEST_F(QuoteTest, RatesAreSummedPerLineRateInAscendingOrder) {
    // Soap at 5 %, Soda at 18 % with cess, another Soap at 5 %.
    Quote q = priced(R"({"lines":[[8,null,null,"",1000],[2,null,null,"",1000],[8,null,null,"",2000]]})");
    EXPECT_EQ(q.rates, (std::vector<TaxRateRow>{{500, 2100, 52, 53, 0, 0}, {1800, 3000, 270, 270, 0, 360}}));
    settings([](Settings& s) { s.composition = true; });
    q = priced(R"({"lines":[[8,null,null,"",1000],[2,null,null,"",1000],[8,null,null,"",2000]]})");
    EXPECT_EQ(q.rates, (std::vector<TaxRateRow>{{0, 5100, 0, 0, 0, 0}}));
    EXPECT_EQ(q.lines.at(0).tax_bp, 1800);
    EXPECT_EQ(q.lines.at(1).tax_bp, 500);
}

TEST(AllocateProRata, SharesTruncateAndTheRemainderGoesToTheLastLargest) {
    constexpr auto kMax = std::numeric_limits<std::int64_t>::max();
    const struct {
        std::int64_t amount;
        std::vector<std::int64_t> weights, shares;
    } cases[] = {
        {100, {1, 1, 1}, {33, 33, 34}},
        {10, {5, 3, 5}, {3, 2, 5}},
        {1000, {3000, 7000}, {300, 700}},
        {1390, {11800, 2100}, {1180, 210}},
        {7, {9, 2, 9, 1}, {3, 0, 4, 0}},
        {-100, {1, 1, 1}, {-33, -33, -34}},
        {0, {5, 5}, {0, 0}},
        {5, {0, 0}, {0, 0}},
        {5, {}, {}},
        // Products beyond 64 bits are formed in 128.
        {kMax, {kMax, kMax}, {kMax / 2, kMax / 2 + 1}},
        {kMax - 1, {kMax, 1}, {kMax - 1, 0}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(allocate_pro_rata(c.amount, c.weights), c.shares)
            << c.amount << " over " << fmt::format("{}", fmt::join(c.weights, ","));
}

// Soap lines, round-off switched off: what each line's discount and amount
// come to.
TEST_F(QuoteTest, LineAndBillDiscountsWithTheirProRataShares) {
    stored_settings([](Settings& s) { s.round_to = 1; });
    const struct {
        const char* what;
        const char* draft;
        std::vector<std::int64_t> discounts, taxables;
    } cases[] = {
        {"a line's paise and percentage together", R"({"lines":[[2,null,null,"",1000,null,1000,100]]})", {310}, {1790}},
        {"a line discount past the gross", R"({"lines":[[2,null,null,"",1000,null,15000]]})", {2100}, {0}},
        {"a negative line discount", R"({"lines":[[2,null,null,"",1000,null,1000,-5000]]})", {0}, {2100}},
        {"bill discount by nets",
         R"({"bill_discount":1000,"lines":[[2,null,null,"",1000,3000],[2,null,null,"",1000,7000]]})",
         {300, 700},
         {2700, 6300}},
        {"the remainder to the last largest",
         R"({"bill_discount":100,"lines":[[2,null,null,"",1000,1000],[2,null,null,"",1000,1000],[2,null,null,"",1000,1000]]})",
         {33, 33, 34},
         {967, 967, 966}},
        {"by the nets after line discounts",
         R"({"bill_discount":10,"lines":[[2,null,null,"",1000,50,0,45],[2,null,null,"",1000,3],[2,null,null,"",1000,5]]})",
         {48, 2, 5},
         {2, 1, 0}},
        {"paise and percentage of the nets",
         R"({"bill_discount":100,"bill_discount_bp":500,"lines":[[2,null,null,"",1000,3000,1000]]})",
         {300 + 235},
         {2465}},
        {"a bill discount past the nets",
         R"({"bill_discount":20000,"lines":[[2,null,null,"",1000,3000]]})",
         {3000},
         {0}},
        {"a negative bill discount",
         R"({"bill_discount":-500,"bill_discount_bp":100,"lines":[[2,null,null,"",1000,3000]]})",
         {0},
         {3000}},
        {"nothing left to discount",
         R"({"bill_discount":500,"lines":[[2,null,null,"",1000,null,10000],[2,null,null,"",1000,null,0,99999]]})",
         {2100, 2100},
         {0, 0}},
    };
    for (const auto& c : cases) {
        Quote q = priced(c.draft);
        std::vector<std::int64_t> discounts, taxables;
        std::int64_t discount_sum = 0;
        for (const auto& l : q.lines) {
            discounts.push_back(l.discount);
            taxables.push_back(l.taxable);
            discount_sum += l.discount;
        }
        EXPECT_EQ(discounts, c.discounts) << c.what;
        EXPECT_EQ(taxables, c.taxables) << c.what;
        EXPECT_EQ(q.discount, discount_sum) << c.what;
    }
}

// Stitching carries no tax, so the unrounded total is the price typed.
TEST_F(QuoteTest, TotalsAreRoundedToTheShopsStep) {
    const struct {
        std::int64_t round_to, unrounded, total, round_off;
    } cases[] = {
        {100, 10450, 10500, 50}, {100, 10449, 10400, -49}, {100, 10500, 10500, 0}, {100, 49, 0, -49},
        {50, 10449, 10450, 1},   {50, 10424, 10400, -24},  {50, 10425, 10450, 25}, {1, 10449, 10449, 0},
        {0, 10449, 10449, 0},    {-100, 10449, 10449, 0},
    };
    for (const auto& c : cases) {
        stored_settings([&](Settings& s) { s.round_to = c.round_to; });
        Quote q = priced(fmt::format(R"({{"lines":[[9,null,null,"",1000,{}]]}})", c.unrounded));
        EXPECT_EQ(q.total, c.total) << c.unrounded << " to " << c.round_to;
        EXPECT_EQ(q.round_off, c.round_off) << c.unrounded << " to " << c.round_to;
    }
    // The screen saves the step as it is given, 1 and less as no rounding.
    settings([](Settings& s) { s.round_to = 50; });
    EXPECT_EQ(priced(R"({"lines":[[9,null,null,"",1000,10449]]})").total, 10450);
}

TEST_F(QuoteTest, PaymentsSplitIntoWhatTheBillKeepsChangeAndBalance) {
    const struct {
        std::int64_t total;
        const char* payments;
        std::int64_t paid_other, cash_tendered, cash_applied, change, balance;
    } cases[] = {
        {10500, R"([["upi",5000],["cash",10000]])", 5000, 10000, 5500, 4500, 0},
        {10000, R"([["card",12000]])", 12000, 0, 0, 0, -2000},
        {10500, "[]", 0, 0, 0, 0, 10500},
        {70000, R"([["cash",50000],["upi",30000]])", 30000, 50000, 40000, 10000, 0},
        {70000, R"([["upi",80000]])", 80000, 0, 0, 0, -10000},
        {70000, R"([["cash",80000],["upi",80000]])", 80000, 80000, 0, 80000, -10000},
        {10500, R"([["card",5000]])", 5000, 0, 0, 0, 5500},
        {10500, R"([["cash",3000],["cash",4000],["credit",1000],["voucher",500,"R1/1"]])", 1500, 7000, 7000, 0, 2000},
        {10500, R"([["cash",0],["upi",0]])", 0, 0, 0, 0, 10500},
    };
    for (const auto& c : cases) {
        Quote q = priced(fmt::format(R"({{"lines":[[9,null,null,"",1000,{}]],"payments":{}}})", c.total, c.payments));
        EXPECT_EQ(q.total, c.total) << c.payments;
        EXPECT_EQ((std::vector<std::int64_t>{q.paid_other, q.cash_tendered, q.cash_applied, q.change, q.balance}),
                  (std::vector<std::int64_t>{c.paid_other, c.cash_tendered, c.cash_applied, c.change, c.balance}))
            << c.total << " paid " << c.payments;
    }
}

TEST_F(QuoteTest, PointsNeededAndEarned) {
    const struct {
        std::int64_t points_per_100, point_value;
        const char* customer;
        std::int64_t total;
        const char* payments;
        std::int64_t needed, earned;
    } cases[] = {
        {1, 100, "1", 25000, R"([["cash",25000]])", 0, 2},
        {1, 100, "null", 25000, R"([["cash",25000]])", 0, 0},
        {1, 100, "1", 25000, R"([["points",25000]])", 250, 0},
        // A part of a point counts whole; the points paid earn nothing.
        {1, 100, "1", 10000, R"([["points",250],["cash",9750]])", 3, 0},
        {1, 100, "1", 30000, R"([["points",250],["points",1],["cash",29749]])", 4, 2},
        {250, 100, "1", 25000, R"([["points",5000],["upi",20000]])", 50, 500},
        {250, 1, "1", 25000, R"([["points",5000],["upi",20000]])", 5000, 500},
        // Points paid beyond the total earn nothing rather than less.
        {250, 100, "1", 1000, R"([["points",5000]])", 50, 0},
        {0, 100, "1", 25000, R"([["cash",25000]])", 0, 0},
        {0, 100, "1", 25000, R"([["points",9223372036854775807]])", 92233720368547759, 0},
        {-5, 100, "1", 25000, R"([["cash",25000]])", 0, 0},
    };
    for (const auto& c : cases) {
        settings([&](Settings& s) {
            s.points_per_100 = c.points_per_100;
            s.point_value = c.point_value;
        });
        Quote q = priced(fmt::format(R"({{"customer_id":{},"lines":[[9,null,null,"",1000,{}]],"payments":{}}})",
                                     c.customer, c.total, c.payments));
        EXPECT_EQ(q.points_needed, c.needed) << c.payments << " at " << c.point_value;
        EXPECT_EQ(q.points_earn, c.earned) << c.payments << " at " << c.points_per_100;
    }
}

// A point worth nothing would let points pay for goods while taking none
// from the customer.
TEST_F(QuoteTest, PointsCannotPayWhileAPointIsWorthNothing) {
    const char* refused = "points cannot be used: set the value of a point in the settings first";
    for (std::int64_t value : {0, -100}) {
        SCOPED_TRACE(value);
        settings([&](Settings& s) {
            s.points_per_100 = 1;
            s.point_value = value;
        });
        const struct {
            const char* payments;
            const char* error;
        } cases[] = {
            {R"([["points",100]])", refused},
            {R"([["cash",9900],["points",1]])", refused},
            {R"([["points",100],["bank",1]])", refused},
            {R"([["bank",1],["points",100]])", "'bank' is not a payment mode"},
            {R"([["points",-1]])", "payment amounts cannot be negative"},
        };
        for (const auto& c : cases)
            EXPECT_EQ(refusal(fmt::format(R"({{"customer_id":1,"lines":[[9,null,null,"",1000,10000]],"payments":{}}})",
                                          c.payments)),
                      c.error)
                << c.payments;
        // Nothing paid in points is no use of them.
        Quote q = priced(R"({"customer_id":1,"lines":[[9,null,null,"",1000,10000]],)"
                         R"("payments":[["points",0],["cash",10000]]})");
        EXPECT_EQ(q.points_needed, 0);
        EXPECT_EQ(q.points_earn, 1);
    }
}

TEST_F(QuoteTest, WarningsFollowTheLinesInTheOrderRaised) {
    settings([](Settings& s) { s.block_expired = false; });
    Quote q = priced(R"({"lines":[[1,null,null,"",3000,3000],[2,null,null,"",1000],[4,null,21,"",1000,1700],)"
                     R"([5,null,null,"",1000],[4,null,22,"",3000,1900]]})");
    const std::vector<std::vector<std::string>> line_warnings = {
        {"only 2.5 in stock", "selling below cost"}, {}, {"batch A expired on 2025-03-31", "selling below cost"}, {},
        {"only 2 in stock", "selling below cost"},
    };
    ASSERT_EQ(q.lines.size(), line_warnings.size());
    for (std::size_t i = 0; i < q.lines.size(); ++i) EXPECT_EQ(q.lines[i].warnings, line_warnings[i]) << i;
    EXPECT_EQ(q.warnings, (std::vector<std::string>{"Rice: only 2.5 in stock, selling below cost",
                                                    "Paracetamol: batch A expired on 2025-03-31, selling below cost",
                                                    "Paracetamol: only 2 in stock, selling below cost"}));

    // Below cost is the net after the line's own discount against the cost
    // of the base quantity; the bill's discount does not count, nor does a
    // line given away at no price.
    const struct {
        const char* draft;
        bool below;
    } cost_cases[] = {
        {R"({"lines":[[1,null,null,"",1000,4000]]})", false},
        {R"({"lines":[[1,null,null,"",1000,3999]]})", true},
        {R"({"lines":[[1,null,null,"",1000,5900,3500]]})", true},
        {R"({"bill_discount_bp":3500,"lines":[[1,null,null,"",1000,5900]]})", false},
        {R"({"lines":[[1,null,null,"",1000,0]]})", false},
        {R"({"lines":[[1,null,null,"bag",3000,1332]]})", false},
        {R"({"lines":[[1,null,null,"bag",3000,1331]]})", true},
        {R"({"lines":[[9,null,null,"",1000,1]]})", false},
    };
    for (const auto& c : cost_cases) {
        auto warnings = priced(c.draft).lines.at(0).warnings;
        EXPECT_EQ(warnings, c.below ? std::vector<std::string>{"selling below cost"} : std::vector<std::string>{})
            << c.draft;
    }
}

TEST_F(QuoteTest, FiguresBeyond64BitsAreRefusedNotCut) {
    constexpr auto kMax = std::numeric_limits<std::int64_t>::max();
    const std::string big = std::to_string(kMax);
    const std::string half = std::to_string(kMax / 2 + 1);
    const struct {
        std::string draft;
        const char* error;
    } cases[] = {
        // The gross of a line, its base quantity, its discount, its tax.
        {R"({"lines":[[1,null,null,"",1000],[1,null,null,"",)" + big + "]]}", "line 2: the amount is too large"},
        {R"({"lines":[[2,null,null,"box",9223372036854775000]]})", "line 1: the amount is too large"},
        {R"({"lines":[[2,null,null,"",1000,100000,)" + big + "]]}", "line 1: the amount is too large"},
        {R"({"lines":[[2,null,null,"",1000,null,10000,)" + big + "]]}", "line 1: the amount is too large"},
        {R"({"lines":[[8,null,null,"",1000,)" + big + "]]}", "line 1: the amount is too large"},
        // A line's fault is named before any payment's.
        {R"({"lines":[[8,null,null,"",1000,)" + big + R"(]],"payments":[["x",1]]})", "line 1: the amount is too large"},
        // The sums of the bill.
        {R"({"lines":[[9,null,null,"",1000,)" + half + R"(],[9,null,null,"",1000,)" + half + "]]}",
         "the bill total is too large"},
        {R"({"bill_discount_bp":)" + big + R"(,"lines":[[2,null,null,"",1000,100000]]})",
         "the bill total is too large"},
        {R"({"bill_discount":)" + big + R"(,"bill_discount_bp":10000,"lines":[[2,null,null,"",1000]]})",
         "the bill total is too large"},
        {R"({"payments":[["cash",)" + big + R"(],["cash",1]]})", "the bill total is too large"},
        {R"({"payments":[["upi",)" + big + R"(],["card",1]]})", "the bill total is too large"},
        // A payment's own fault comes first.
        {R"({"payments":[["upi",)" + big + R"(],["card",1],["x",1]]})", "'x' is not a payment mode"},
    };
    for (const auto& c : cases) EXPECT_EQ(refusal(c.draft), c.error) << c.draft;

    // A cess rate no screen would take: the cess of the included price
    // passes 64 bits before the price caps it.
    exec("UPDATE items SET cess_bp=1000000000000000000, mrp=0 WHERE id=6");
    EXPECT_EQ(refusal(R"({"lines":[[6,null,null,"",1000,)" + big + "]]}"), "line 1: the amount is too large");

    // Right at the edge every figure still has its value.
    stored_settings([](Settings& s) { s.round_to = 1; });
    Quote q = priced(R"({"lines":[[9,null,null,"",1000,)" + big + R"(]],"payments":[["cash",)" + big + "]]}");
    EXPECT_EQ(q.total, kMax);
    EXPECT_EQ(q.cash_applied, kMax);
    EXPECT_EQ(q.balance, 0);
}

// The settings a quote and a sale read are load_settings' answer after
// every change of the stored text, however they were read before.
TEST_F(QuoteTest, TheSettingsReadAreAlwaysTheStoredOnes) {
    auto s = must(load_settings(shop));
    s.round_to = 50;
    const std::string rounded = settings_to_json(s);
    const char* texts[] = {
        rounded.c_str(),
        R"({"round_to":7})",
        "not json",
        R"({"round_to":7,"round_to":9})",
        rounded.c_str(),
        nullptr,  // no row at all
        R"({"round_to":7})",
    };
    for (const char* text : texts) {
        exec("DELETE FROM meta WHERE key='settings'");
        if (text) {
            auto st = must(shop.db.prepare("INSERT INTO meta(key,value) VALUES('settings',?1)"));
            st.bind(1, text);
            ASSERT_TRUE(Result<void>(st.run()));
        }
        const auto stored = must(load_settings(shop));
        EXPECT_EQ(must(current_settings(shop)), stored) << (text ? text : "no row");
        EXPECT_EQ(priced(R"({"lines":[[2,null,null,"",1000]]})").total,
                  stored.round_to >= 2 ? (2205 + stored.round_to / 2) / stored.round_to * stored.round_to : 2205)
            << (text ? text : "no row");
    }
    // A text that is not text at all is the database's complaint, as there.
    exec("UPDATE meta SET value=x'00' WHERE key='settings'");
    auto read = current_settings(shop);
    ASSERT_FALSE(read);
    EXPECT_EQ(read.error().text(), load_settings(shop).error().text());
}

// A line's item is read as `item` reads it: a row that `item` cannot read
// refuses the quote with the same complaint, whether the fault is in the
// item, one of its variants or one of its units.
TEST_F(QuoteTest, AnItemThatCannotBeReadRefusesTheQuoteAsItsReadDoes) {
    const struct {
        const char* change;
        const char* undo;
        std::int64_t item;
    } cases[] = {
        {"UPDATE items SET tax_bp='x' WHERE id=2", "UPDATE items SET tax_bp=500 WHERE id=2", 2},
        {"UPDATE items SET scale_code=x'07' WHERE id=2", "UPDATE items SET scale_code='' WHERE id=2", 2},
        {"UPDATE variants SET price='x' WHERE id=11", "UPDATE variants SET price=45000 WHERE id=11", 3},
        {"UPDATE units SET factor=1.5 WHERE item_id=2 AND unit='box'",
         "UPDATE units SET factor=12000 WHERE item_id=2 AND unit='box'", 2},
    };
    for (const auto& c : cases) {
        exec(c.change);
        auto read = item(shop, c.item);
        ASSERT_FALSE(read) << c.change;
        EXPECT_EQ(refusal(fmt::format(R"({{"lines":[[{},{},null,"",1000]]}})", c.item, c.item == 3 ? "11" : "null")),
                  read.error().text())
            << c.change;
        exec(c.undo);
        EXPECT_TRUE(item(shop, c.item)) << c.undo;
    }
}

// A quote reads the file as of one moment and keeps no hold on it after:
// answered or refused, a save can begin at once. Made inside a save, it
// leaves the save's transaction as it was.
TEST_F(QuoteTest, AQuoteKeepsNoHoldOnTheFile) {
    for (const char* json : {R"({"lines":[[2,null,null,"",1000]]})", R"({"lines":[[99,null,null,"",1000]]})",
                             R"({"lines":[[2,null,null,"",1000]],"payments":[["Cash",100]]})"}) {
        (void)quote(shop, draft(json));
        EXPECT_FALSE(shop.db.in_transaction()) << json;
        auto settings = must(load_settings(shop));
        (void)quote(shop, draft(json), settings, country_profile(settings));
        EXPECT_FALSE(shop.db.in_transaction()) << json;
    }
    auto save = must(db::Transaction::begin(shop.db));
    EXPECT_EQ(priced(R"({"lines":[[2,null,null,"",1000]]})").total, 2200);
    EXPECT_TRUE(shop.db.in_transaction());
    EXPECT_TRUE(Result<void>(save.commit()));
}

TEST(SumPricedLineValues, CostOfTheGoodsOrNothingPast64Bits) {
    auto line = [](std::int64_t base_qty, std::int64_t cost) {
        QuoteLine l;
        l.base_qty = base_qty;
        l.cost = cost;
        return l;
    };
    EXPECT_EQ(sum_priced_line_values(std::vector<QuoteLine>{}), 0);
    // 2.5 × 4000, 0.333 × 1501 = 499.833 rounded, 1 × 0.
    EXPECT_EQ(sum_priced_line_values(std::vector{line(2500, 4000), line(333, 1501), line(1000, 0)}), 10500);
    constexpr auto kMax = std::numeric_limits<std::int64_t>::max();
    EXPECT_EQ(sum_priced_line_values(std::vector{line(1000, kMax)}), kMax);
    EXPECT_EQ(sum_priced_line_values(std::vector{line(1000, kMax), line(1000, 1)}), std::nullopt);
    EXPECT_EQ(sum_priced_line_values(std::vector{line(2000, kMax)}), std::nullopt);
}

}  // namespace
}  // namespace zpos
