/*
 * Runs save_purchase, upsert_batch and their helpers on a test shop's database and reads the
 * written rows back as slash-joined text to compare with worked figures. The fixture seeds items,
 * units, variants and suppliers, Line and purchase() build the input, and small query helpers turn
 * the outcome into text. Cases of one table share their test's database, so a loop resets what a
 * case depends on, uses a fresh item, or lets one case build on the last. Refusal tests take a
 * snapshot before the call and compare it afterwards, which shows that the transaction left
 * nothing behind. Amounts are in paise, quantities in thousandths of a unit and rates in
 * hundredths of a percent.
 */
#include "purchase/purchases.h"

#include <functional>
#include <limits>

#include <gtest/gtest.h>

#include "items/stock.h"
#include "parties/parties.h"
#include "shop/counter_day.h"
#include "shop/settings.h"
#include "shop/test_fixture.h"

namespace zpos {
namespace {

using test::must;

// A purchase line's figures as unit/qty/factor/base_qty/rate/discount/taxable/
// tax_bp/cess_bp/cgst/sgst/igst/cess/total.
constexpr const char* kLineText =
    "unit||'/'||qty||'/'||factor||'/'||base_qty||'/'||rate||'/'||discount||'/'||taxable||'/'||tax_bp||'/'||"
    "cess_bp||'/'||cgst||'/'||sgst||'/'||igst||'/'||cess||'/'||total";
// A purchase's figures as tax_mode/gross/discount/taxable/cgst/sgst/igst/cess/round_off/total.
constexpr const char* kHeaderText =
    "tax_mode||'/'||gross||'/'||discount||'/'||taxable||'/'||cgst||'/'||sgst||'/'||igst||'/'||cess||'/'||"
    "round_off||'/'||total";
// A stock move as outlet/item/variant/batch/qty/cost/kind/ref_id/date/note.
constexpr const char* kMoveText =
    "outlet_id||'/'||item_id||'/'||variant_id||'/'||batch_id||'/'||qty||'/'||cost||'/'||kind||'/'||ref_id||'/'||"
    "date||'/'||note";

// A purchase line of qty at rate, with what else it names.
struct Line {
    // Takes the three figures a test line nearly always needs. The setters below return the same
    // object, so a row of a case table can chain just the fields it is about, as in Line(4, 1000,
    // 60000).unit("box"): one box at 600.00.
    Line(std::int64_t item_id, std::int64_t qty, std::int64_t rate) {
        l.item_id = item_id;
        l.qty = qty;
        l.rate = rate;
    }
    // Stores the id even when it is 0. save_purchase reads 0 as no variant, so variant(0) and
    // leaving the call out should end the same way, and tests use both.
    Line& variant(std::int64_t id) {
        l.variant_id = id;
        return *this;
    }
    Line& batch(std::string_view number) {
        l.batch_no = number;
        return *this;
    }
    Line& expiry(std::string_view text) {
        l.expiry = text;
        return *this;
    }
    Line& mrp(std::int64_t paise) {
        l.mrp = paise;
        return *this;
    }
    Line& unit(std::string_view text) {
        l.unit = text;
        return *this;
    }
    // Kept as given, negative or too large. Limiting it to 0 up to the line's gross is the work of
    // save_purchase, and two cases depend on that: 5000 off a gross of 1000 becomes 1000, and -50
    // becomes 0.
    Line& discount(std::int64_t paise) {
        l.discount = paise;
        return *this;
    }
    // Fills an optional, so tax(0) is a rate of its own and differs from not calling tax at all,
    // which leaves the item's rate in force. The same holds for cess below.
    Line& tax(std::int64_t bp) {
        l.tax_bp = bp;
        return *this;
    }
    Line& cess(std::int64_t bp) {
        l.cess_bp = bp;
        return *this;
    }
    // A price of 0 is still a new price and overwrites the item's. Only a line without this call
    // leaves the selling price alone.
    Line& sell(std::int64_t paise) {
        l.sell_price = paise;
        return *this;
    }
    // Implicit on purpose of use: a chained Line& can stand directly where a PurchaseLineIn is
    // expected, such as a table field or a braced list of lines. It hands out a copy, so the
    // builder itself is not shared.
    operator PurchaseLineIn() const { return l; }

    // Fields no setter touched keep the defaults of PurchaseLineIn, so an unset unit means the
    // item's base unit and an unset rate means the item's rate.
    PurchaseLineIn l;
};

// A registered shop in Maharashtra (its outlet 1 in state 27) with the
// owner logged in, three suppliers and a few items written straight into
// the file:
//   suppliers  1 Mill (27)   2 Delhi Traders (07)   3 Local (no state)
//   items      1 Rice      kg, 5 %
//              2 Syrup     btl, 12 %, batches
//              3 Shirt     pcs, 5 %, variants 31 M (active), 32 L (inactive)
//              4 Biscuits  pcs, 18 %, extra units box (12000) and Pack (6000)
//              5 Paint     tin, 18 %
//              6 Cola      btl, 28 % + 12 % cess
//              7 Salt      kg, no tax, extra unit g (1)
class Purchases : public test::ShopTest {
protected:
    // googletest builds a new fixture object for each TEST_F, so this seeding runs again before
    // each of them. Tests name the seeded rows by their literal ids, so changing an id here means
    // changing expectations throughout.
    Purchases() {
        // Every item starts with a cost of 0, which averaged_cost treats as no cost yet: the first
        // purchase of an item sets its cost outright instead of averaging. Only Rice starts with a
        // selling price, 4500, and only Syrup tracks batches.
        exec(
            "INSERT INTO items(id,code,name,hsn,unit,tax_bp,cess_bp,price,mrp,cost,track_batches,active) VALUES"
            "(1,'R','Rice','1006','kg',500,0,4500,0,0,0,1),(2,'SY','Syrup','3004','btl',1200,0,0,0,0,1,1),"
            "(3,'SH','Shirt','6105','pcs',500,0,0,0,0,0,1),(4,'BI','Biscuits','1905','pcs',1800,0,0,0,0,0,1),"
            "(5,'PA','Paint','3208','tin',1800,0,0,0,0,0,1),(6,'CO','Cola','2202','btl',2800,1200,0,0,0,0,1),"
            "(7,'SA','Salt','2501','kg',0,0,0,0,0,0,1)");
        // One active and one inactive variant. The active one makes a Shirt line without a variant
        // refusable, and the inactive one shows that stock may still be bought on it.
        exec("INSERT INTO variants(id,item_id,size,active) VALUES(31,3,'M',1),(32,3,'L',0)");
        // Factors are thousandths of the base unit: 12000 is twelve pieces to a box, while 1 is a
        // gram as a thousandth of a kg. The capital in Pack is there to be matched by "pack".
        exec("INSERT INTO units(item_id,unit,factor) VALUES(4,'box',12000),(4,'Pack',6000),(7,'g',1)");
        // The order of these three calls matters, because tests pick suppliers by the ids 1, 2 and
        // 3. The state decides the tax: 27 matches the outlet, 07 does not, and an empty state is
        // taken as the outlet's own.
        add_supplier("Mill", "27");
        add_supplier("Delhi Traders", "07");
        add_supplier("Local", "");
        defaults = must(load_settings(shop));
    }

    // A fatal googletest assertion returns from the function it stands in, which must return void.
    // A failure here therefore ends this helper and marks the test as failed, but the caller
    // carries on with its next statement.
    void exec(std::string_view sql) { ASSERT_TRUE(Result<void>(shop.db.exec(sql))) << sql; }

    void add_supplier(std::string_view name, std::string_view state) {
        Supplier s;
        s.name = name;
        s.state_code = state;
        must(save_supplier(shop, s));
    }

