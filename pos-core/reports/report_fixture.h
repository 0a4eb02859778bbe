// A shop with a month of trade, for the tests of the reports and the GST
// documents. Header only: the library's sources are every .cpp file beside
// it that is not a test.
//
// The shop is registered in Karnataka (state 29) with two outlets, both in
// that state, and sells the items below in May 2025 (the period kFrom to
// kTo), with one bill on each side of the period. Sales go through the real
// finalise_bill; returns and cancellations are written as rows here, as a
// return or a cancellation leaves them.
//
//   outlet 1 "Main shop"  prefixes S1/ R1/  no address of its own
//   outlet 2 "Branch" (B) prefixes S2/ R2/  4 Station Road, Mysuru 570001
//
//   item                  HSN/SAC unit  rate      price (paise)      cost  category
//   1 Soap                3401    pcs   18 %      11800 incl.        7000  Toiletries
//   2 Hand Wash           3401    nos   18 %      5000 excl.         3000  Toiletries
//   3 Rice 5kg            1006    bag   5 %       40000 excl.       32000  Grocery
//   4 Repair (service)    9987    job   18 %      50000 excl.           0  (none)
//   5 Laptop              8471    pcs   18 %      12000000 excl.  9000000  Electronics
//   6 Cola                2202    btl   28 % + 12 % cess, 14000 incl. 6000  Drinks
//   7 Loose Sugar         (none)  kg    5 %       4500 excl.         4000  Grocery
//   8 Shirt               6105    pcs   5 %       105000 incl.      60000  Clothing
//     variants 1 (size M, the item's price) and 2 (size L, 115500)
//
// Customers: Metro Traders (GSTIN of state 29: an intra-state buyer),
// Deccan Supplies (GSTIN of state 27: an inter-state buyer), Ravi (no
// GSTIN). Suppliers: Kaveri Wholesale (state 29), Chennai Traders (33).
//
// Bills, as finalise_bill prices them (round_to 100). Each line's amounts
// are taxable + CGST + SGST, or taxable + IGST (+ cess); all in paise.
//   bill            date        at     outlet user    buyer
//     lines                                                          total, payments
//   before          2025-04-30  10:00  1  Asha    walk-in
//     Soap 1 (10000 + 900 + 900)                                     11800 cash
//   walk_in         2025-05-02  09:15  1  Asha    walk-in
//     Soap 2 (20000 + 1800 + 1800), Rice 1 (40000 + 1000 + 1000),
//     Shirt M 1 (100000 + 2500 + 2500), Shirt L 1 (110000 + 2750
//     + 2750); cost 166000                                           286100 cash
//   b2b_intra       2025-05-02  09:50  1  Asha    Metro Traders
//     Hand Wash 10 (50000 + 4500 + 4500), Repair 1 (50000 + 4500 +
//     4500), Soap 1 typed at 118000 less 11800 (90000 + 8100 + 8100)  224200 upi 200000,
//                                                                           credit 24200
//   b2b_inter       2025-05-03  14:05  2  Vikram  Deccan Supplies
//     Soap 5 (50000 + 9000)                                          59000 card
//   large_inter     2025-05-10  16:30  2  Vikram  "Walk-in buyer", place of supply 27
//     Laptop 1 (12000000 + 2160000)                                  14160000 card
//   small_inter     2025-05-12  11:20  1  Asha    walk-in, place of supply 33
//     Cola 3 (30000 + 8400 + cess 3600), Sugar 1.5 kg (6750 + 338);
//     round-off 12                                                   49100 cash
//   cancelled       2025-05-15  12:00  1  Asha    Ravi
//     Rice 2 (80000 + 2000 + 2000), then cancelled                   84000 cash
//   return_walk_in  2025-05-20  18:00  1  Asha    R1/2526/00001 against walk_in
//     Soap 1 (10000 + 900 + 900)                                     11800 cash
//   return_b2b      2025-05-21  10:30  1  Asha    R1/2526/00002 against b2b_intra
//     Hand Wash 2 (10000 + 900 + 900)                                11800 credit
//   after           2025-06-01  10:00  2  Asha    walk-in
//     Rice 1 (40000 + 1000 + 1000)                                   42000 cash
// The sales are numbered S1/2526/00001 … 00005 at the main shop and
// S2/2526/00001 … 00003 at the branch, in the order above.
//
// Purchases (all outlets count; purchase returns subtract):
//   before         2025-04-28  1 Kaveri   Rice 5 at 30000 (150000 + 3750 + 3750)
//   kaveri         2025-05-05  1 Kaveri   Soap 20 at 6000 (120000 + 10800 + 10800),
//                                         Rice 10 at 30000 (300000 + 7500 + 7500)
//   chennai        2025-05-06  2 Chennai  Hand Wash 50 at 2500 (125000 + igst 22500)
//   kaveri_return  2025-05-25  1 Kaveri   Soap 5 at 6000 (30000 + 2700 + 2700)
#pragma once

