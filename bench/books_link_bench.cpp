// What the Books link costs as the shop's history grows.
//
// BM_BooksPostNothingPending: the posting run every live save makes, when
// everything is posted already, on a shop of ZPOS_BENCH_LINK_BILLS bills
// (100,000 unless set) against one of a tenth as many, the two taken in
// turns. The benchmark's time is the larger shop's; the counters give the
// median run of each in milliseconds and their ratio (large_ms / small_ms).
//
// BM_ExportTallyOfAMonth: export_tally of one month of the larger shop
// against the same month in a shop holding only that month, in turns; the
// counters likewise.
//
// Each shop is written straight with SQL over 1,000 days from 2022-04-01,
// as many bills a day as the size gives (100 at 100,000, so a month holds
// 3,000): bills of two 18 % lines, every 10th to a customer on credit,
// every 50th a return of the bill before it, every 500th cancelled after
// it was posted; a receipt every 20 bills; a purchase of three lines and a
// supplier payment every 100; each day a closed counter day (every 10th
// five rupees short) and a pay-out. Every document has its postings row
// for the company, cancellations theirs too, as a shop that posts live
// would have. bench_smoke sets the size small.
#include <benchmark/benchmark.h>

#include <sqlite3.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <fmt/format.h>

#include "bench_shop.h"
#include "books/books.h"
#include "books/tally_export.h"
#include "shop/users.h"
#include "tq/company.h"

