// What taking goods back and cancelling a sale cost next to making the
// sale: each turn finalises an 8-line cash sale and then either returns 2
// of its lines in full (BM_ReturnAgainstFinalise) or cancels it
// (BM_CancelAgainstFinalise), the two timed one after the other in one run
// on one connection. The benchmark's time is the return's or the
// cancellation's; the counters give the median of each per bill and the
// ratio of the medians (return_us or cancel_us over finalise_us).
//
// The shop holds ZPOS_BENCH_RETURN_BILLS earlier bills (1,000 unless set),
// each of 8 lines with its stock moves and cash payment, every tenth with
// a return of its first line, so the bill, line, return and stock indexes
// are not empty; bench_smoke sets it small.
#include <benchmark/benchmark.h>

#include <sqlite3.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <optional>
#include <string>
#include <vector>

#include <fmt/format.h>

#include "base/error.h"
#include "bench_shop.h"
#include "billing/cancel.h"
#include "billing/draft.h"
#include "billing/finalise.h"
#include "billing/returns.h"
#include "shop/counter_day.h"
#include "shop/users.h"

namespace {

constexpr std::int64_t kItems = 200;
constexpr std::int64_t kLines = 8;
constexpr const char* kDate = "2024-03-10";

std::int64_t size_from(const char* name, std::int64_t otherwise) {
    const char* set = std::getenv(name);
    if (!set || !*set) return otherwise;
    return std::max<std::int64_t>(1, std::atoll(set));
}

[[noreturn]] void give_up(const std::string& why) {
    std::fprintf(stderr, "returns bench: %s\n", why.c_str());
    std::abort();
}

template <typename T>
T must(zpos::Result<T> result) {
    if (!result) give_up(result.error().text());
    return std::move(*result);
}

void exec(sqlite3* db, const std::string& sql) {
    char* message = nullptr;
    if (sqlite3_exec(db, sql.c_str(), nullptr, nullptr, &message) != SQLITE_OK) {
        std::string why = message ? message : "unknown";
        sqlite3_free(message);
        give_up(why);
    }
}

// kItems plain items at 5% GST with ample opening stock, then `bills`
// earlier sales of the past year in a series of their own, each with 8
// lines, their stock moves, a cash payment and an audit row; every tenth
// has a final return of its first line.
void generate(sqlite3* db, std::int64_t bills) {
    exec(db, "BEGIN IMMEDIATE");
    exec(db, fmt::format("WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i+1 FROM n WHERE i<{0}) "
                         "INSERT INTO items(id,code,name,hsn,unit,tax_bp,cess_bp,price,cost,active) "
                         "SELECT i,printf('I%06d',i),'Item '||i,'3004','pcs',500,0,10000+i,7000,1 FROM n",
                         kItems));
    exec(db,
         "INSERT INTO stock_moves(outlet_id,item_id,variant_id,batch_id,qty,cost,kind,date) "
         "SELECT 1,id,0,0,100000000,7000,'adjust','2023-04-01' FROM items");
    exec(db, fmt::format("WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i+1 FROM n WHERE i<{0}) "
                         "INSERT INTO bills(id,kind,outlet_id,counter,session_id,number,fy,seq,date,user,tax_mode,"
                         "gross,discount,taxable,cgst,sgst,igst,cess,round_off,total,tendered,change_due,cost) "
                         "SELECT i,'sale',1,'1',0,printf('OLD/%05d',i),'old',i,"
                         "date('2023-04-01','+'||(i%340)||' days'),'Owner','intra_state',80000,0,80000,2000,2000,0,0,"
                         "0,84000,84000,0,56000 FROM n",
                         bills));
    exec(db, fmt::format("WITH RECURSIVE n(i) AS (SELECT 0 UNION ALL SELECT i+1 FROM n WHERE i<{0}*8-1) "
                         "INSERT INTO bill_lines(bill_id,line_no,item_id,variant_id,batch_id,name,hsn,unit,qty,factor,"
                         "base_qty,price,mrp,gross,discount,taxable,tax_bp,cess_bp,cgst,sgst,igst,cess,total,cost) "
                         "SELECT 1+i/8,1+i%8,1+(i*37)%{1},0,0,'Item','3004','pcs',1000,1000,1000,10000,0,10000,0,"
                         "10000,500,0,250,250,0,0,10500,7000 FROM n",
                         bills, kItems));
    exec(db,
         "INSERT INTO stock_moves(outlet_id,item_id,variant_id,batch_id,qty,cost,kind,ref_id,date,note) "
         "SELECT 1,l.item_id,0,0,-l.base_qty,l.cost,'sale',l.bill_id,b.date,'' FROM bill_lines l "
         "JOIN bills b ON b.id=l.bill_id");
    // Returns of the first line of every tenth sale, numbered on from the
    // sales' ids.
    exec(db, fmt::format("INSERT INTO bills(id,kind,outlet_id,counter,session_id,number,fy,seq,date,user,tax_mode,"
                         "original_bill_id,gross,discount,taxable,cgst,sgst,igst,cess,round_off,total,cost) "
                         "SELECT {0}+id,'return',1,'1',0,printf('OLDR/%05d',id),'old',id,date,'Owner','intra_state',"
                         "id,10000,0,10000,250,250,0,0,0,10500,7000 FROM bills WHERE kind='sale' AND id%10=0",
                         bills));
    exec(db,
         "INSERT INTO bill_lines(bill_id,line_no,item_id,variant_id,batch_id,name,hsn,unit,qty,factor,base_qty,"
         "price,mrp,gross,discount,taxable,tax_bp,cess_bp,cgst,sgst,igst,cess,total,cost,original_line_id) "
         "SELECT r.id,1,l.item_id,0,0,'Item','3004','pcs',1000,1000,1000,10000,0,10000,0,10000,500,0,250,250,0,0,"
         "10500,7000,l.id FROM bills r JOIN bill_lines l ON l.bill_id=r.original_bill_id AND l.line_no=1 "
         "WHERE r.kind='return'");
    exec(db,
         "INSERT INTO stock_moves(outlet_id,item_id,variant_id,batch_id,qty,cost,kind,ref_id,date,note) "
         "SELECT 1,l.item_id,0,0,l.base_qty,l.cost,'return',l.bill_id,b.date,'' FROM bill_lines l "
         "JOIN bills b ON b.id=l.bill_id WHERE b.kind='return'");
    exec(db, "INSERT INTO payments(bill_id,mode,amount,reference) SELECT id,'cash',total,'' FROM bills ORDER BY id");
    exec(db,
         "INSERT INTO audit_log(user,action,entity,entity_id,detail) "
         "SELECT 'Owner','create',CASE kind WHEN 'sale' THEN 'bill' ELSE 'return' END,id,number||' total '||total "
         "FROM bills ORDER BY id");
    exec(db, "COMMIT");
}

struct ReturnsShop : zpos::bench::BenchShop {
    // Sales made so far over every run of both benchmarks.
    std::int64_t turn = 0;

