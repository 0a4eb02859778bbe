// What printing a receipt and showing the pay dialog's QR code cost: the
// receipt text at 48 columns of a saved 8-line sale to a customer with an
// account (the bill loaded whole, its lines, payments and the customer's
// balance), and the QR code SVG of a 100-byte UPI link. Both run while the
// customer waits at the counter.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <optional>
#include <string>

#include <fmt/format.h>

#include "base/error.h"
#include "bench_shop.h"
#include "billing/draft.h"
#include "billing/finalise.h"
#include "billing/receipt.h"
#include "billing/upi.h"
#include "parties/parties.h"
#include "shop/counter_day.h"
#include "shop/users.h"

namespace {

constexpr const char* kDate = "2024-03-10";

[[noreturn]] void give_up(const std::string& why) {
    std::fprintf(stderr, "receipt bench: %s\n", why.c_str());
    std::abort();
}

template <typename T>
T must(zpos::Result<T> result) {
    if (!result) give_up(result.error().text());
    return std::move(*result);
}

// Eight items whose names take the receipt's cutting and counting by
// characters (accents, Devanagari, the rupee sign, names wider than the
// line), and one 8-line sale of them, part cash and part on account.
struct ReceiptShop : zpos::bench::BenchShop {
    std::int64_t bill_id = 0;

    ReceiptShop() : BenchShop("receipt.zpos") {
        auto st = must(zpos::Result<zpos::db::Stmt>(shop->db.prepare("SELECT id FROM users WHERE name='Owner'")));
        auto owner = must(zpos::Result<std::optional<std::int64_t>>(st.maybe_int64()));
        shop->user = must(zpos::get_user(*shop, owner.value_or(0)));
        if (zpos::Result<void> made = shop->db.exec(
                "INSERT INTO items(id,code,name,hsn,unit,loose,tax_bp,price_includes_tax,price,cost) VALUES"
                "(1,'A','Crème Soap ₹10 off','3401','pcs',0,500,0,2100,1500),"
                "(2,'B','बासमती चावल प्रीमियम गोल्ड 5kg','1006','kg',1,500,0,4000,3000),"
                "(3,'C','Haldiram''s Aloo Bhujia 400g','2106','pcs',0,1200,0,9500,7000),"
                "(4,'D','Jalapeño Chips','2005','pcs',0,1200,0,3000,2000),"
                "(5,'E','आटा','1101','kg',1,0,0,4500,4000),"
                "(6,'F','Dettol Liquid Handwash Refill Pouch 1500 ml','3401','pcs',0,1800,0,19900,15000),"
                "(7,'G','Éclair','1704','pcs',0,1800,0,100,60),"
                "(8,'H','Toor Dal','0713','kg',1,0,0,16000,14000);"
                "INSERT INTO stock_moves(outlet_id,item_id,variant_id,batch_id,qty,cost,kind,date) "
                "SELECT 1,id,0,0,100000000,cost,'adjust','2023-04-01' FROM items");
            !made)
            give_up(made.error().text());
        zpos::Customer c;
        c.name = "Ravi Kumar";
        c.active = true;
        c.opening_due = 150000;
        const auto ravi = must(zpos::save_customer(*shop, c));
        must(zpos::open_day(*shop, 1, "1", kDate, 0));
        zpos::Draft d;
        d.outlet_id = 1;
        d.counter = "1";
        d.date = kDate;
        d.customer_id = ravi;
        for (std::int64_t item = 1; item <= 8; ++item) {
            zpos::DraftLine line;
            line.item_id = item;
            line.qty = item == 2 || item == 5 || item == 8 ? 1250 : 2000;  // the rice, atta and dal weighed
            line.discount_bp = item == 3 ? 1000 : 0;
            line.serial = item == 6 ? "SN-0042" : "";
            d.lines.push_back(std::move(line));
        }
        d.payments.push_back(zpos::PaymentIn{.mode = "credit", .amount = 20000, .reference = ""});
        d.payments.push_back(zpos::PaymentIn{.mode = "cash", .amount = 1000000, .reference = ""});
        bill_id = must(zpos::finalise_bill(*shop, d)).id;
    }
};

ReceiptShop& receipt_shop() {
    static ReceiptShop b;
    return b;
}

void BM_ReceiptText48(benchmark::State& state) {
    ReceiptShop& b = receipt_shop();
    std::string failure;
    for (auto _ : state) {
        auto text = zpos::receipt_text(*b.shop, b.bill_id, 48);
        if (!text) {
            failure = text.error().text();
            state.SkipWithError(failure.c_str());
            break;
        }
        benchmark::DoNotOptimize(text);
    }
}
BENCHMARK(BM_ReceiptText48)->Unit(benchmark::kMicrosecond);

void BM_QrSvgOf100ByteLink(benchmark::State& state) {
    std::string link = zpos::upi_link("cornerstore@okaxis", "Corner Store", 123456, "Bill S1/2324/00001 ");
    while (link.size() < 100) link += 'x';
    link.resize(100);
    for (auto _ : state) {
        auto svg = zpos::qr_svg(link);
        if (svg.empty()) {
            state.SkipWithError("the link did not fit a QR code");
            break;
        }
        benchmark::DoNotOptimize(svg);
    }
}
BENCHMARK(BM_QrSvgOf100ByteLink)->Unit(benchmark::kMicrosecond);

}  // namespace