#include <cstdint>
#include <initializer_list>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include <fmt/format.h>

#include "base/tax.h"
#include "billing/bill.h"
#include "billing/draft.h"
#include "billing/finalise.h"
#include "items/stock.h"
#include "parties/parties.h"
#include "purchase/purchases.h"
#include "shop/outlets.h"
#include "shop/settings.h"
#include "shop/test_fixture.h"

namespace zpos::test {

inline constexpr const char* kFrom = "2025-05-01";
inline constexpr const char* kTo = "2025-05-31";

// Valid GSTINs: the shop's (Karnataka), an intra-state buyer's, an
// inter-state buyer's (Maharashtra) and an inter-state supplier's (Tamil
// Nadu).
inline constexpr const char* kKarnatakaShopGstin = "29AAGCK4321Q1Z1";
inline constexpr const char* kMetroGstin = "29AABCM1234A1Z3";
inline constexpr const char* kDeccanGstin = "27AACCD5678B1ZP";
inline constexpr const char* kChennaiGstin = "33AAACT1111C1ZC";

inline NewShop karnataka_shop() {
    return NewShop{.shop_name = "Kaveri Mart",
                   .country = "IN",
                   .state_code = "29",
                   .tax_id = kKarnatakaShopGstin,
                   .address = "12 MG Road, Bengaluru 560001",
                   .phone = "80 2222 3333",
                   .owner_name = kOwnerName,
                   .owner_pin = kOwnerPin,
                   .outlet_name = "Main shop"};
}

// The catalogue, parties and outlets above, with no bills and no
// purchases: a base for a test that wants a trade of its own.
class ReportShop : public ShopTest {
protected:
    ReportShop() : ShopTest(karnataka_shop()) {
        auto s = must(load_settings(shop));
        s.legal_name = "Kaveri Mart Private Limited";
        s.require_day_open = false;
        must_do(save_settings(shop, s));
        branch = must(save_outlet(shop, Outlet{.id = 0,
                                               .code = "B",
                                               .name = "Branch",
                                               .address = "4 Station Road, Mysuru 570001",
                                               .phone = "",
                                               .gstin = "",
                                               .state_code = "29",
                                               .bill_prefix = "S2/",
                                               .return_prefix = "R2/",
                                               .active = true}));
        add_user("Vikram", Role::Manager);
        exec(
            "INSERT INTO items(id,code,name,category,hsn,unit,loose,tax_bp,cess_bp,price_includes_tax,price,cost,"
            "is_service) VALUES"
            "(1,'SOAP','Soap','Toiletries','3401','pcs',0,1800,0,1,11800,7000,0),"
            "(2,'HW','Hand Wash','Toiletries','3401','nos',0,1800,0,0,5000,3000,0),"
            "(3,'RICE','Rice 5kg','Grocery','1006','bag',0,500,0,0,40000,32000,0),"
            "(4,'FIX','Repair','','9987','job',0,1800,0,0,50000,0,1),"
            "(5,'LAP','Laptop','Electronics','8471','pcs',0,1800,0,0,12000000,9000000,0),"
            "(6,'COLA','Cola','Drinks','2202','btl',0,2800,1200,1,14000,6000,0),"
            "(7,'SUGAR','Loose Sugar','Grocery','','kg',1,500,0,0,4500,4000,0),"
            "(8,'SHIRT','Shirt','Clothing','6105','pcs',0,500,0,1,105000,60000,0)");
        exec("INSERT INTO variants(id,item_id,size,price) VALUES(1,8,'M',NULL),(2,8,'L',115500)");
        metro = add_customer("Metro Traders", kMetroGstin, "29", "45 Industrial Area, Peenya, Bengaluru 560058");
        deccan = add_customer("Deccan Supplies", kDeccanGstin, "27", "Plot 7, MIDC Bhosari, Pune 411026");
        ravi = add_customer("Ravi", "", "29", "");
        kaveri = add_supplier("Kaveri Wholesale", "29");
        chennai = add_supplier("Chennai Traders", "33", kChennaiGstin);
    }