namespace {

constexpr std::int64_t kDays = 1000;
constexpr const char* kStart = "2022-04-01";
constexpr const char* kTarget = "tqk-bench";
// The month exported: the 301st to the 330th day.
constexpr std::int64_t kMonthDay = 300;
constexpr std::int64_t kMonthDays = 30;

std::int64_t size_from(const char* name, std::int64_t otherwise) {
    const char* set = std::getenv(name);
    if (!set || !*set) return otherwise;
    return std::max<std::int64_t>(1, std::atoll(set));
}

[[noreturn]] void give_up(const std::string& why) {
    std::fprintf(stderr, "books link bench: %s\n", why.c_str());
    std::abort();
}

template <typename T>
T must(zpos::Result<T> result) {
    if (!result) give_up(result.error().text());
    if constexpr (!std::is_void_v<T>) return std::move(*result);
}

void exec(sqlite3* db, const std::string& sql) {
    char* message = nullptr;
    if (sqlite3_exec(db, sql.c_str(), nullptr, nullptr, &message) != SQLITE_OK) {
        std::string why = message ? message : "unknown";
        sqlite3_free(message);
        give_up(why);
    }
}

std::string day_date(std::int64_t day) {
    // Days as SQLite counts them, so the texts match the generated rows.
    sqlite3* db = nullptr;
    sqlite3_open(":memory:", &db);
    sqlite3_stmt* st = nullptr;
    sqlite3_prepare_v2(db, "SELECT date(?1,'+'||?2||' days')", -1, &st, nullptr);
    sqlite3_bind_text(st, 1, kStart, -1, SQLITE_STATIC);
    sqlite3_bind_int64(st, 2, day);
    std::string out = sqlite3_step(st) == SQLITE_ROW ? reinterpret_cast<const char*>(sqlite3_column_text(st, 0)) : "";
    sqlite3_finalize(st);
    sqlite3_close(db);
    return out;
}

// `per_day` bills a day over `days` days from day `first`, everything else
// in proportion, every document posted to kTarget.
void generate(sqlite3* db, std::int64_t per_day, std::int64_t first, std::int64_t days) {
    const std::int64_t bills = per_day * days;
    const std::string date_of = fmt::format("date('{}','+'||({}+(i-1)/{})||' days')", kStart, first, per_day);
    exec(db, "BEGIN IMMEDIATE");
    exec(db,
         "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i+1 FROM n WHERE i<50) "
         "INSERT INTO items(id,code,name,hsn,unit,tax_bp,price,cost) "
         "SELECT i,printf('I%03d',i),'Item '||i,'3004','pcs',1800,11800,7000 FROM n");
    exec(db,
         "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i+1 FROM n WHERE i<100) "
         "INSERT INTO customers(id,code,name) SELECT i,printf('C%03d',i),'Customer '||i FROM n");
    exec(db,
         "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i+1 FROM n WHERE i<10) "
         "INSERT INTO suppliers(id,code,name) SELECT i,printf('V%02d',i),'Supplier '||i FROM n");
    exec(db, fmt::format("WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i+1 FROM n WHERE i<{0}) "
                         "INSERT INTO sessions(id,outlet_id,counter,date,opened_by,opening_cash,status,closed_by,"
                         "expected_cash,counted_cash) SELECT i,1,'1',date('{1}','+'||({2}+i-1)||' days'),'Owner',0,"
                         "'closed','Owner',100000,CASE WHEN i%10=0 THEN 99500 ELSE 100000 END FROM n",
                         days, kStart, first));
    exec(db,
         "INSERT INTO cash_moves(session_id,kind,amount,reason,date,user) "
         "SELECT id,'pay_out',700,'tea',date,'Owner' FROM sessions");
    exec(db, fmt::format(
                 "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i+1 FROM n WHERE i<{0}) "
                 "INSERT INTO bills(id,kind,status,outlet_id,counter,session_id,number,fy,seq,date,user,customer_id,"
                 "tax_mode,original_bill_id,gross,discount,taxable,cgst,sgst,igst,cess,round_off,total,cancel_reason) "
                 "SELECT i,CASE WHEN i%50=0 THEN 'return' ELSE 'sale' END,"
                 "CASE WHEN i%500=250 THEN 'cancelled' ELSE 'final' END,1,'1',1+(i-1)/{1},"
                 "CASE WHEN i%50=0 THEN 'R/' ELSE 'S/' END||i,'all',i,{2},'Owner',"
                 "CASE WHEN i%10=5 THEN 1+i%100 END,'intra_state',CASE WHEN i%50=0 THEN i-1 END,"
                 "20000,0,20000,1800,1800,0,0,0,23600,CASE WHEN i%500=250 THEN 'wrong' ELSE '' END FROM n",
                 bills, per_day, date_of));
    exec(db,
         "INSERT INTO bill_lines(bill_id,line_no,item_id,name,unit,qty,base_qty,price,gross,discount,taxable,tax_bp,"
         "cgst,sgst,igst,cess,total) SELECT id,k,1+(id*7+k)%50,'Item','pcs',1000,1000,11800,10000,0,10000,1800,"
         "900,900,0,0,11800 FROM bills, (SELECT 1 AS k UNION ALL SELECT 2) ORDER BY id,k");
    exec(db,
         "INSERT INTO payments(bill_id,mode,amount) SELECT id,CASE WHEN customer_id IS NULL THEN 'cash' ELSE "
         "'credit' END,total FROM bills");
    exec(db,
         "INSERT INTO customer_txns(customer_id,date,kind,amount,mode,ref_id) "
         "SELECT customer_id,date,'sale',total,'credit',id FROM bills WHERE customer_id IS NOT NULL ORDER BY id");
    exec(db, fmt::format("WITH RECURSIVE n(i) AS (SELECT 20 UNION ALL SELECT i+20 FROM n WHERE i+20<={0}) "
                         "INSERT INTO customer_txns(customer_id,date,kind,amount,mode) "
                         "SELECT 1+i%100,{1},'receipt',-5000,'cash' FROM n",
                         bills, date_of));
    exec(db, fmt::format("WITH RECURSIVE n(i) AS (SELECT 100 UNION ALL SELECT i+100 FROM n WHERE i+100<={0}) "
                         "INSERT INTO purchases(id,kind,outlet_id,supplier_id,supplier_invoice,date,tax_mode,gross,"
                         "discount,taxable,cgst,sgst,igst,cess,round_off,total,user) SELECT i/100,CASE WHEN i%2000=0 "
                         "THEN 'return' ELSE 'purchase' END,1,1+i%10,'INV-'||i,{1},'intra_state',30000,0,30000,2700,"
                         "2700,0,0,0,35400,'Owner' FROM n",
                         bills, date_of));
    exec(db,
         "INSERT INTO purchase_lines(purchase_id,item_id,unit,qty,base_qty,rate,taxable,tax_bp,cgst,sgst,igst,cess,"
         "total) SELECT id,k,'pcs',1000,1000,10000,10000,1800,900,900,0,0,11800 FROM purchases, "
         "(SELECT 1 AS k UNION ALL SELECT 2 UNION ALL SELECT 3) ORDER BY id,k");
    exec(db,
         "INSERT INTO supplier_txns(supplier_id,date,kind,amount,mode,ref_id) SELECT supplier_id,date,'purchase',"
         "total,'',id FROM purchases ORDER BY id");
    exec(db,
         "INSERT INTO supplier_txns(supplier_id,date,kind,amount,mode) SELECT supplier_id,date,'payment',-1000,"
         "'bank' FROM purchases ORDER BY id");
    // Everything posted, as a shop that posts live leaves its file.
    exec(db, fmt::format("INSERT INTO postings(doc,doc_id,target,voucher_id) SELECT 'bill',id,'{0}',id FROM bills;"
                         "INSERT INTO postings(doc,doc_id,target,voucher_id) SELECT 'cancel_bill',id,'{0}',id FROM "
                         "bills WHERE status='cancelled';"
                         "INSERT INTO postings(doc,doc_id,target,voucher_id) SELECT 'receipt',id,'{0}',id FROM "
                         "customer_txns WHERE kind='receipt';"
                         "INSERT INTO postings(doc,doc_id,target,voucher_id) SELECT 'purchase',id,'{0}',id FROM "
                         "purchases;"
                         "INSERT INTO postings(doc,doc_id,target,voucher_id) SELECT 'supplier_payment',id,'{0}',id "
                         "FROM supplier_txns WHERE kind='payment';"
                         "INSERT INTO postings(doc,doc_id,target,voucher_id) SELECT 'cash_move',id,'{0}',id FROM "
                         "cash_moves;"
                         "INSERT INTO postings(doc,doc_id,target,voucher_id) SELECT 'day_close',id,'{0}',id FROM "
                         "sessions WHERE counted_cash<>expected_cash",
                         kTarget));
    exec(db, "COMMIT");
}

// A shop of the history with its owner logged in and its company file.
struct LinkShop : zpos::bench::BenchShop {
    std::string company;