    // Changes the settings as they are stored now, so two calls add up. A table whose cases need
    // different settings has to save `defaults` again between them.
    void change_settings(const std::function<void(Settings&)>& change) {
        Settings s = must(load_settings(shop));
        change(s);
        ASSERT_TRUE(save_settings_json(shop, s));
    }

    // For tests that go on to set fields by name. The result is a plain PurchaseLineIn, without
    // the chaining that Line offers.
    static PurchaseLineIn line(std::int64_t item_id, std::int64_t qty, std::int64_t rate) {
        return Line(item_id, qty, rate);
    }

    // A purchase from Mill into outlet 1.
    static PurchaseInput purchase(std::vector<PurchaseLineIn> lines) {
        // The kind, counter and payment keep their defaults: an empty kind is saved as a purchase,
        // and with nothing paid no cash session is looked up, so most tests never have to open a
        // counter's day.
        PurchaseInput p;
        p.outlet_id = 1;
        p.supplier_id = 1;
        p.supplier_invoice = "INV-1";
        p.date = "2024-03-10";
        p.lines = std::move(lines);
        return p;
    }

    // Gives text for both outcomes, so a purchase that was expected to be refused shows up in the
    // failure message as "saved" with its id. The call is a real save: when it succeeds, its rows
    // stay.
    std::string error_of(const PurchaseInput& in) {
        auto saved = save_purchase(shop, in);
        return saved ? fmt::format("saved {}", *saved) : saved.error().text();
    }

    // The inner query sorts by id because the joining aggregate outside has no order of its own,
    // and COALESCE turns the null of an empty set into empty text. The result lists a purchase's
    // lines as they were entered.
    std::string lines_of(std::int64_t purchase_id) {
        return text_of(
            fmt::format("SELECT COALESCE(group_concat({},' | '),'') FROM (SELECT * FROM purchase_lines "
                        "WHERE purchase_id={} ORDER BY id)",
                        kLineText, purchase_id));
    }
    std::string header_of(std::int64_t purchase_id) {
        return text_of(fmt::format("SELECT {} FROM purchases WHERE id={}", kHeaderText, purchase_id));
    }
    // The pattern takes both "purchase" and "purchase_return" moves. The kind is needed beside
    // ref_id because moves of other kinds carry that column too, such as the "adjust" moves from
    // seed_stock.
    std::string moves_of(std::int64_t purchase_id) {
        return text_of(
            fmt::format("SELECT COALESCE(group_concat({},' | '),'') FROM (SELECT * FROM stock_moves "
                        "WHERE ref_id={} AND kind LIKE 'purchase%' ORDER BY id)",
                        kMoveText, purchase_id));
    }
    // An item's cost/price/mrp.
    std::string prices_of(std::int64_t item_id) {
        return text_of(fmt::format("SELECT cost||'/'||price||'/'||mrp FROM items WHERE id={}", item_id));
    }
    // Every batch as id/item/number/expiry/mrp/cost/price.
    std::string batch_rows() {
        // The price needs its COALESCE: joining a null with || makes the whole row null, and
        // group_concat would then drop that batch from the list without a sign. upsert_batch
        // writes no price, so batches made through it show "null" here.
        return text_of(
            "SELECT COALESCE(group_concat(r,' | '),'') FROM (SELECT id||'/'||item_id||'/'||batch_no||'/'||"
            "expiry||'/'||mrp||'/'||cost||'/'||COALESCE(price,'null') AS r FROM batches ORDER BY id)");
    }
    // Everything a purchase could write or change.
    std::string written() {
        // Rows that a purchase only adds are counted, but batches and items are spelled out,
        // because a purchase updates those in place and a count would miss it. Two equal texts
        // around a refused save therefore cover both new rows and changed figures.
        return fmt::format(
            "{} purchases, {} lines, {} moves, {} supplier rows, {} audit rows, batches [{}], items [{}]",
            int_of("SELECT COUNT(*) FROM purchases"), int_of("SELECT COUNT(*) FROM purchase_lines"),
            int_of("SELECT COUNT(*) FROM stock_moves"), int_of("SELECT COUNT(*) FROM supplier_txns"), audit_rows(),
            batch_rows(),
            text_of("SELECT group_concat(r,' ') FROM (SELECT cost||'/'||price||'/'||mrp AS r FROM items ORDER BY id)"));
    }
    // The move's cost of 0 does not disturb the averages under test: averaged_cost takes only
    // quantities from the stock moves and reads the cost from the item's row.
    void seed_stock(std::int64_t outlet, std::int64_t item, std::optional<std::int64_t> variant, std::int64_t qty) {
        ASSERT_TRUE(write_stock_move(shop, outlet, item, variant, std::nullopt, qty, 0, "adjust", 0, "2024-01-01", ""));
    }

