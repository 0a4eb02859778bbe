// What the counter and the return screen wait for once years of sales are
// in the file: a quote of a long bill, a saved bill opened again, and a
// bill found by the number printed on it.
//
// The shop is the sales history of bill_history.h (ZPOS_BENCH_BILLS
// bills, 1,000 unless set; from 100,000 kept under the build folder), the
// same one the finalise benchmark sells into. Each iteration takes another
// bill or other items, spread over the whole history, so the figures are
// not those of one hot corner of the file.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include <fmt/format.h>

#include "bill_history.h"
#include "billing/bill.h"
#include "billing/draft.h"
#include "billing/quote.h"

namespace {

using zpos::bench::History;
using zpos::bench::history_shop;

template <typename T>
T must(zpos::Result<T> result, const char* what) {
    if (!result) {
        std::fprintf(stderr, "bill bench: %s: %s\n", what, result.error().text().c_str());
        std::abort();
    }
    return std::move(*result);
}

// A walk-in's cash bill of `lines` lines at the main outlet on the day
// after the history, each of another item, the k-th quote's starting
// further along the catalogue.
zpos::Draft long_draft(const History& h, std::int64_t lines, std::int64_t k) {
    zpos::Draft d;
    d.outlet_id = 1;
    d.counter = std::string("1");  // GCC 12 warns falsely of overlap on assigning the literal
    d.date = h.first_open_day;
    for (std::int64_t i = 0; i < lines; ++i) {
        zpos::DraftLine l;
        l.item_id = 1 + ((k * lines + i) * 7919) % h.items;
        l.qty = 1000 * (1 + i % 3);
        d.lines.push_back(std::move(l));
    }
    d.payments.push_back(zpos::PaymentIn{.mode = "cash", .amount = 100'000'000, .reference = ""});
    return d;
}

// A quote of 50 lines, as the till asks after each change to a long bill:
// each line's item, its stock at the outlet and its price.
void BM_Quote50Lines(benchmark::State& state) {
    auto& h = history_shop();
    std::vector<zpos::Draft> drafts;
    for (std::int64_t k = 0; k < 64; ++k) drafts.push_back(long_draft(h.history, 50, k));
    std::size_t at = 0;
    for (auto _ : state) {
        auto q = must(zpos::quote(*h.shop, drafts[at++ % drafts.size()]), "quote");
        benchmark::DoNotOptimize(q);
    }
    state.SetLabel(fmt::format("{} bills in the file", h.history.bills));
}
BENCHMARK(BM_Quote50Lines)->Unit(benchmark::kMicrosecond);

// Bills of the history of one kind (bill_history.h numbers them so):
// 0 a walk-in's, 1 an account customer's, the canteen with about a third
// of all bills on its account, 2 another customer's.
std::vector<std::int64_t> bills_of_kind(const History& h, std::int64_t kind) {
    const std::int64_t remainder = kind == 0 ? 1 : kind == 1 ? 0 : 2;
    std::vector<std::int64_t> ids;
    for (std::int64_t i = 0; i < 997; ++i) {
        std::int64_t id = 1 + (i * 104729) % h.bills;
        id += (remainder - id % 3 + 3) % 3;
        if (id > h.bills) id -= 3;
        if (id >= 1) ids.push_back(id);
    }
    return ids;
}

constexpr const char* kKindNames[] = {"walk-in", "the canteen's account", "another customer"};

// A saved bill opened again: its row, lines, payments and store credit,
// and the customer's balance now (summed over the customer's account).
void BM_LoadBill(benchmark::State& state) {
    auto& h = history_shop();
    const auto ids = bills_of_kind(h.history, state.range(0));
    std::size_t at = 0;
    for (auto _ : state) {
        auto bill = must(zpos::load_bill(*h.shop, ids[at++ % ids.size()]), "load_bill");
        benchmark::DoNotOptimize(bill);
    }
    state.SetLabel(fmt::format("{}, {} bills in the file", kKindNames[state.range(0)], h.history.bills));
}
BENCHMARK(BM_LoadBill)->Arg(0)->Arg(1)->Arg(2)->Unit(benchmark::kMicrosecond);

// A bill found by its printed number, as the return screen asks: the
// number's index, then the bill loaded. Walk-ins' bills, so the figure is
// the look-up's and not a customer's balance.
void BM_BillByNumber(benchmark::State& state) {
    auto& h = history_shop();
    std::vector<std::string> numbers;
    for (auto id : bills_of_kind(h.history, 0))
        numbers.push_back(must(zpos::load_bill(*h.shop, id), "load_bill").number);
    std::size_t at = 0;
    for (auto _ : state) {
        auto bill = must(zpos::bill_by_number(*h.shop, numbers[at++ % numbers.size()]), "bill_by_number");
        benchmark::DoNotOptimize(bill);
    }
    state.SetLabel(fmt::format("{} bills in the file", h.history.bills));
}
BENCHMARK(BM_BillByNumber)->Unit(benchmark::kMicrosecond);

}  // namespace
