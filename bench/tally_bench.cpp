// What a period's Tally vouchers text costs as the period grows: the
// vouchers export of a company holding ten times as many four-entry Sales
// vouchers, against the same export of the smaller company, the two taken in
// turns in one run. Both companies are in memory, as the export's scratch
// company is. The benchmark's time is the larger export's; the counters
// give the median of each and their ratio (large_ms / small_ms), which
// stays near ten when the cost grows with the vouchers and no faster.
//
// The larger company holds ZPOS_BENCH_TALLY_VOUCHERS vouchers (20,000
// unless set), the smaller a tenth of that; bench_smoke sets it small.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include <fmt/format.h>

#include "tq/company.h"
#include "tq/tally_xml.h"

namespace {

constexpr const char* kFrom = "2024-04-01";
constexpr const char* kTo = "2025-03-31";

std::int64_t size_from(const char* name, std::int64_t otherwise) {
    const char* set = std::getenv(name);
    if (!set || !*set) return otherwise;
    return std::max<std::int64_t>(10, std::atoll(set));
}

[[noreturn]] void give_up(const std::string& why) {
    std::fprintf(stderr, "tally bench: %s\n", why.c_str());
    std::abort();
}

template <typename T>
T must(tq::Result<T> result) {
    if (!result) give_up(result.error().text());
    if constexpr (!std::is_void_v<T>) return std::move(*result);
}

// A company with `vouchers` Sales vouchers spread evenly over the financial
// year, each a cash debit against sales and the two halves of GST, numbered
// and identified as posting leaves them: the export's scratch company is
// posted in date order, so ids rise with the dates.
tq::BookHandle company_with(std::int64_t vouchers) {
    auto db = must(tq::Result<sql::Connection>(sql::Connection::open_memory()));
    tq::BookHandle book = must(tq::create_company(std::move(db), "Bench Store", kFrom, "", "", "tqk-bench"));
    must(tq::Result<void>(
        book.db.exec("BEGIN;"
                     "INSERT INTO ledgers(id,name,group_id) VALUES(3,'Sales @ 18%',10),(4,'Output CGST',20),"
                     "(5,'Output SGST',20);")));
    must(tq::Result<void>(book.db.exec(
        fmt::format("WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i+1 FROM n WHERE i<{0}) "
                    "INSERT INTO vouchers(id,type_id,number,date,narration,party,guid) "
                    "SELECT i,5,i,date('{1}','+'||((i-1)*365/{0})||' days'),'Bill S/'||i||' & day sales','',"
                    "printf('tqk-bench-%08d',i) FROM n;"
                    "INSERT INTO entries(voucher_id,ledger_id,amount,line_no) "
                    "SELECT id,2,11800+id%100,0 FROM vouchers UNION ALL "
                    "SELECT id,3,-10000-id%100,1 FROM vouchers UNION ALL "
                    "SELECT id,4,-900,2 FROM vouchers UNION ALL "
                    "SELECT id,5,-900,3 FROM vouchers;"
                    "COMMIT;",
                    vouchers, kFrom))));
    return book;
}

double median(std::vector<double> values) {
    std::sort(values.begin(), values.end());
    const std::size_t n = values.size();
    return n % 2 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2;
}

struct Companies {
    std::int64_t large_count = size_from("ZPOS_BENCH_TALLY_VOUCHERS", 20000);
    tq::BookHandle small = company_with(large_count / 10);
    tq::BookHandle large = company_with(large_count);
};

// Generated once for the whole run.
Companies& companies() {
    static Companies c;
    return c;
}

void BM_TallyVouchersTenTimesThePeriod(benchmark::State& state) {
    Companies& c = companies();
    using Clock = std::chrono::steady_clock;
    std::vector<double> small_ms;
    std::vector<double> large_ms;
    std::string failure;
    for (auto _ : state) {
        const auto t0 = Clock::now();
        auto small = tq::export_vouchers_xml(c.small, kFrom, kTo);
        const auto t1 = Clock::now();
        auto large = tq::export_vouchers_xml(c.large, kFrom, kTo);
        const auto t2 = Clock::now();
        if (!small || !large) {
            failure = (small ? large : small).error().text();
            state.SkipWithError(failure.c_str());
            break;
        }
        benchmark::DoNotOptimize(small->data());
        benchmark::DoNotOptimize(large->data());
        small_ms.push_back(std::chrono::duration<double, std::milli>(t1 - t0).count());
        large_ms.push_back(std::chrono::duration<double, std::milli>(t2 - t1).count());
        state.SetIterationTime(large_ms.back() / 1e3);
    }
    if (large_ms.empty()) return;
    const double small_median = median(small_ms);
    const double large_median = median(large_ms);
    state.counters["vouchers"] = static_cast<double>(c.large_count);
    state.counters["small_ms"] = small_median;
    state.counters["large_ms"] = large_median;
    if (small_median > 0) state.counters["ratio"] = large_median / small_median;
}
// A few turns even in the smoke run, so the medians are not one sample.
BENCHMARK(BM_TallyVouchersTenTimesThePeriod)->UseManualTime()->Iterations(15)->Unit(benchmark::kMillisecond);

}  // namespace