    // The settings as the fixture found them. They round a purchase's total to 100 paise, which
    // many expected headers include.
    Settings defaults;
};

// The usual trace: one box is 1000 x 12000 / 1000 = 12000 thousandths of a piece. At 600.00 and 18
// % the tax is 108.00, halved into 5400 and 5400 within a state or kept whole as 10800 otherwise,
// and the line comes to 70800. Halves round up: 5 % of 10 paise is 0.5, kept as 1.
TEST_F(Purchases, EachLineIsPricedAndRoundedOnItsOwn) {
    const struct {
        const char* what;
        // Null keeps the default settings. A lambda without captures converts to this plain
        // function pointer, so the table needs no std::function.
        void (*settings)(Settings&);
        // An empty outlet state falls back to the shop's. Only when both are empty does Mill's 27
        // differ from it, and the purchase then counts as inter-state.
        bool outlet_without_state;
        std::int64_t supplier;
        PurchaseLineIn line;
        const char* line_text;
        // Cost per base unit, as the stock move records it. For the box it is 60000 x 1000 / 12000
        // = 5000; a composition or unregistered shop puts the tax in as well, so 70800 x 1000 /
        // 12000 = 5900.
        std::int64_t unit_cost;
        // Includes the rounding of the whole purchase, which the line does not show. With the
        // default step of 100, a sum of 525 becomes 500 with a round-off of -25, and 10450, an
        // exact half, goes up to 10500 with +50.
        const char* header;
    } cases[] = {
        {"a box at 18 % from the same state", nullptr, false, 1, Line(4, 1000, 60000).unit("box"),
         "box/1000/12000/12000/60000/0/60000/1800/0/5400/5400/0/0/70800", 5000,
         "intra_state/60000/0/60000/5400/5400/0/0/0/70800"},
        // A shop that cannot claim the tax back carries it in the cost; the
        // supplier's GST is split all the same.
        {"a composition shop", [](Settings& s) { s.composition = true; }, false, 1, Line(4, 1000, 60000).unit("box"),
         "box/1000/12000/12000/60000/0/60000/1800/0/5400/5400/0/0/70800", 5900,
         "intra_state/60000/0/60000/5400/5400/0/0/0/70800"},
        {"an unregistered shop", [](Settings& s) { s.unregistered = true; }, false, 1, Line(4, 1000, 60000).unit("box"),
         "box/1000/12000/12000/60000/0/60000/1800/0/5400/5400/0/0/70800", 5900,
         "intra_state/60000/0/60000/5400/5400/0/0/0/70800"},
        {"a supplier in another state", nullptr, false, 2, Line(4, 1000, 60000).unit("box"),
         "box/1000/12000/12000/60000/0/60000/1800/0/0/0/10800/0/70800", 5000,
         "inter_state/60000/0/60000/0/0/10800/0/0/70800"},
        {"a composition shop buying from another state", [](Settings& s) { s.composition = true; }, false, 2,
         Line(4, 1000, 60000).unit("box"), "box/1000/12000/12000/60000/0/60000/1800/0/0/0/10800/0/70800", 5900,
         "inter_state/60000/0/60000/0/0/10800/0/0/70800"},
        {"a supplier without a state", nullptr, false, 3, Line(4, 1000, 60000).unit("box"),
         "box/1000/12000/12000/60000/0/60000/1800/0/5400/5400/0/0/70800", 5000,
         "intra_state/60000/0/60000/5400/5400/0/0/0/70800"},
        {"an outlet and shop without a state", [](Settings& s) { s.state_code = ""; }, true, 1,
         Line(4, 1000, 60000).unit("box"), "box/1000/12000/12000/60000/0/60000/1800/0/0/0/10800/0/70800", 5000,
         "inter_state/60000/0/60000/0/0/10800/0/0/70800"},
        {"an outlet without a state takes the shop's", nullptr, true, 1, Line(4, 1000, 60000).unit("box"),
         "box/1000/12000/12000/60000/0/60000/1800/0/5400/5400/0/0/70800", 5000,
         "intra_state/60000/0/60000/5400/5400/0/0/0/70800"},
        {"a shop outside GST", [](Settings& s) { s.country = "AE"; }, false, 2, Line(4, 1000, 60000).unit("box"),
         "box/1000/12000/12000/60000/0/60000/1800/0/0/0/10800/0/70800", 5000,
         "single/60000/0/60000/0/0/10800/0/0/70800"},
        // 1.5 kg at 3.33: 4.995 is 5.00, its 5 % is 25 paise (12 + 13),
        // and the total 5.25 rounds to 5.00.
        {"a line value at an exact half", nullptr, false, 1, Line(1, 1500, 333),
         "kg/1500/1000/1500/333/0/500/500/0/12/13/0/0/525", 333, "intra_state/500/0/500/12/13/0/0/-25/500"},
        // One paisa over two kg is half a paisa a kg.
        {"a unit cost at an exact half", [](Settings& s) { s.round_to = 1; }, false, 1,
         Line(1, 2000, 5).discount(9).tax(0), "kg/2000/1000/2000/5/9/1/0/0/0/0/0/0/1", 1,
         "intra_state/10/9/1/0/0/0/0/0/1"},
        // 21.21 over two kg is 10.605 a kg.
        {"a composition unit cost at an exact half", [](Settings& s) { s.composition = true; }, false, 1,
         Line(1, 2000, 1010), "kg/2000/1000/2000/1010/0/2020/500/0/50/51/0/0/2121", 1061,
         "intra_state/2020/0/2020/50/51/0/0/-21/2100"},
        {"an IGST at an exact half", [](Settings& s) { s.round_to = 1; }, false, 2, Line(1, 1000, 10),
         "kg/1000/1000/1000/10/0/10/500/0/0/0/1/0/11", 10, "inter_state/10/0/10/0/0/1/0/0/11"},
        {"a total rounded up to 100", nullptr, false, 1, Line(1, 1000, 10450).tax(0),
         "kg/1000/1000/1000/10450/0/10450/0/0/0/0/0/0/10450", 10450, "intra_state/10450/0/10450/0/0/0/0/50/10500"},
        {"a total rounded down to 100", nullptr, false, 1, Line(1, 1000, 10449).tax(0),
         "kg/1000/1000/1000/10449/0/10449/0/0/0/0/0/0/10449", 10449, "intra_state/10449/0/10449/0/0/0/0/-49/10400"},
        {"round_to 1 leaves the total", [](Settings& s) { s.round_to = 1; }, false, 1, Line(1, 1000, 10449).tax(0),
         "kg/1000/1000/1000/10449/0/10449/0/0/0/0/0/0/10449", 10449, "intra_state/10449/0/10449/0/0/0/0/0/10449"},
        {"cess beside the tax", nullptr, false, 1, Line(6, 1000, 10000),
         "btl/1000/1000/1000/10000/0/10000/2800/1200/1400/1400/0/1200/14000", 10000,
         "intra_state/10000/0/10000/1400/1400/0/1200/0/14000"},
        {"no GST on the line, the item's cess still", nullptr, false, 1, Line(6, 1000, 10000).tax(0),
         "btl/1000/1000/1000/10000/0/10000/0/1200/0/0/0/1200/11200", 10000,
         "intra_state/10000/0/10000/0/0/0/1200/0/11200"},
        {"the line's own rates", nullptr, false, 1, Line(1, 1000, 10000).tax(1200).cess(100),
         "kg/1000/1000/1000/10000/0/10000/1200/100/600/600/0/100/11300", 10000,
         "intra_state/10000/0/10000/600/600/0/100/0/11300"},
        {"a discount beyond the gross", nullptr, false, 1, Line(1, 1000, 1000).discount(5000),
         "kg/1000/1000/1000/1000/1000/0/500/0/0/0/0/0/0", 0, "intra_state/1000/1000/0/0/0/0/0/0/0"},
        {"a negative discount", nullptr, false, 1, Line(1, 1000, 1000).discount(-50),
         "kg/1000/1000/1000/1000/0/1000/500/0/25/25/0/0/1050", 1000, "intra_state/1000/0/1000/25/25/0/0/50/1100"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // Each case alters only the fields it is about, so without this the previous case's
        // composition flag, country or rounding step would still be in force.
        ASSERT_TRUE(save_settings_json(shop, defaults));
        if (c.settings) change_settings(c.settings);
        // Both branches write the state, so a case that emptied it cannot leak into the next one.
        exec(c.outlet_without_state ? "UPDATE outlets SET state_code='' WHERE id=1"
                                    : "UPDATE outlets SET state_code='27' WHERE id=1");
        PurchaseInput in = purchase({c.line});
        in.supplier_id = c.supplier;
        const std::int64_t id = must(save_purchase(shop, in));
        EXPECT_EQ(lines_of(id), c.line_text);
        EXPECT_EQ(header_of(id), c.header);
        // Read from the move and not from the item, whose cost is an average over the stock that
        // earlier cases of this table bought.
        EXPECT_EQ(int_of(fmt::format("SELECT cost FROM stock_moves WHERE ref_id={} AND kind='purchase'", id)),
                  c.unit_cost);
    }
}

// The plain case: ten units held at 10.00 and ten bought at 12.00 give (1000 x 10000 + 1200 x
// 10000) / 20000 = 1100. The average is taken before the line's own stock move is written;
// afterwards the new goods would be counted twice.
TEST_F(Purchases, TheItemsCostIsAveragedOverTheStockAtEveryOutlet) {
    const std::int64_t branch = add_branch();
    const struct {
        const char* what;
        // The item's cost before the purchase. At 0 there is nothing to average with, so the new
        // line's cost is taken whole, however much stock is held.
        std::int64_t cost;
        std::int64_t main_stock;
        std::int64_t branch_stock;
        // The variant has to be inactive: an active one would make save_purchase refuse the case's
        // lines, which name no variant.
        std::int64_t variant_stock;  // on an inactive variant of the item
        // Written with item id 0, since each case's item is only made in the loop, which then
        // fills in the id.
        std::vector<PurchaseLineIn> lines;
        std::int64_t supplier;
        // Rounded to the nearest paisa, halves up. For the 1143 case the item's own -2000 counts
        // as 0 beside 4000 on the variant: (1000 x 4000 + 1200 x 10000) / 14000 = 1142.86. Had the
        // two been summed first, only 2000 would be held and the result would differ.
        std::int64_t new_cost;
    } cases[] = {
        {"ten at 10.00 and ten at 12.00", 1000, 10000, 0, 0, {line(0, 10000, 1200)}, 1, 1100},
        {"the stock of both outlets", 1000, 4000, 6000, 0, {line(0, 10000, 1200)}, 1, 1100},
        {"an average at an exact half", 1000, 1000, 0, 0, {line(0, 1000, 1001)}, 1, 1001},
        {"the variants' stock counts", 1000, 6000, 0, 4000, {line(0, 10000, 1200)}, 1, 1100},
        {"stock below zero counts as none", 1000, -3000, 0, 0, {line(0, 10000, 1200)}, 1, 1200},
        {"no cost yet", 0, 10000, 0, 0, {line(0, 10000, 1200)}, 1, 1200},
        // Each part of the stock is taken as none on its own when below 0.
        {"variants below zero beside stock", 1000, 10000, 0, -5000, {line(0, 10000, 1200)}, 1, 1100},
        {"the item's own stock below zero beside variants", 1000, -2000, 0, 4000, {line(0, 10000, 1200)}, 1, 1143},
        {"goods at no cost pull the average down", 1000, 10000, 0, 0, {line(0, 10000, 0)}, 1, 500},
        // The second line averages over the first one's quantity too:
        // 11.00 over 20 units, then 20 more at 14.00.
        {"two lines of one item", 1000, 10000, 0, 0, {line(0, 10000, 1200), line(0, 20000, 1400)}, 1, 1250},
        // 4e12 x 4e9 is far past 64 bits; the average is 3e12.
        {"figures past 64 bits on the way",
         4'000'000'000'000,
         4'000'000'000,
         0,
         0,
         {line(0, 4'000'000'000, 2'000'000'000'000)},
         3,
         3'000'000'000'000},
    };
    // A new item for each case keeps one case's stock and cost out of the next one's average.
    // Starting at 100 stays clear of the fixture's items and of variants 31 and 32, as the id
    // serves for both.
    std::int64_t next_item = 100;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const std::int64_t item_id = next_item++;
        exec(fmt::format("INSERT INTO items(id,code,name,unit,cost,active) VALUES({0},'X{0}','Item {0}','pcs',{1},1)",
                         item_id, c.cost));
        exec(fmt::format("INSERT INTO variants(id,item_id,size,active) VALUES({0},{0},'S',0)", item_id));
        // A stock of 0 writes no move at all, so those cases run on an item without any stock
        // history.
        if (c.main_stock) seed_stock(1, item_id, std::nullopt, c.main_stock);
        if (c.branch_stock) seed_stock(branch, item_id, std::nullopt, c.branch_stock);
        if (c.variant_stock) seed_stock(1, item_id, item_id, c.variant_stock);
        std::vector<PurchaseLineIn> lines = c.lines;
        for (auto& l : lines) {
            l.item_id = item_id;
            // An explicit 0 rather than the item's rate. In the largest case the line alone is
            // worth 4e9 x 2e12 / 1000 = 8e18 paise, which fits in 64 bits but leaves little room
            // for tax on top.
            l.tax_bp = 0;
        }
        PurchaseInput in = purchase(lines);
        in.supplier_id = c.supplier;
        must(save_purchase(shop, in));
        EXPECT_EQ(int_of(fmt::format("SELECT cost FROM items WHERE id={}", item_id)), c.new_cost);
    }
}

// Units match without regard to case, yet the line keeps the sender's spelling, with only the
// outer blanks removed: "BOX" stays "BOX" and " box " becomes "box". The match is on the whole
// name, so "tins" does not find "tin". Two boxes come to 2000 x 12000 / 1000 = 24000.
TEST_F(Purchases, ALineIsInTheItemsUnitOrOneOfItsOwnAndKeepsTheTextAsSent) {
    const struct {
        std::int64_t item;
        const char* unit;
        std::int64_t qty;
        const char* result;  // unit/factor/base_qty, or the refusal
    } cases[] = {
        {1, "", 2500, "kg/1000/2500"},
        {1, "KG", 2500, "KG/1000/2500"},
        {4, "BOX", 2000, "BOX/12000/24000"},
        {4, " box ", 2000, "box/12000/24000"},
        {4, "pack", 1000, "pack/6000/6000"},
        {4, "Pcs", 1000, "Pcs/1000/1000"},
        {5, "TIN", 3000, "TIN/1000/3000"},
        // Half a gram is one thousandth of a kg, rounded away from zero.
        {7, "g", 500, "g/1/1"},
        {4, "carton", 1000, "Biscuits has no unit 'carton'"},
        {5, "tins", 1000, "Paint has no unit 'tins'"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.unit);
        PurchaseLineIn l = line(c.item, c.qty, 1000);
        l.unit = c.unit;
        auto saved = save_purchase(shop, purchase({l}));
        const std::string result =
            saved ? text_of(fmt::format("SELECT unit||'/'||factor||'/'||base_qty FROM purchase_lines WHERE "
                                        "purchase_id={}",
                                        *saved))
                  : saved.error().text();
        EXPECT_EQ(result, c.result);
    }
}

// Less than a thousandth of the base unit has no cost per unit.
TEST_F(Purchases, ABaseQuantityBelowOneThousandthHasNoUnitCost) {
    // 400 thousandths of a gram at factor 1 is 0.4 of the smallest step and rounds to a base
    // quantity of 0. save_purchase works out a unit cost only from 1 upwards, which also keeps the
    // division from having a zero divisor.
    PurchaseLineIn l = line(7, 400, 1000);
    l.unit = "g";
    const std::int64_t id = must(save_purchase(shop, purchase({l})));
    // The line is still saved, with a move of quantity 0 and cost 0.
    EXPECT_EQ(moves_of(id), fmt::format("1/7/0/0/0/0/purchase/{}/2024-03-10/", id));
    EXPECT_EQ(prices_of(7), "0/0/0");
}

TEST_F(Purchases, UpsertBatchMakesABatchOrTakesOnlyTheFiguresGiven) {
    // The number is trimmed before it is looked up or stored, and 2024 is a leap year, so the
    // month ends on the 29th.
    const std::int64_t id = must(upsert_batch(shop, 2, " B-1 ", "2024-02", 9900, 4500));
    EXPECT_EQ(batch_rows(), fmt::format("{}/2/B-1/2024-02-29/9900/4500/null", id));
    EXPECT_EQ(must(find_batch_id(shop, 2, "B-1")), id);
    // A batch belongs to an item and its number is compared exactly: neither another item nor
    // another case of letter finds it. find_batch_id does not trim either; its callers in
    // save_purchase and upsert_batch do that first.
    EXPECT_EQ(must(find_batch_id(shop, 1, "B-1")), std::nullopt);
    EXPECT_EQ(must(find_batch_id(shop, 2, "b-1")), std::nullopt);

    // Nothing given keeps everything; each figure given replaces its own.
    EXPECT_EQ(must(upsert_batch(shop, 2, "B-1", "", 0, 0)), id);
    EXPECT_EQ(batch_rows(), fmt::format("{}/2/B-1/2024-02-29/9900/4500/null", id));
    // For the MRP and the cost only a figure above 0 counts as given, so -5 keeps 9900 just as 0
    // would, while 4700 replaces the cost.
    EXPECT_EQ(must(upsert_batch(shop, 2, "B-1", " 2025-01-15 ", -5, 4700)), id);
    EXPECT_EQ(batch_rows(), fmt::format("{}/2/B-1/2025-01-15/9900/4700/null", id));
    EXPECT_EQ(must(upsert_batch(shop, 2, "B-1", "", 12000, -1)), id);
    EXPECT_EQ(batch_rows(), fmt::format("{}/2/B-1/2025-01-15/12000/4700/null", id));

    // The same number on another item is another batch.
    const std::int64_t other = must(upsert_batch(shop, 1, "B-1", "", 0, 0));
    EXPECT_NE(other, id);
    EXPECT_EQ(batch_rows(), fmt::format("{}/2/B-1/2025-01-15/12000/4700/null | {}/1/B-1//0/0/null", id, other));

    // Blanks are trimmed first, so a number of only a space and a tab is refused like an empty
    // one.
    for (const char* number : {"", " \t"}) {
        auto refused = upsert_batch(shop, 2, number, "", 0, 0);
        ASSERT_FALSE(refused);
        EXPECT_EQ(refused.error().text(), "batch number is required for this item");
    }
}

// After trimming, seven characters with a dash in fifth place are read as a month, and anything
// else goes to the full date check; "2024-2" has six and so gets the date message. The year may
// carry a sign, the month only a plus, hence "2024-+5" is May and "2024--5" is refused. 2100 is no
// leap year, because it divides by 100 but not by 400.
TEST_F(Purchases, AMonthExpiryIsTheMonthsLastDay) {
    const struct {
        const char* sent;
        const char* kept;  // the expiry, or the refusal
    } cases[] = {
        {"2024-02", "2024-02-29"},
        {"2023-02", "2023-02-28"},
        {"2100-02", "2100-02-28"},
        {"2000-02", "2000-02-29"},
        {"2025-11", "2025-11-30"},
        {"2025-04", "2025-04-30"},
        {"2025-12", "2025-12-31"},
        {" 2025-06 ", "2025-06-30"},
        // Not a date check: a year before 2000 is what the pack says.
        {"1999-12", "1999-12-31"},
        {"+024-05", "0024-05-31"},
        {"2024-+5", "2024-05-31"},
        {"2024-13", "'2024-13' is not an expiry (YYYY-MM)"},
        {"2024-00", "'2024-00' is not an expiry (YYYY-MM)"},
        {"20x4-05", "'20x4-05' is not an expiry (YYYY-MM)"},
        {"2024--5", "'2024--5' is not an expiry (YYYY-MM)"},
        {"2024- 5", "'2024- 5' is not an expiry (YYYY-MM)"},
        // Anything else must be a date.
        {"2026-01-31", "2026-01-31"},
        {"2024-2", "'2024-2' is not a date (use YYYY-MM-DD)"},
        {"2024-02-30", "'2024-02-30' is not a valid date"},
        {"1999-12-31", "'1999-12-31' is not a valid date"},
        {"Feb 2024", "'Feb 2024' is not a date (use YYYY-MM-DD)"},
    };
    std::int64_t n = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.sent);
        // A number of its own for each case makes every accepted expiry an insert. With a shared
        // number, later cases would update the first batch instead.
        const std::string number = fmt::format("E-{}", ++n);
        auto id = upsert_batch(shop, 2, number, c.sent, 0, 0);
        const std::string kept =
            id ? text_of(fmt::format("SELECT expiry FROM batches WHERE id={}", *id)) : id.error().text();
        EXPECT_EQ(kept, c.kept);
        if (!id) {
            // The expiry is checked before the batch is looked up or inserted, so a refused one
            // leaves no batch, even though upsert_batch opens no transaction of its own.
            EXPECT_EQ(must(find_batch_id(shop, 2, number)), std::nullopt);
        }
    }
}

TEST_F(Purchases, ABatchLineMakesItsBatchAndALaterOneUpdatesIt) {
    // Ten bottles at 50.00: the line is worth 50000 and the unit cost is 50000 x 1000 / 10000 =
    // 5000. The 12 % tax stays out, as this shop is neither a composition nor an unregistered one.
    PurchaseLineIn first = line(2, 10000, 5000);
    first.batch_no = " S-1 ";
    first.expiry = "2025-06";
    first.mrp = 9900;
    const std::int64_t p1 = must(save_purchase(shop, purchase({first})));
    EXPECT_EQ(batch_rows(), "1/2/S-1/2025-06-30/9900/5000/null");
    EXPECT_EQ(moves_of(p1), fmt::format("1/2/0/1/10000/5000/purchase/{}/2024-03-10/", p1));
    // A batch's MRP is the batch's own.
    EXPECT_EQ(prices_of(2), "5000/0/0");

    // The next invoice leaves out the expiry and the MRP at another cost.
    PurchaseLineIn again = line(2, 10000, 5200);
    again.batch_no = "S-1";
    const std::int64_t p2 = must(save_purchase(shop, purchase({again})));
    // The batch simply takes the latest cost, 5200, where the item averages: (5000 x 10000 + 5200
    // x 10000) / 20000 = 5100, as checked below.
    EXPECT_EQ(batch_rows(), "1/2/S-1/2025-06-30/9900/5200/null");
    EXPECT_EQ(moves_of(p2), fmt::format("1/2/0/1/10000/5200/purchase/{}/2024-03-10/", p2));
    EXPECT_EQ(prices_of(2), "5100/0/0");

    // Without batch tracking the number and expiry are not looked at.
    PurchaseLineIn plain = line(1, 1000, 4000);
    plain.batch_no = "R-1";
    plain.expiry = "not a date";
    const std::int64_t p3 = must(save_purchase(shop, purchase({plain})));
    EXPECT_EQ(moves_of(p3), fmt::format("1/1/0/0/1000/4000/purchase/{}/2024-03-10/", p3));
    EXPECT_EQ(batch_rows(), "1/2/S-1/2025-06-30/9900/5200/null");
}

TEST_F(Purchases, APurchaseTakesOverTheSellingPriceAndThePlainLinesMrp) {
    // Figures other than 0 make it visible whether a purchase left the price and MRP alone or
    // overwrote them.
    exec("UPDATE items SET price=7000, mrp=8000 WHERE id IN (1,2,3)");
    const struct {
        const char* what;
        PurchaseLineIn line;
        std::int64_t item;
        const char* prices;  // the item's cost/price/mrp afterwards
    } cases[] = {
        {"a new price of 0", Line(1, 1000, 4000).sell(0), 1, "4000/0/8000"},
        {"no new price", Line(1, 1000, 4000), 1, "4000/0/8000"},
        {"a new price", Line(1, 1000, 4000).sell(5500), 1, "4000/5500/8000"},
        {"an MRP on a plain line", Line(1, 1000, 4000).mrp(9900), 1, "4000/5500/9900"},
        {"an MRP of 0 keeps it", Line(1, 1000, 4000).mrp(0), 1, "4000/5500/9900"},
        {"an MRP on a variant's line", Line(3, 1000, 3000).variant(31).mrp(9900), 3, "3000/7000/8000"},
        {"an MRP on a batch line", Line(2, 1000, 5000).batch("S-1").mrp(9900).sell(6000), 2, "5000/6000/8000"},
    };
    // The cases on item 1 run in order and build on each other: "no new price" expects the 0
    // written by the case before it, and 5500 then stays to the end. Buying at 4000 each time
    // keeps the average at 4000.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        must(save_purchase(shop, purchase({c.line})));
        // A selling price goes to the item even from a batch line, so Syrup becomes 6000, while
        // the batch keeps that line's MRP of 9900 and the item stays at 8000.
        EXPECT_EQ(prices_of(c.item), c.prices);
    }
    EXPECT_EQ(batch_rows(), "1/2/S-1//9900/5000/null");
}

TEST_F(Purchases, APurchaseWritesItsRowsTheSuppliersAccountAndItsAuditRow) {
    // A manager passes the rights check as an owner does, and the name must turn up on both the
    // purchase and the audit row.
    add_user("Meena", Role::Manager);
    login("Meena");
    // Cash paid at a counter needs that counter's day to be open; without this the save would be
    // refused. The purchase names the counter as " 2 ", so blanks around it must not matter.
    must(open_day(shop, 1, "2", "2024-03-10", 0));
    const std::int64_t session = int_of("SELECT id FROM sessions");
    PurchaseLineIn shirts = line(3, 2000, 30000);
    shirts.variant_id = 31;
    PurchaseInput in = purchase({line(4, 1000, 60000), shirts});
    in.lines[0].unit = "box";
    in.supplier_invoice = "  INV 77 ";
    in.counter = " 2 ";
    // More than the 133800 the invoice comes to. Overpaying is accepted and leaves the supplier
    // owing the shop 200.
    in.paid = 134000;
    in.paid_mode = "cash";
    const std::int64_t id = must(save_purchase(shop, in));

    EXPECT_EQ(text_of(fmt::format("SELECT kind||'/'||outlet_id||'/'||supplier_id||'/'||supplier_invoice||'/'||date||"
                                  "'/'||paid||'/'||paid_mode||'/'||user FROM purchases WHERE id={}",
                                  id)),
              "purchase/1/1/INV 77/2024-03-10/134000/cash/Meena");
    // 708.00 and 630.00 come to 1338.00.
    EXPECT_EQ(header_of(id), "intra_state/120000/0/120000/6900/6900/0/0/0/133800");
    EXPECT_EQ(lines_of(id),
              "box/1000/12000/12000/60000/0/60000/1800/0/5400/5400/0/0/70800 | "
              "pcs/2000/1000/2000/30000/0/60000/500/0/1500/1500/0/0/63000");
    EXPECT_EQ(text_of("SELECT group_concat(variant_id||'/'||batch_id,' ') FROM purchase_lines"), "0/0 31/0");
    EXPECT_EQ(moves_of(id), fmt::format("1/4/0/0/12000/5000/purchase/{0}/2024-03-10/ | "
                                        "1/3/31/0/2000/30000/purchase/{0}/2024-03-10/",
                                        id));
    // The account gets two rows that refer to the same purchase: the invoice raises what is owed,
    // and the payment is entered below zero. Only the payment row names a mode and the counter's
    // session.
    EXPECT_EQ(text_of("SELECT group_concat(supplier_id||'/'||date||'/'||kind||'/'||amount||'/'||mode||'/'||ref_id||"
                      "'/'||session_id||'/'||note,' | ') FROM supplier_txns"),
              fmt::format("1/2024-03-10/purchase/133800//{0}/0/Invoice INV 77 | "
                          "1/2024-03-10/purchase_paid/-134000/cash/{0}/{1}/Paid with purchase",
                          id, session));
    EXPECT_EQ(must(supplier_by_id(shop, 1)).due, -200);
    EXPECT_EQ(text_of("SELECT user||'/'||action||'/'||entity||'/'||entity_id||'/'||detail FROM audit_log "
                      "ORDER BY id DESC LIMIT 1"),
              fmt::format("Meena/create/purchase/{}/Mill INV 77 total 133800", id));

    // An empty kind is a purchase; nothing paid leaves the mode as sent
    // and writes no payment row.
    PurchaseInput unpaid = purchase({line(1, 1000, 4000)});
    unpaid.supplier_invoice = "";
    // Not one of the four accepted modes, but the mode is only checked when something was paid.
    unpaid.paid_mode = "credit";
    const std::int64_t second = must(save_purchase(shop, unpaid));
    EXPECT_EQ(text_of(fmt::format("SELECT kind||'/'||paid||'/'||paid_mode FROM purchases WHERE id={}", second)),
              "purchase/0/credit");
    EXPECT_EQ(text_of(fmt::format("SELECT group_concat(kind||'/'||amount||'/'||note,' | ') FROM supplier_txns WHERE "
                                  "ref_id={}",
                                  second)),
              "purchase/4200/Invoice ");
    // The invoice of 40.00 with 5 % tax adds 4200 to the -200 left by the overpayment.
    EXPECT_EQ(must(supplier_by_id(shop, 1)).due, 4000);
}

TEST_F(Purchases, AReturnSendsStockBackFromAnExistingBatchAndChangesNoPrice) {
    PurchaseLineIn syrup = line(2, 10000, 5000);
    syrup.batch_no = "S-1";
    syrup.expiry = "2025-06-30";
    syrup.mrp = 9900;
    PurchaseLineIn rice = line(1, 5000, 4000);
    rice.sell_price = 4800;
    rice.mrp = 5000;
    must(save_purchase(shop, purchase({syrup, rice})));
    // Snapshots after the goods came in, since the return is judged by what it leaves unchanged.
    const std::string prices = prices_of(1) + " " + prices_of(2);
    const std::string batches_before = batch_rows();
    const std::int64_t due = must(supplier_by_id(shop, 1)).due;

    // Figures a return brings are not offers: cost, price, MRP and the
    // batch stay as they were.
    PurchaseLineIn back = line(2, 2000, 5000);
    back.batch_no = " S-1 ";
    // A return only looks its batch up by number and never calls upsert_batch, so this expiry and
    // the MRP below have no way into the batch.
    back.expiry = "2030-01";
    back.mrp = 12345;
    back.sell_price = 1;
    // Below the 4000 the rice was bought at. The stock move records 3000, yet the item's cost must
    // stay at 4000, because averaging is skipped for returns.
    PurchaseLineIn rice_back = line(1, 1000, 3000);
    rice_back.sell_price = 1;
    rice_back.mrp = 7777;
    PurchaseInput ret = purchase({back, rice_back});
    ret.kind = "return";
    ret.supplier_invoice = " RN-1 ";
    const std::int64_t id = must(save_purchase(shop, ret));

    // 100.00 + 12 % and 30.00 + 5 %: 112.00 + 31.50, rounded to 144.00.
    EXPECT_EQ(text_of(fmt::format("SELECT kind||'/'||supplier_invoice FROM purchases WHERE id={}", id)), "return/RN-1");
    // Taxable 10000 + 3000, tax 1200 + 150 halved to 675 each. The sum of 14350 is an exact half
    // of the 100 step and goes up to 14400. Amounts on the purchase stay positive for a return;
    // the sign appears only in the stock moves and the supplier's account.
    EXPECT_EQ(header_of(id), "intra_state/13000/0/13000/675/675/0/0/50/14400");
    EXPECT_EQ(moves_of(id), fmt::format("1/2/0/1/-2000/5000/purchase_return/{0}/2024-03-10/ | "
                                        "1/1/0/0/-1000/3000/purchase_return/{0}/2024-03-10/",
                                        id));
    EXPECT_EQ(text_of(fmt::format("SELECT kind||'/'||amount||'/'||note FROM supplier_txns WHERE ref_id={}", id)),
              "return/-14400/Return RN-1");
    EXPECT_EQ(must(supplier_by_id(shop, 1)).due, due - 14400);
    EXPECT_EQ(prices_of(1) + " " + prices_of(2), prices);
    EXPECT_EQ(batch_rows(), batches_before);
    EXPECT_EQ(must(stock_on_hand(shop, 2, std::nullopt, 1)), 8000);

    // Only a batch the item has can take goods back.
    const std::string before = written();
    PurchaseInput wrong = ret;
    // The good line comes first, so the refusal strikes after one line has already been priced.
    wrong.lines = {rice_back, back};
    wrong.lines[1].batch_no = "S-9";
    EXPECT_EQ(error_of(wrong), "Syrup: batch 'S-9' not found");
    // The number now exists, but on Rice. The lookup asks for item and number together, so Syrup
    // still has no such batch.
    exec("INSERT INTO batches(id,item_id,batch_no) VALUES(50,1,'S-2')");
    wrong.lines[1].batch_no = "S-2";
    EXPECT_EQ(error_of(wrong), "Syrup: batch 'S-2' not found");
    // Removed before the comparison, because written() spells out every batch and this one came
    // from the test itself.
    exec("DELETE FROM batches WHERE id=50");
    EXPECT_EQ(written(), before);
}

// Each check in its turn: every step mends the fault the one before was
// refused for, while the faults of later checks are still there, so each
// refusal is also the first. Nothing is written until the last step.
TEST_F(Purchases, RefusalsComeInOrderAndWriteNothingNotEvenABatch) {
    add_user("Ravi", Role::Cashier);
    PurchaseLineIn batch_line = line(2, 1000, 5000);
    batch_line.batch_no = "S-9";
    batch_line.expiry = "2025-06";
    // Starts with a fault for each of the header checks at once. If two checks changed places, the
    // wrong message would come out first and the step would fail.
    PurchaseInput in = purchase({});
    in.date = "2024-3-1";
    in.kind = "Purchase";
    in.supplier_id = 99;
    in.outlet_id = 9;
    in.paid = -1;
    in.paid_mode = "credit";
    logout();

    const struct {
        // The message expected before this step's mend is applied. The mends capture by reference
        // and change the one shared purchase, so they only make sense in this order.
        const char* error;
        std::function<void()> mend;
    } steps[] = {
        {"please log in first", [&] { login("Ravi"); }},
        {"Ravi cannot do this; ask the owner or a manager", [&] { login(test::kOwnerName); }},
        {"'2024-3-1' is not a date (use YYYY-MM-DD)", [&] { in.date = "2024-03-10"; }},
        {"kind must be purchase or return", [&] { in.kind = "return"; }},
        {"add at least one item",
         [&] {
             in.lines = {line(99, 1000, 5000), line(3, 1000, 3000)};
         }},
        {"not found: supplier 99", [&] { in.supplier_id = 2; }},
        {"not found: outlet 9", [&] { in.outlet_id = 1; }},
        {"paid amount cannot be negative", [&] { in.paid = 50000; }},
        {"choose how the supplier was paid", [&] { in.paid_mode = "cash"; }},
        {"record the supplier's refund as a separate payment", [&] { in.kind = ""; }},
        {"not found: item 99",
         [&] {
             // Mends one fault and brings in the next check's. A quantity of 0 cannot be shown
             // earlier, because the item is looked up before the quantity is read.
             in.lines[0] = batch_line;
             in.lines[0].qty = 0;
         }},
        {"line 1: quantity must be more than zero and rate cannot be negative",
         [&] {
             in.lines[0].qty = 1000;
             in.lines[0].rate = -1;
         }},
        {"line 1: quantity must be more than zero and rate cannot be negative",
         [&] {
             in.lines[0].rate = 5000;
             in.lines[0].sell_price = -1;
         }},
        {"line 1: prices cannot be negative",
         [&] {
             in.lines[0].sell_price.reset();
             in.lines[0].mrp = -1;
         }},
        {"line 1: prices cannot be negative",
         [&] {
             in.lines[0].mrp = 0;
             in.lines[0].batch_no = " ";
         }},
        {"batch number is required for this item",
         [&] {
             in.lines[0].batch_no = "S-9";
             in.lines[0].expiry = "2024-13";
         }},
        {"'2024-13' is not an expiry (YYYY-MM)", [&] { in.lines[0].expiry = "2025-06"; }},
        // Line 1's batch is made by now, and must go again.
        {"Shirt: choose a size/colour", [&] { in.lines[1].variant_id = 0; }},
        {"Shirt: choose a size/colour", [&] { in.lines[1].variant_id = 99; }},
        {"not found: variant 99",
         [&] {
             in.lines[1].variant_id = 31;
             in.lines[1].unit = "box";
         }},
        {"Shirt has no unit 'box'",
         [&] {
             in.lines[1].unit = "";
             in.lines[1].tax_bp = 15000;
         }},
        {"line 2: tax rate is out of range", [&] { in.lines[1].tax_bp.reset(); }},
        // The last check before the first write is the counter's day.
        {"open the day at this counter first (Day → Open)", [&] { must(open_day(shop, 1, "", "2024-03-10", 0)); }},
    };
    const std::string nothing = written();
    for (const auto& step : steps) {
        EXPECT_EQ(error_of(in), step.error);
        // Compared before the mend runs. The step that opens the day comes last, so whatever
        // open_day writes falls after the final comparison.
        EXPECT_EQ(written(), nothing) << step.error;
        step.mend();
    }
    // The id is 1: the refused attempts left no purchase row to count on from. The batch checked
    // next also has id 1, although several attempts had inserted it before being undone.
    EXPECT_EQ(error_of(in), "saved 1");
    EXPECT_EQ(batch_rows(), "1/2/S-9/2025-06-30/0/5000/null");
}

// The rates a line is taxed at, its own or its item's, are those the
// catalogue allows; a negative or 150 % rate would write a wrong tax and a
// wrong supplier balance.
TEST_F(Purchases, ARateBeyondWhatTheCatalogueAllowsIsRefused) {
    // Written straight into the table, so the item itself carries a rate that a purchase must
    // refuse. This shows that the check looks at the rate finally used, wherever it came from.
    exec("UPDATE items SET tax_bp=-500 WHERE id=5");
    exec("UPDATE items SET cess_bp=60000 WHERE id=6");
    const struct {
        const char* what;
        PurchaseLineIn line;
        const char* result;  // the line's tax_bp/cess_bp/total, or the refusal
    } cases[] = {
        {"a negative tax", Line(1, 1000, 10000).tax(-1), "line 2: tax rate is out of range"},
        {"a tax above 100 %", Line(1, 1000, 10000).tax(15000), "line 2: tax rate is out of range"},
        {"a negative cess", Line(1, 1000, 10000).cess(-1), "line 2: tax rate is out of range"},
        {"a cess above 500 %", Line(1, 1000, 10000).cess(50001), "line 2: tax rate is out of range"},
        {"the item's negative tax", Line(5, 1000, 10000), "line 2: tax rate is out of range"},
        {"the item's cess above 500 %", Line(6, 1000, 10000), "line 2: tax rate is out of range"},
        {"the line's own rates in place of the item's", Line(6, 1000, 10000).cess(0), "2800/0/12800"},
        {"100 % and 500 %", Line(1, 1000, 10000).tax(10000).cess(50000), "10000/50000/70000"},
        {"no tax at all", Line(5, 1000, 10000).tax(0), "0/0/10000"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const std::string before = written();
        auto saved = save_purchase(shop, purchase({line(1, 1000, 100), c.line}));
        if (!saved) {
            EXPECT_EQ(saved.error().text(), c.result);
            EXPECT_EQ(written(), before);
            continue;
        }
        // The newest line is the case's own. At the upper limits, 100.00 carries 100.00 of tax and
        // 500.00 of cess and comes to 70000. Item 5 passes with tax(0), because the line's rate
        // replaces the item's -500 before the range is checked.
        EXPECT_EQ(text_of(fmt::format("SELECT tax_bp||'/'||cess_bp||'/'||total FROM purchase_lines WHERE "
                                      "purchase_id={} ORDER BY id DESC LIMIT 1",
                                      *saved)),
                  c.result);
    }
}

// A negative price would get round the catalogue's own check: as the
// item's price, or as a new batch's MRP.
TEST_F(Purchases, ANegativeSellingPriceOrMrpIsRefused) {
    const struct {
        const char* what;
        const char* kind;
        PurchaseLineIn line;
    } cases[] = {
        {"a selling price", "purchase", Line(1, 1000, 4000).sell(-1)},
        {"an MRP", "purchase", Line(1, 1000, 4000).mrp(-9900)},
        {"a new batch's MRP", "purchase", Line(2, 1000, 4000).batch("S-1").mrp(-1)},
        {"on a return too", "return", Line(1, 1000, 4000).sell(-1)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const std::string before = written();
        PurchaseInput in = purchase({line(1, 1000, 4000), c.line});
        // The price check comes before anything that depends on the direction, so a return is
        // refused too, although it would never use the price.
        in.kind = c.kind;
        EXPECT_EQ(error_of(in), "line 2: prices cannot be negative");
        EXPECT_EQ(written(), before);
    }
    // Nothing below zero is refused.
    must(save_purchase(shop, purchase({Line(1, 1000, 4000).sell(0).mrp(0)})));
    // The accepted 0 replaces the fixture's price of 4500, whereas an MRP of 0 counts as not
    // given. The cost is exactly 4000, as the refused purchases added no stock to average with.
    EXPECT_EQ(prices_of(1), "4000/0/0");
}

// Stock on another item's variant would be stock no report shows.
TEST_F(Purchases, AVariantIsNoneAtZeroAndOtherwiseOneOfTheItemsOwn) {
    // An item whose only variant is inactive accepts lines with and without it. Shirt cannot show
    // this, since its active variant makes a choice compulsory.
    exec("INSERT INTO items(id,code,name,unit,active) VALUES(8,'TW','Towel','pcs',1)");
    exec("INSERT INTO variants(id,item_id,size,active) VALUES(81,8,'Bath',0)");
    const struct {
        const char* what;
        PurchaseLineIn line;
        const char* result;  // the stock move's item/variant, or the refusal
    } cases[] = {
        {"0 on an item without variants", Line(1, 1000, 4000).variant(0), "1/0"},
        {"0 on an item with an active variant", Line(3, 1000, 4000).variant(0), "Shirt: choose a size/colour"},
        {"another item's variant", Line(1, 1000, 4000).variant(31), "not found: variant 31"},
        {"another item's variant on an item with variants", Line(3, 1000, 4000).variant(81), "not found: variant 81"},
        {"a variant nobody has", Line(8, 1000, 4000).variant(99), "not found: variant 99"},
        {"the item's inactive variant", Line(3, 1000, 4000).variant(32), "3/32"},
        {"an item with only inactive variants, none sent", Line(8, 1000, 4000), "8/0"},
        {"an item with only inactive variants, one sent", Line(8, 1000, 4000).variant(81), "8/81"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const std::string before = written();
        auto saved = save_purchase(shop, purchase({c.line}));
        // Refused cases must leave the snapshot unchanged, and accepted ones are judged by where
        // their stock move landed. The order of checks shows in the messages: a missing choice is
        // reported before an unknown variant is looked for.
        if (!saved) {
            EXPECT_EQ(saved.error().text(), c.result);
            EXPECT_EQ(written(), before);
            continue;
        }
        EXPECT_EQ(text_of(fmt::format("SELECT item_id||'/'||variant_id FROM stock_moves WHERE ref_id={}", *saved)),
                  c.result);
    }
    // A variant of 0 is no variant, so its MRP is the item's.
    must(save_purchase(shop, purchase({Line(1, 1000, 4000).variant(0).mrp(9900)})));
    EXPECT_EQ(prices_of(1), "4000/4500/9900");
}

TEST_F(Purchases, TotalsPast64BitsAreRefused) {
    const std::int64_t max = std::numeric_limits<std::int64_t>::max();
    const std::string nothing = written();
    const struct {
        const char* what;
        std::vector<PurchaseLineIn> lines;
    } cases[] = {
        {"a base quantity", {[] {
             // Half the largest number of boxes is six times the largest number in base units. The
             // rate of 0 keeps the line's value at 0, so the base quantity alone can cause the
             // refusal.
             PurchaseLineIn l = line(4, max / 2, 0);
             l.unit = "box";
             return l;
         }()}},
        {"a line value", {line(1, max, 2000)}},
        {"a line's tax", {[] {
             // The line's value still fits, ten short of the largest number, and 1 % tax on top
             // does not.
             PurchaseLineIn l = line(1, 1000, max - 10);
             l.tax_bp = 100;
             return l;
         }()}},
        {"a unit cost", {[] {
             // One gram is a base quantity of 1, so the value of max / 100 is multiplied by 1000
             // to get the cost per kg. That is ten times too large, although the line's total
             // fits.
             PurchaseLineIn l = line(7, 1000, max / 100);
             l.unit = "g";
             return l;
         }()}},
        {"the sum of the lines", {line(7, 1000, max / 2 + 1), line(7, 1000, max / 2 + 1)}},
    };
    for (const auto& c : cases) {
        // max / 2 + 1 taken twice is exactly one more than the largest number, so the last case
        // proves the check on the running sums to the single paisa.
        EXPECT_EQ(error_of(purchase(c.lines)), "database error: integer overflow") << c.what;
        EXPECT_EQ(written(), nothing) << c.what;
    }
    // Rounded to whole tens, ...5800 would be ...6000, past the largest
    // count.
    change_settings([](Settings& s) { s.round_to = 1000; });
    EXPECT_EQ(error_of(purchase({line(7, 1000, max - 7)})), "database error: integer overflow");
    // Back to rounding by 100 before the final save. max - 7 ends in 5800, already a whole
    // multiple of 100, so it is kept with a round-off of 0.
    ASSERT_TRUE(save_settings_json(shop, defaults));
    EXPECT_EQ(written(), nothing);
    // The largest total that rounds within 64 bits is saved.
    const std::int64_t id = must(save_purchase(shop, purchase({line(7, 1000, max - 7)})));
    EXPECT_EQ(int_of(fmt::format("SELECT total FROM purchases WHERE id={}", id)), max - 7);
    EXPECT_EQ(int_of(fmt::format("SELECT round_off FROM purchases WHERE id={}", id)), 0);
}

// Needs no fixture: the function reads only the quantity and rate of the lines it is given and
// touches no database.
TEST(PurchaseLineValues, TheGrossIsTheSumOfLinesRoundedEachOnItsOwn) {
    const std::int64_t max = std::numeric_limits<std::int64_t>::max();
    auto lines = [](std::initializer_list<std::pair<std::int64_t, std::int64_t>> qty_rate) {
        std::vector<PurchaseLineIn> out;
        for (auto [qty, rate] : qty_rate) {
            PurchaseLineIn l;
            l.qty = qty;
            l.rate = rate;
            out.push_back(l);
        }
        return out;
    };
    // No lines give 0, not a refusal. Turning away an empty purchase is left to save_purchase.
    EXPECT_EQ(must(sum_purchase_line_values({})), 0);
    // 1.5 at 3.33 is 4.995, so 5.00 each: a paisa more than rounding their
    // sum of 9.99 would give.
    EXPECT_EQ(must(sum_purchase_line_values(lines({{1500, 333}, {1500, 333}}))), 1000);
    // A quantity of 1000 is one whole unit, so the value equals the rate and the largest number
    // passes unchanged.
    EXPECT_EQ(must(sum_purchase_line_values(lines({{1000, max}}))), max);
    // Two ways past the limit: a sum that goes over by one paisa although both values fit, and a
    // single value of twice the largest number, which has no 64-bit form before any adding starts.
    for (const auto& past : {lines({{1000, max}, {1000, 1}}), lines({{2000, max}})}) {
        auto sum = sum_purchase_line_values(past);
        ASSERT_FALSE(sum);
        EXPECT_EQ(sum.error().text(), "database error: integer overflow");
    }
}

}  // namespace
}  // namespace zpos
