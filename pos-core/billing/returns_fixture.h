// A shop with sales to take back and cancel, for the tests of returns and
// cancellations. Every sale is made through finalise_bill.
#pragma once

#include <cstdint>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include <fmt/format.h>
#include <gtest/gtest.h>

#include "billing/cancel.h"
#include "billing/draft.h"
#include "billing/finalise.h"
#include "billing/returns.h"
#include "items/stock.h"
#include "parties/parties.h"
#include "shop/counter_day.h"
#include "shop/settings.h"
#include "shop/test_fixture.h"

namespace zpos::test {

inline constexpr const char* kSaleDay = "2025-05-10";

// A shop in Maharashtra (state 27) with its day open at counter 1 of the
// main outlet (1, prefixes S1/ and R1/), rounding bills to whole rupees:
//   1 Soap    pcs, 2100 excl. 5 %, cost 1500; 10 in stock
//   2 Repair  job, a service, 50000 excl. 18 %
//   3 Rice    kg, sold loose, 6000, no tax, cost 4000; 50 in stock
//   4 Cola    btl, 1001 excl. 28 % and 12 % cess, cost 700; 20 in stock
//   5 Book    pcs, 4950, no tax, cost 3000; 10 in stock
//   6 Lamp    pcs, 15000, no tax, cost 9000; 10 in stock
// Customers: Ravi (state 27, 40 points), Kiran (state 29, no points).
class ReturnsTest : public ShopTest {
protected:
    ReturnsTest() {
        exec(
            "INSERT INTO items(id,code,name,hsn,unit,loose,tax_bp,cess_bp,price_includes_tax,price,cost,is_service) "
            "VALUES(1,'SOAP','Soap','3401','pcs',0,500,0,0,2100,1500,0),"
            "(2,'FIX','Repair','9987','job',0,1800,0,0,50000,0,1),"
            "(3,'RICE','Rice','1006','kg',1,0,0,0,6000,4000,0),"
            "(4,'COLA','Cola','2202','btl',0,2800,1200,0,1001,700,0),"
            "(5,'BOOK','Book','4901','pcs',0,0,0,0,4950,3000,0),"
            "(6,'LAMP','Lamp','9405','pcs',0,0,0,0,15000,9000,0)");
        for (auto [item, qty] : {std::pair{1, 10000}, std::pair{3, 50000}, std::pair{4, 20000}, std::pair{5, 10000},
                                 std::pair{6, 10000}}) {
            EXPECT_TRUE(
                write_stock_move(shop, 1, item, std::nullopt, std::nullopt, qty, 0, "adjust", 0, "2025-01-01", ""));
        }
        ravi = add_customer("Ravi", "27");
        kiran = add_customer("Kiran", "29");
        exec(fmt::format("UPDATE customers SET points=40 WHERE id={}", ravi));
        day = must(open_day(shop, 1, "1", kSaleDay, 0));
    }

    void exec(std::string_view sql) { ASSERT_TRUE(Result<void>(shop.db.exec(sql))) << sql; }

    std::int64_t add_customer(std::string_view name, std::string_view state) {
        Customer c;
        c.name = name;
        c.state_code = state;
        c.active = true;
        return must(save_customer(shop, c));
    }

    // A sale of the draft (its stored form), dated on the sale day at the
    // main outlet unless it says otherwise.
    Bill sale(std::string_view json) {
        auto d = parse_draft_json(json);
        if (!d) throw std::runtime_error(d.error().text() + " in " + std::string(json));
        if (d->date.empty()) d->date = kSaleDay;
        if (d->outlet_id == 0) d->outlet_id = 1;
        return must(finalise_bill(shop, *d));
    }

    // A return of `lines` (line number on the sale, quantity) of the sale,
    // on the sale day at counter 1 of the sale's outlet.
    ReturnInput request(const Bill& sold, std::vector<std::pair<int, std::int64_t>> lines,
                        std::string_view mode = "cash") {
        ReturnInput in;
        in.original_bill_id = sold.id;
        in.date = kSaleDay;
        in.refund_mode = mode;
        for (auto [line_no, qty] : lines)
            in.lines.push_back(ReturnLineIn{.line_id = line_id(sold, line_no), .qty = qty});
        return in;
    }
    Bill take_back(const Bill& sold, std::vector<std::pair<int, std::int64_t>> lines, std::string_view mode = "cash") {
        return must(create_return(shop, request(sold, std::move(lines), mode)));
    }

    static std::int64_t line_id(const Bill& bill, int line_no) {
        return bill.lines.at(static_cast<std::size_t>(line_no - 1)).id;
    }

    void set_settings(auto change) {
        auto s = must(load_settings(shop));
        change(s);
        auto saved = save_settings(shop, s);
        ASSERT_TRUE(saved) << saved.error().text();
    }

    std::int64_t stock(std::int64_t item, std::int64_t outlet = 1) {
        return must(stock_on_hand(shop, item, std::nullopt, outlet));
    }
    std::int64_t points(std::int64_t customer_id) { return must(customer(shop, customer_id)).points; }

    // Everything a return or a cancellation writes, counted.
    std::string rows() {
        return text_of(
            "SELECT (SELECT COUNT(*) FROM bills)||' bills '||(SELECT COUNT(*) FROM bills WHERE status='final')||"
            "' final '||(SELECT COUNT(*) FROM bill_lines)||' lines '||(SELECT COUNT(*) FROM payments)||' payments '||"
            "(SELECT COUNT(*) FROM stock_moves)||' moves '||(SELECT COUNT(*) FROM customer_txns)||' txns '||"
            "(SELECT COUNT(*) FROM store_credits)||' credits '||(SELECT COALESCE(SUM(used),0) FROM store_credits)||"
            "' used '||(SELECT SUM(points) FROM customers)||' points '||(SELECT COUNT(*) FROM audit_log)||' audit'");
    }

    // The stock moves a bill is the reference of, in the order written.
    std::string moves_of(std::int64_t bill_id) {
        return text_of(fmt::format(
            "SELECT COALESCE(group_concat(kind||' '||outlet_id||' '||item_id||' '||qty||' '||cost||' '||date, ', '),"
            "'') FROM (SELECT * FROM stock_moves WHERE ref_id={} AND kind IN ('sale','return','cancel') ORDER BY id)",
            bill_id));
    }

    std::string last_audit() {
        return text_of(
            "SELECT action||' '||entity||' '||entity_id||' '||detail FROM audit_log ORDER BY id DESC LIMIT 1");
    }

    std::int64_t ravi = 0;
    std::int64_t kiran = 0;
    std::int64_t day = 0;
};

}  // namespace zpos::test