    void exec(std::string_view sql) {
        Result<void> done = shop.db.exec(sql);
        if (!done) throw std::runtime_error(done.error().text() + " in " + std::string(sql));
    }
    static void must_do(Result<void> done) {
        if (!done) throw std::runtime_error(done.error().text());
    }

    // A sale through finalise_bill from the draft's JSON text (object form),
    // dated `date` at the outlet, its row then stamped `at` (local time) so
    // that the hour of a sale is the test's to choose. Sold by whoever is
    // logged in.
    Bill sell(std::string_view date, std::string_view at, std::int64_t outlet_id, std::string_view draft_json) {
        auto d = parse_draft_json(draft_json);
        if (!d) throw std::runtime_error(d.error().text() + " in " + std::string(draft_json));
        d->date = date;
        d->outlet_id = outlet_id;
        auto bill = must(finalise_bill(shop, *d));
        exec(fmt::format("UPDATE bills SET at='{} {}' WHERE id={}", date, at, bill.id));
        return must(load_bill(shop, bill.id));
    }

    // One returned line: the sale line's id and the quantity in its unit.
    struct ReturnedLine {
        std::int64_t line_id = 0;
        std::int64_t qty = 0;
    };

    // A return against a final sale written as create_return writes it: each
    // line's share of the sale line pro rata by quantity (the exact rest of
    // every column when the rest of the line comes back), the total rounded
    // as the shop rounds, the goods back in stock, one refund payment and,
    // by its mode, the store credit or the customer's account row. Numbered
    // in the outlet's return series; answers the return's id.
    std::int64_t write_return(std::int64_t sale_id, std::string_view date, std::string_view at,
                              std::initializer_list<ReturnedLine> returned, std::string_view refund_mode) {
        const Bill sale = must(load_bill(shop, sale_id));
        const Settings settings = must(load_settings(shop));
        std::vector<BillLine> lines;
        for (const auto& r : returned) {
            const BillLine* original = nullptr;
            for (const auto& l : sale.lines)
                if (l.id == r.line_id) original = &l;
            if (!original) throw std::runtime_error(fmt::format("no line {} on bill {}", r.line_id, sale_id));
            const bool whole_rest = r.qty == original->qty - original->returned_qty;
            BillLine line = *original;
            line.qty = r.qty;
            line.original_line_id = original->id;
            line.returned_qty = 0;
            const struct {
                const char* column;
                std::int64_t BillLine::*field;
            } amounts[] = {{"base_qty", &BillLine::base_qty}, {"gross", &BillLine::gross},
                           {"discount", &BillLine::discount}, {"taxable", &BillLine::taxable},
                           {"cgst", &BillLine::cgst},         {"sgst", &BillLine::sgst},
                           {"igst", &BillLine::igst},         {"cess", &BillLine::cess}};
            for (const auto& a : amounts) {
                const std::int64_t v = original->*(a.field);
                if (whole_rest) {
                    line.*(a.field) =
                        v - int_of(fmt::format("SELECT COALESCE(SUM(r.{}),0) FROM bill_lines r JOIN bills rb ON "
                                               "rb.id=r.bill_id WHERE r.original_line_id={} AND rb.status='final'",
                                               a.column, original->id));
                } else {
                    line.*(a.field) = original->qty == 0 ? 0 : round_div(static_cast<Int128>(v) * r.qty, original->qty);
                }
            }
            line.total = line.taxable + line.cgst + line.sgst + line.igst + line.cess;
            lines.push_back(line);
        }
        std::int64_t gross = 0, discount = 0, taxable = 0, cgst = 0, sgst = 0, igst = 0, cess = 0, cost = 0;
        for (const auto& l : lines) {
            gross += l.gross;
            discount += l.discount;
            taxable += l.taxable;
            cgst += l.cgst;
            sgst += l.sgst;
            igst += l.igst;
            cess += l.cess;
            cost += line_value(l.base_qty, l.cost);
        }
        const std::int64_t raw = taxable + cgst + sgst + igst + cess;
        const std::int64_t total = settings.round_to > 1 ? round_div(raw, settings.round_to) * settings.round_to : raw;
        const auto number = must(next_bill_number(shop, sale.outlet_id, "return", date));
        auto st = must(shop.db.prepare(
            "INSERT INTO bills(kind,outlet_id,counter,session_id,number,fy,seq,date,at,user,customer_id,"
            "customer_name,customer_phone,customer_gstin,place_of_supply,tax_mode,original_bill_id,gross,discount,"
            "taxable,cgst,sgst,igst,cess,round_off,total,cost,note) VALUES('return',?1,'1',0,?2,?3,?4,?5,?6,?7,?8,?9,"
            "?10,?11,?12,?13,?14,?15,?16,?17,?18,?19,?20,?21,?22,?23,?24,'returned')"));
        st.bind(1, sale.outlet_id)
            .bind(2, number.number)
            .bind(3, number.fy)
            .bind(4, number.seq)
            .bind(5, date)
            .bind(6, fmt::format("{} {}", date, at))
            .bind(7, current_user_name(shop))
            .bind(8, sale.customer_id)
            .bind(9, sale.customer_name)
            .bind(10, sale.customer_phone)
            .bind(11, sale.customer_gstin)
            .bind(12, sale.place_of_supply)
            .bind(13, sale.tax_mode)
            .bind(14, sale.id)
            .bind(15, gross)
            .bind(16, discount)
            .bind(17, taxable)
            .bind(18, cgst)
            .bind(19, sgst)
            .bind(20, igst)
            .bind(21, cess)
            .bind(22, total - raw)
            .bind(23, total)
            .bind(24, cost);
        must_do(st.run());
        const std::int64_t id = shop.db.last_insert_rowid();
        std::int64_t line_no = 0;
        for (const auto& l : lines) {
            auto ins = must(shop.db.prepare(
                "INSERT INTO bill_lines(bill_id,line_no,item_id,variant_id,batch_id,name,hsn,unit,qty,factor,"
                "base_qty,price,mrp,gross,discount,taxable,tax_bp,cess_bp,cgst,sgst,igst,cess,total,cost,serial,"
                "original_line_id) VALUES(?1,?2,?3,?4,?5,?6,?7,?8,?9,?10,?11,?12,?13,?14,?15,?16,?17,?18,?19,?20,"
                "?21,?22,?23,?24,?25,?26)"));
            ins.bind(1, id)
                .bind(2, ++line_no)
                .bind(3, l.item_id)
                .bind(4, l.variant_id)
                .bind(5, l.batch_id)
                .bind(6, l.name)
                .bind(7, l.hsn)
                .bind(8, l.unit)
                .bind(9, l.qty)
                .bind(10, l.factor)
                .bind(11, l.base_qty)
                .bind(12, l.price)
                .bind(13, l.mrp)
                .bind(14, l.gross)
                .bind(15, l.discount)
                .bind(16, l.taxable)
                .bind(17, l.tax_bp)
                .bind(18, l.cess_bp)
                .bind(19, l.cgst)
                .bind(20, l.sgst)
                .bind(21, l.igst)
                .bind(22, l.cess)
                .bind(23, l.total)
                .bind(24, l.cost)
                .bind(25, l.serial)
                .bind(26, l.original_line_id);
            must_do(ins.run());
            if (int_of(fmt::format("SELECT is_service FROM items WHERE id={}", l.item_id)) != 1)
                must_do(write_stock_move(shop, sale.outlet_id, l.item_id, l.variant_id, l.batch_id, l.base_qty, l.cost,
                                         "return", id, date, ""));
        }
        exec(fmt::format("INSERT INTO payments(bill_id,mode,amount) VALUES({},'{}',{})", id, refund_mode, total));
        if (refund_mode == "voucher")
            exec(fmt::format("INSERT INTO store_credits(code,bill_id,amount) VALUES('{}',{},{})", number.number, id,
                             total));
        if (refund_mode == "credit" && sale.customer_id)
            exec(fmt::format(
                "INSERT INTO customer_txns(customer_id,date,kind,amount,mode,ref_id,note) VALUES({},'{}','return',{},"
                "'credit',{},'Return {} against {}')",
                *sale.customer_id, date, -total, id, number.number, sale.number));
        return id;
    }

