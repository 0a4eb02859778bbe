// What posting costs in a company with years of vouchers: post_voucher of a
// four-entry Sales voucher into an in-memory company already holding
// ZPOS_BENCH_BOOK_VOUCHERS vouchers (100,000 unless set) against the same
// post into a fresh company, the two taken in turns in one run. The
// benchmark's time is the full company's; the counters give the median of
// each per voucher and the ratio of the medians (full_us / fresh_us).
//
// Each earlier voucher has four entries and its edit-log row, so the
// voucher, entry and log tables and their indexes are as full as the
// posting would have left them; bench_smoke sets the count small.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include <fmt/format.h>

#include "tq/company.h"
#include "tq/voucher.h"

namespace {

std::int64_t size_from(const char* name, std::int64_t otherwise) {
    const char* set = std::getenv(name);
    if (!set || !*set) return otherwise;
    return std::max<std::int64_t>(1, std::atoll(set));
}

[[noreturn]] void give_up(const std::string& why) {
    std::fprintf(stderr, "books bench: %s\n", why.c_str());
    std::abort();
}

template <typename T>
T must(tq::Result<T> result) {
    if (!result) give_up(result.error().text());
    if constexpr (!std::is_void_v<T>) return std::move(*result);
}

// A company in memory with the ledgers a counter sale posts to.
tq::BookHandle sales_company() {
    auto db = sql::Connection::open_memory();
    if (!db) give_up(db.error().description);
    tq::BookHandle book = must(tq::create_company(std::move(*db), "Bench Store", "2023-04-01", "", "", "tqk-bench"));
    must(
        tq::Result<void>(book.db.exec("INSERT INTO ledgers(name,group_id) VALUES"
                                      "('Sales 18%',(SELECT id FROM groups WHERE name='Sales Accounts')),"
                                      "('Output CGST',(SELECT id FROM groups WHERE name='Duties & Taxes')),"
                                      "('Output SGST',(SELECT id FROM groups WHERE name='Duties & Taxes'))")));
    return book;
}

// `vouchers` earlier Sales vouchers of the past year, each with the four
// entries of a counter sale and its edit-log row, written in bulk.
void fill(tq::BookHandle& book, std::int64_t vouchers) {
    const std::string sql = fmt::format(
        "BEGIN IMMEDIATE;"
        "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i+1 FROM n WHERE i<{0}) "
        "INSERT INTO vouchers(id,type_id,number,date,narration,party,guid) "
        "SELECT i,5,i,date('2023-04-01','+'||(i%360)||' days'),'POS bill '||i,'',printf('tqk-bench-%08d',i) FROM n;"
        "INSERT INTO entries(voucher_id,ledger_id,amount,line_no) "
        "SELECT id,2,11800,0 FROM vouchers UNION ALL SELECT id,3,-10000,1 FROM vouchers UNION ALL "
        "SELECT id,4,-900,2 FROM vouchers UNION ALL SELECT id,5,-900,3 FROM vouchers ORDER BY 1,4;"
        "INSERT INTO edit_log(user,action,entity,entity_id,after) "
        "SELECT 'owner','create','voucher',id,'Sales #'||number FROM vouchers;"
        "UPDATE voucher_types SET next_no={1} WHERE name='Sales';"
        "COMMIT;",
        vouchers, vouchers + 1);
    must(tq::Result<void>(book.db.exec(sql)));
}

tq::NewVoucher counter_sale() {
    tq::NewVoucher v;
    v.type_name = "Sales";
    v.date = "2024-03-10";
    v.narration = "POS bill S/00042 (counter 1, Owner)";
    v.entries = {{"Cash", 11800}, {"Sales 18%", -10000}, {"Output CGST", -900}, {"Output SGST", -900}};
    return v;
}

double median(std::vector<double> values) {
    std::sort(values.begin(), values.end());
    const std::size_t n = values.size();
    return n % 2 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2;
}

// Posts into one fresh company before the next is made.
constexpr std::size_t kFreshPosts = 256;

struct Companies {
    tq::BookHandle fresh = sales_company();
    tq::BookHandle full = sales_company();
    Companies() { fill(full, size_from("ZPOS_BENCH_BOOK_VOUCHERS", 100000)); }
};

// Generated once for the whole run.
Companies& companies() {
    static Companies c;
    return c;
}

void BM_PostVoucherIntoAFullCompany(benchmark::State& state) {
    Companies& c = companies();
    const tq::NewVoucher sale = counter_sale();

    using Clock = std::chrono::steady_clock;
    std::vector<double> full;
    std::vector<double> fresh;
    std::string failure;
    for (auto _ : state) {
        // The fresh company stays fresh: it is made anew, untimed, before it
        // holds more than a few hundred vouchers.
        if (fresh.size() % kFreshPosts == kFreshPosts - 1) c.fresh = sales_company();
        const auto t0 = Clock::now();
        auto into_full = tq::post_voucher(c.full, sale);
        const auto t1 = Clock::now();
        auto into_fresh = tq::post_voucher(c.fresh, sale);
        const auto t2 = Clock::now();
        if (!into_full || !into_fresh) {
            failure = (into_full ? into_fresh : into_full).error().text();
            state.SkipWithError(failure.c_str());
            break;
        }
        full.push_back(std::chrono::duration<double, std::micro>(t1 - t0).count());
        fresh.push_back(std::chrono::duration<double, std::micro>(t2 - t1).count());
        state.SetIterationTime(full.back() / 1e6);
    }
    if (full.empty()) return;
    const double full_us = median(full);
    const double fresh_us = median(fresh);
    state.counters["full_us"] = full_us;
    state.counters["fresh_us"] = fresh_us;
    if (fresh_us > 0) state.counters["ratio"] = full_us / fresh_us;
}
BENCHMARK(BM_PostVoucherIntoAFullCompany)->UseManualTime()->Unit(benchmark::kMicrosecond);

}  // namespace