    ReturnsShop() : BenchShop("returns.zpos") {
        auto st = must(zpos::Result<zpos::db::Stmt>(shop->db.prepare("SELECT id FROM users WHERE name='Owner'")));
        auto owner = must(zpos::Result<std::optional<std::int64_t>>(st.maybe_int64()));
        shop->user = must(zpos::get_user(*shop, owner.value_or(0)));
        generate(shop->db.raw(), size_from("ZPOS_BENCH_RETURN_BILLS", 1000));
        must(zpos::Result<std::int64_t>(zpos::open_day(*shop, 1, "1", kDate, 0)));
    }
};

// Generated once for the whole run.
ReturnsShop& returns_shop() {
    static ReturnsShop b;
    return b;
}

// The 8 lines of sale number `turn`, moving across the items.
zpos::Draft draft_for(std::int64_t turn) {
    zpos::Draft d;
    d.outlet_id = 1;
    d.counter = "1";
    d.date = kDate;
    for (std::int64_t k = 0; k < kLines; ++k) {
        zpos::DraftLine l;
        l.item_id = 1 + (turn * kLines + k) % kItems;
        l.qty = 1000 + 1000 * (k % 3);
        d.lines.push_back(std::move(l));
    }
    d.payments.push_back(zpos::PaymentIn{.mode = "cash", .amount = 1000000, .reference = ""});
    return d;
}

// The whole of the sale's first two lines, refunded in cash.
zpos::ReturnInput return_of(const zpos::Bill& sale) {
    zpos::ReturnInput in;
    in.original_bill_id = sale.id;
    in.counter = "1";
    in.date = kDate;
    in.refund_mode = "cash";
    in.reason = "damaged";
    for (std::size_t k = 0; k < 2; ++k)
        in.lines.push_back(zpos::ReturnLineIn{.line_id = sale.lines[k].id, .qty = sale.lines[k].qty});
    return in;
}

double median(std::vector<double> values) {
    std::sort(values.begin(), values.end());
    const std::size_t n = values.size();
    return n % 2 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2;
}

// Each turn finalises a fresh draft, then runs `undo` on the sale; both are
// timed, `undo` as the benchmark's time.
template <typename Undo>
void against_finalise(benchmark::State& state, const char* name, Undo undo) {
    ReturnsShop& b = returns_shop();
    using Clock = std::chrono::steady_clock;
    std::vector<double> finalising;
    std::vector<double> undoing;
    std::string failure;
    for (auto _ : state) {
        const zpos::Draft draft = draft_for(++b.turn);
        const auto t0 = Clock::now();
        auto saved = zpos::finalise_bill(*b.shop, draft);
        const auto t1 = Clock::now();
        if (!saved) {
            failure = saved.error().text();
            state.SkipWithError(failure.c_str());
            break;
        }
        const auto t2 = Clock::now();
        auto done = undo(*b.shop, *saved);
        const auto t3 = Clock::now();
        if (!done) {
            failure = done.error().text();
            state.SkipWithError(failure.c_str());
            break;
        }
        finalising.push_back(std::chrono::duration<double, std::micro>(t1 - t0).count());
        undoing.push_back(std::chrono::duration<double, std::micro>(t3 - t2).count());
        state.SetIterationTime(undoing.back() / 1e6);
    }
    if (finalising.empty()) return;
    const double finalise_us = median(finalising);
    const double undo_us = median(undoing);
    state.counters["finalise_us"] = finalise_us;
    state.counters[fmt::format("{}_us", name)] = undo_us;
    if (finalise_us > 0) state.counters["ratio"] = undo_us / finalise_us;
}

void BM_ReturnAgainstFinalise(benchmark::State& state) {
    against_finalise(state, "return", [](zpos::Shop& shop, const zpos::Bill& sale) -> zpos::Result<void> {
        ZPOS_TRY(zpos::create_return(shop, return_of(sale)));
        return {};
    });
}
BENCHMARK(BM_ReturnAgainstFinalise)->UseManualTime()->Unit(benchmark::kMicrosecond);

void BM_CancelAgainstFinalise(benchmark::State& state) {
    against_finalise(state, "cancel", [](zpos::Shop& shop, const zpos::Bill& sale) {
        return zpos::cancel_bill(shop, sale.id, "rung up twice");
    });
}
BENCHMARK(BM_CancelAgainstFinalise)->UseManualTime()->Unit(benchmark::kMicrosecond);

}  // namespace