    // Cancels a final bill as cancel_bill does: its stock moves and account
    // rows undone, the store credit it spent given back or the one it issued
    // deleted, the status set with the reason.
    void cancel(std::int64_t bill_id, std::string_view reason = "keyed twice") {
        const Bill b = must(load_bill(shop, bill_id));
        const std::int64_t s = b.kind == "sale" ? 1 : -1;
        for (const auto& l : b.lines)
            if (int_of(fmt::format("SELECT is_service FROM items WHERE id={}", l.item_id)) != 1)
                must_do(write_stock_move(shop, b.outlet_id, l.item_id, l.variant_id, l.batch_id, s * l.base_qty, l.cost,
                                         "cancel", b.id, b.date, ""));
        for (const auto& p : b.payments) {
            if (p.mode == "voucher" && b.kind == "sale")
                exec(fmt::format("UPDATE store_credits SET used=used-{} WHERE code='{}'", p.amount, p.reference));
            if (p.mode == "credit" && b.customer_id)
                exec(fmt::format(
                    "INSERT INTO customer_txns(customer_id,date,kind,amount,mode,ref_id,note) VALUES({},'{}',"
                    "'cancel',{},'credit',{},'Cancelled {}')",
                    *b.customer_id, b.date, -s * p.amount, b.id, b.number));
        }
        if (b.store_credit_code) exec(fmt::format("DELETE FROM store_credits WHERE bill_id={}", b.id));
        exec(fmt::format("UPDATE bills SET status='cancelled',cancel_reason='{}' WHERE id={}", reason, b.id));
    }

