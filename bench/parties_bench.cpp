// The party lookups the counter and the dues screen make, over a shop with
// a long customer ledger: one customer with its balance, a customer search,
// a statement and the dues report.
//
// The ledger holds ZPOS_BENCH_PARTY_TXNS rows (1,000,000 unless set),
// written straight into the file, 100 to a customer, the customers' rows
// interleaved over two years as a real ledger fills up. CTest's smoke run
// sets a small size.
#include <benchmark/benchmark.h>

#include "bench_shop.h"

#include <stdlib.h>

#include <array>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>

#include <fmt/format.h>

#include "base/dates.h"
#include "parties/accounts.h"
#include "parties/parties.h"
#include "shop/create_shop.h"

namespace {

constexpr std::int64_t kRowsPerCustomer = 100;

std::int64_t ledger_rows() {
    const char* text = std::getenv("ZPOS_BENCH_PARTY_TXNS");
    if (!text || !*text) return 1'000'000;
    const long long rows = std::atoll(text);
    return rows < kRowsPerCustomer ? kRowsPerCustomer : rows;
}

// A benchmark whose setting-up fails measures nothing: stop, saying why.
template <typename T>
void check(const T& result, std::string_view what) {
    if (result) return;
    if constexpr (requires { result.error().text(); }) fmt::print(stderr, "{}: {}\n", what, result.error().text());
    else fmt::print(stderr, "{} failed\n", what);
    std::abort();
}

// Customers named from two short lists, so a three-letter text matches a
// few in a hundred of them, as a search for a name would.
constexpr std::array<const char*, 16> kFirst = {"Anand",   "Bharat", "Chandra", "Deepak",  "Ganesh", "Harish",
                                                "Ishwar",  "Jayant", "Kishore", "Lakshmi", "Mohan",  "Naveen",
                                                "Prakash", "Ravi",   "Suresh",  "Vijay"};
constexpr std::array<const char*, 8> kSecond = {"Stores",   "Traders",  "Bakery",   "Kirana",
                                                "Textiles", "Medicals", "Agencies", "Hardware"};

struct PartyShop : zpos::bench::BenchShop {
    PartyShop() : BenchShop("parties.zpos"), rows(ledger_rows()), customers(rows / kRowsPerCustomer) { fill(); }

    void fill() {
        auto& db = shop->db;
        auto tx = zpos::db::Transaction::begin(db);
        check(tx, "BEGIN");
        // Each row takes the cached statement afresh: a handle is reset for
        // its next use only when it goes.
        for (std::int64_t id = 1; id <= customers; ++id) {
            auto st = db.prepare("INSERT INTO customers(id,code,name,phone,credit_limit) VALUES(?1,?2,?3,?4,?5)");
            check(st, "the customers");
            st->bind(1, id)
                .bind(2, fmt::format("C{:05}", id))
                .bind(3,
                      fmt::format("{} {} {}", kFirst[(id * 7) % kFirst.size()], kSecond[(id * 3) % kSecond.size()], id))
                .bind(4, fmt::format("98{:08}", id * 37))
                .bind(5, id % 4 == 0 ? std::int64_t{0} : std::int64_t{5'000'000});
            check(zpos::Result<void>(st->run()), "a customer");
        }
        // Sales on account, and a receipt every fourth row: nearly every
        // customer owes, the dues report's longest answer. The dates rise
        // over two years but not strictly with the rows.
        for (std::int64_t i = 0; i < rows; ++i) {
            auto st = db.prepare(
                "INSERT INTO customer_txns(customer_id,date,kind,amount,mode,note) VALUES(?1,?2,?3,?4,?5,?6)");
            check(st, "the ledger");
            const std::int64_t day = i * 730 / rows;
            const bool receipt = (i / customers) % 4 == 3;
            st->bind(1, 1 + i % customers)
                .bind(2, fmt::format("{:04}-{:02}-{:02}", 2024 + day / 365, 1 + (day % 365) / 31, 1 + day % 28))
                .bind(3, receipt ? "receipt" : "sale")
                .bind(4, receipt ? -(500 + (i * 104729) % 6000) : 1000 + (i * 7919) % 9000)
                .bind(5, receipt ? "upi" : "credit")
                .bind(6, receipt ? "" : "Bill");
            check(zpos::Result<void>(st->run()), "a ledger row");
        }
        // No ANALYZE: a shop's own file has none, so the planner chooses
        // here as it does there.
        check(zpos::Result<void>(tx->commit()), "COMMIT");
    }

    std::int64_t rows;
    std::int64_t customers;
};

// One file for every benchmark of the run: writing a million rows takes
// longer than all the measuring.
PartyShop& party_shop() {
    static PartyShop shop;
    return shop;
}

void BM_Customer(benchmark::State& state) {
    auto& b = party_shop();
    std::int64_t id = 0;
    for (auto _ : state) {
        auto c = zpos::customer(*b.shop, 1 + id++ % b.customers);
        check(c, "customer");
        benchmark::DoNotOptimize(c);
    }
}
BENCHMARK(BM_Customer)->Unit(benchmark::kMicrosecond);

// Limit 50, as the customer picker asks: every customer, a three-letter
// text a few in a hundred names hold, and a text nobody matches (the whole
// list is looked at).
void BM_FindCustomers(benchmark::State& state) {
    static constexpr std::array<const char*, 3> kTexts = {"", "esh", "zqx"};
    auto& b = party_shop();
    const char* text = kTexts[static_cast<std::size_t>(state.range(0))];
    std::size_t found = 0;
    for (auto _ : state) {
        auto list = zpos::find_customers(*b.shop, text, 50);
        check(list, "find_customers");
        found = list->size();
        benchmark::DoNotOptimize(list);
    }
    state.SetLabel(fmt::format("'{}', {} found", text, found));
}
BENCHMARK(BM_FindCustomers)->Arg(0)->Arg(1)->Arg(2)->Unit(benchmark::kMicrosecond);

void BM_CustomerStatement(benchmark::State& state) {
    auto& b = party_shop();
    std::int64_t id = 0;
    std::size_t rows = 0;
    for (auto _ : state) {
        auto statement = zpos::customer_statement(*b.shop, 1 + id++ % b.customers);
        check(statement, "customer_statement");
        rows = statement->size();
        benchmark::DoNotOptimize(statement);
    }
    state.SetLabel(fmt::format("{} rows", rows));
}
BENCHMARK(BM_CustomerStatement)->Unit(benchmark::kMicrosecond);

void BM_DuesReport(benchmark::State& state) {
    auto& b = party_shop();
    std::size_t owing = 0;
    for (auto _ : state) {
        auto report = zpos::dues_report(*b.shop, "2026-03-01");
        check(report, "dues_report");
        owing = report->size();
        benchmark::DoNotOptimize(report);
    }
    state.SetLabel(fmt::format("{} rows in the ledger, {} customers owing", b.rows, owing));
}
BENCHMARK(BM_DuesReport)->Unit(benchmark::kMillisecond);

}  // namespace