    LinkShop(std::int64_t per_day, std::int64_t first, std::int64_t days) : BenchShop("link.zpos") {
        auto st = must(zpos::Result<zpos::db::Stmt>(shop->db.prepare("SELECT id FROM users WHERE name='Owner'")));
        auto owner = must(zpos::Result<std::optional<std::int64_t>>(st.maybe_int64()));
        shop->user = must(zpos::get_user(*shop, owner.value_or(0)));
        generate(shop->db.raw(), per_day, first, days);
        company = (dir / "books.tqk").string();
        auto db = sql::Connection::open(company, true);
        if (!db) give_up(db.error().description);
        auto made = tq::create_company(std::move(*db), "Bench Store", kStart, "", "", kTarget);
        if (!made) give_up(made.error().text());
    }
};

double median(std::vector<double> values) {
    std::sort(values.begin(), values.end());
    const std::size_t n = values.size();
    return n % 2 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2;
}

std::int64_t per_day() { return std::max<std::int64_t>(1, size_from("ZPOS_BENCH_LINK_BILLS", 100000) / kDays); }

struct PostingShops {
    LinkShop large{per_day(), 0, kDays};
    LinkShop small{std::max<std::int64_t>(1, per_day() / 10), 0, kDays};
    PostingShops() {
        // The first run of a company finds every document posted and keeps
        // its floors; every later run starts from them.
        for (LinkShop* s : {&large, &small}) {
            auto first = zpos::books_post(*s->shop, s->company);
            if (!first) give_up(first.error().text());
            if (first->posted != 0 || !first->errors.empty()) give_up("the generated shop has documents pending");
        }
    }
};

struct ExportShops {
    LinkShop large{per_day(), 0, kDays};
    LinkShop month{per_day(), kMonthDay, kMonthDays};
};

// Each generated once for the whole run.
PostingShops& posting_shops() {
    static PostingShops s;
    return s;
}
ExportShops& export_shops() {
    static ExportShops s;
    return s;
}

using Clock = std::chrono::steady_clock;

double ms_since(Clock::time_point t0) { return std::chrono::duration<double, std::milli>(Clock::now() - t0).count(); }

void report(benchmark::State& state, const std::vector<double>& large, const std::vector<double>& small,
            const char* small_name) {
    if (large.empty()) return;
    const double large_ms = median(large);
    const double small_ms = median(small);
    state.counters["large_ms"] = large_ms;
    state.counters[small_name] = small_ms;
    if (small_ms > 0) state.counters["ratio"] = large_ms / small_ms;
}

void BM_BooksPostNothingPending(benchmark::State& state) {
    PostingShops& s = posting_shops();
    std::vector<double> large;
    std::vector<double> small;
    std::string failure;
    for (auto _ : state) {
        auto t0 = Clock::now();
        auto on_large = zpos::books_post(*s.large.shop, s.large.company);
        large.push_back(ms_since(t0));
        t0 = Clock::now();
        auto on_small = zpos::books_post(*s.small.shop, s.small.company);
        small.push_back(ms_since(t0));
        if (!on_large || !on_small) {
            failure = (on_large ? on_small : on_large).error().text();
            state.SkipWithError(failure.c_str());
            break;
        }
        if (on_large->posted != 0 || on_small->posted != 0) {
            state.SkipWithError("a run found something to post");
            break;
        }
        state.SetIterationTime(large.back() / 1e3);
    }
    report(state, large, small, "small_ms");
}
BENCHMARK(BM_BooksPostNothingPending)->UseManualTime()->Unit(benchmark::kMillisecond);

void BM_ExportTallyOfAMonth(benchmark::State& state) {
    ExportShops& s = export_shops();
    const std::string from = day_date(kMonthDay);
    const std::string to = day_date(kMonthDay + kMonthDays - 1);
    std::vector<double> large;
    std::vector<double> month;
    std::string failure;
    for (auto _ : state) {
        auto t0 = Clock::now();
        auto of_large = zpos::export_tally(*s.large.shop, from, to);
        large.push_back(ms_since(t0));
        t0 = Clock::now();
        auto of_month = zpos::export_tally(*s.month.shop, from, to);
        month.push_back(ms_since(t0));
        if (!of_large || !of_month) {
            failure = (of_large ? of_month : of_large).error().text();
            state.SkipWithError(failure.c_str());
            break;
        }
        if (of_large->vouchers != of_month->vouchers) {
            state.SkipWithError("the two months differ");
            break;
        }
        state.counters["vouchers"] = static_cast<double>(of_large->vouchers);
        state.SetIterationTime(large.back() / 1e3);
    }
    report(state, large, month, "month_only_ms");
}
BENCHMARK(BM_ExportTallyOfAMonth)->UseManualTime()->Unit(benchmark::kMillisecond);

}  // namespace