    // One purchase line: item, quantity in thousandths of its base unit and
    // the rate without tax per unit.
    std::int64_t buy(std::string_view kind, std::string_view date, std::int64_t outlet_id, std::int64_t supplier_id,
                     std::initializer_list<PurchaseLineIn> lines) {
        PurchaseInput in;
        in.kind = kind;
        in.outlet_id = outlet_id;
        in.supplier_id = supplier_id;
        in.supplier_invoice = fmt::format("INV-{}", date);
        in.date = date;
        in.lines = lines;
        return must(save_purchase(shop, in));
    }
    static PurchaseLineIn bought(std::int64_t item_id, std::int64_t qty, std::int64_t rate) {
        PurchaseLineIn l;
        l.item_id = item_id;
        l.qty = qty;
        l.rate = rate;
        return l;
    }

    // Turns the shop into a composition dealer at that rate: its later bills
    // carry no tax ("no_tax").
    void make_composition(std::int64_t rate_bp = 100) {
        auto s = must(load_settings(shop));
        s.composition = true;
        s.composition_rate_bp = rate_bp;
        must_do(save_settings(shop, s));
    }

    std::int64_t add_customer(std::string_view name, std::string_view gstin, std::string_view state,
                              std::string_view address) {
        Customer c;
        c.name = name;
        c.gstin = gstin;
        c.state_code = state;
        c.address = address;
        c.active = true;
        return must(save_customer(shop, c));
    }
    std::int64_t add_supplier(std::string_view name, std::string_view state, std::string_view gstin = "") {
        Supplier s;
        s.name = name;
        s.gstin = gstin;
        s.state_code = state;
        s.active = true;
        return must(save_supplier(shop, s));
    }

