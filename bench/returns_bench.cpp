// What taking goods back and cancelling a sale cost next to making the
// sale: each turn finalises an 8-line cash sale and then either returns 2
// of its lines in full (BM_ReturnAgainstFinalise) or cancels it
// (BM_CancelAgainstFinalise), the two timed one after the other in one run
// on one connection. The benchmark's time is the return's or the
// cancellation's; the counters give the median of each per bill and the
// ratio of the medians (return_us or cancel_us over finalise_us).
//
// The shop holds the sales history of bill_history.h: ZPOS_BENCH_BILLS
// earlier bills (1,000 unless set; bench_smoke sets it small, and from
// 100,000 the file is kept under the build folder and reused). The sales
// are made in the day after the history at counter 1 of the main outlet.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include <fmt/format.h>

#include "base/error.h"
#include "bill_history.h"
#include "billing/cancel.h"
#include "billing/draft.h"
#include "billing/finalise.h"
#include "billing/returns.h"
#include "shop/counter_day.h"

namespace {

constexpr std::int64_t kLines = 8;

[[noreturn]] void give_up(const std::string& why) {
    std::fprintf(stderr, "returns bench: %s\n", why.c_str());
    std::abort();
}

template <typename T>
T must(zpos::Result<T> result) {
    if (!result) give_up(result.error().text());
    return std::move(*result);
}

// The history's shop with its first day after the history open at counter
// 1 (another benchmark, or an earlier run on a kept file, may have opened it).
struct ReturnsShop {
    zpos::bench::HistoryShop& history = zpos::bench::history_shop();
    zpos::Shop& shop = *history.shop;
    // Sales made so far over every run of both benchmarks.
    std::int64_t turn = 0;

    ReturnsShop() {
        auto open = must(zpos::current_session(shop, 1, "1"));
        if (!open) must(zpos::open_day(shop, 1, "1", history.history.first_open_day, 0));
    }
};

// Made once for the whole run.
ReturnsShop& returns_shop() {
    static ReturnsShop b;
    return b;
}

// The 8 lines of sale number `turn`, spread over the catalogue as the
// history's are.
zpos::Draft draft_for(const zpos::bench::History& h, std::int64_t turn) {
    zpos::Draft d;
    d.outlet_id = 1;
    d.counter = "1";
    d.date = h.first_open_day;
    for (std::int64_t k = 0; k < kLines; ++k) {
        zpos::DraftLine l;
        l.item_id = 1 + ((turn * kLines + k) * 6007) % h.items;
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
    in.date = sale.date;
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
        const zpos::Draft draft = draft_for(b.history.history, ++b.turn);
        const auto t0 = Clock::now();
        auto saved = zpos::finalise_bill(b.shop, draft);
        const auto t1 = Clock::now();
        if (!saved) {
            failure = saved.error().text();
            state.SkipWithError(failure.c_str());
            break;
        }
        const auto t2 = Clock::now();
        auto done = undo(b.shop, *saved);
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