    // The id of line `line_no` of a bill.
    std::int64_t line_id(const Bill& bill, std::int64_t line_no) {
        for (const auto& l : bill.lines)
            if (l.line_no == line_no) return l.id;
        throw std::runtime_error(fmt::format("bill {} has no line {}", bill.number, line_no));
    }

    std::int64_t branch = 0;
    std::int64_t metro = 0;
    std::int64_t deccan = 0;
    std::int64_t ravi = 0;
    std::int64_t kaveri = 0;
    std::int64_t chennai = 0;
};

// The shop above with the month of trade in the table at the top.
class ReportTest : public ReportShop {
protected:
    ReportTest() {
        before = sell("2025-04-30", "10:00:00", 1, R"({"lines":[[1,null,null,"",1000]]})");
        walk_in = sell("2025-05-02", "09:15:00", 1,
                       R"({"lines":[[1,null,null,"",2000],[3,null,null,"",1000],[8,1,null,"",1000],)"
                       R"([8,2,null,"",1000]]})");
        b2b_intra = sell("2025-05-02", "09:50:00", 1,
                         fmt::format(R"({{"customer_id":{},"lines":[[2,null,null,"",10000],[4,null,null,"",1000],)"
                                     R"([1,null,null,"",1000,118000,0,11800]],)"
                                     R"("payments":[["upi",200000,""],["credit",24200,""]]}})",
                                     metro));
        login("Vikram");
        b2b_inter = sell("2025-05-03", "14:05:00", branch,
                         fmt::format(R"({{"customer_id":{},"lines":[[1,null,null,"",5000]],)"
                                     R"("payments":[["card",59000,""]]}})",
                                     deccan));
        large_inter = sell("2025-05-10", "16:30:00", branch,
                           R"({"customer_name":"Walk-in buyer","place_of_supply":"27",)"
                           R"("lines":[[5,null,null,"",1000]],"payments":[["card",14160000,""]]})");
        login(kOwnerName);
        small_inter = sell("2025-05-12", "11:20:00", 1,
                           R"({"place_of_supply":"33","lines":[[6,null,null,"",3000],[7,null,null,"",1500]]})");
        cancelled = sell("2025-05-15", "12:00:00", 1,
                         fmt::format(R"({{"customer_id":{},"lines":[[3,null,null,"",2000]]}})", ravi));
        cancel(cancelled.id);
        return_walk_in = write_return(walk_in.id, "2025-05-20", "18:00:00", {{line_id(walk_in, 1), 1000}}, "cash");
        return_b2b = write_return(b2b_intra.id, "2025-05-21", "10:30:00", {{line_id(b2b_intra, 1), 2000}}, "credit");
        after = sell("2025-06-01", "10:00:00", branch, R"({"lines":[[3,null,null,"",1000]]})");

        buy("purchase", "2025-04-28", 1, kaveri, {bought(3, 5000, 30000)});
        purchase_kaveri = buy("purchase", "2025-05-05", 1, kaveri, {bought(1, 20000, 6000), bought(3, 10000, 30000)});
        purchase_chennai = buy("purchase", "2025-05-06", branch, chennai, {bought(2, 50000, 2500)});
        purchase_return = buy("return", "2025-05-25", 1, kaveri, {bought(1, 5000, 6000)});
    }

    Bill before, walk_in, b2b_intra, b2b_inter, large_inter, small_inter, cancelled, after;
    std::int64_t return_walk_in = 0;
    std::int64_t return_b2b = 0;
    std::int64_t purchase_kaveri = 0;
    std::int64_t purchase_chennai = 0;
    std::int64_t purchase_return = 0;
};

}  // namespace zpos::test
