// The reports over three years of trade (bench/sales_history.h): the sales
// summary of a financial year (target: under 0.3 s at 1,000,000 bills), and
// the grouped sales and the GST rate-wise summary of one month. The grouped
// sales run through the `pos` sub-command, whose fixed groupings are the
// dispatcher's; the others call their operation. Each reports the bills of
// its period as `bills`.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <string>

#include <fmt/format.h>

#include "dispatch.h"
#include "reports/gst_rates.h"
#include "reports/sales.h"
#include "sales_history.h"
#include "shop/shop_file.h"
#include "shop/users.h"

namespace {

constexpr const char* kYearFrom = "2024-04-01";
constexpr const char* kYearTo = "2025-03-31";
constexpr const char* kMonthFrom = "2024-05-01";
constexpr const char* kMonthTo = "2024-05-31";

[[noreturn]] void give_up(const std::string& why) {
    std::fprintf(stderr, "reports bench: %s\n", why.c_str());
    std::abort();
}

void BM_SalesSummaryOfAYear(benchmark::State& state) {
    auto& history = zpos::bench::sales_history();
    for (auto _ : state) {
        auto summary = zpos::sales_summary(history.shop(), kYearFrom, kYearTo, 0);
        if (!summary) give_up(summary.error().text());
        benchmark::DoNotOptimize(summary->net_sales);
    }
    state.counters["bills"] = static_cast<double>(history.bills_between(kYearFrom, kYearTo));
}
BENCHMARK(BM_SalesSummaryOfAYear)->Unit(benchmark::kMillisecond);

void BM_SalesSummaryOfAYearAtOneOutlet(benchmark::State& state) {
    auto& history = zpos::bench::sales_history();
    for (auto _ : state) {
        auto summary = zpos::sales_summary(history.shop(), kYearFrom, kYearTo, 2);
        if (!summary) give_up(summary.error().text());
        benchmark::DoNotOptimize(summary->net_sales);
    }
    state.counters["bills"] = static_cast<double>(history.bills_between(kYearFrom, kYearTo));
}
BENCHMARK(BM_SalesSummaryOfAYearAtOneOutlet)->Unit(benchmark::kMillisecond);

void BM_GstRateSummaryOfAMonth(benchmark::State& state) {
    auto& history = zpos::bench::sales_history();
    for (auto _ : state) {
        auto summary = zpos::gst_rate_summary(history.shop(), kMonthFrom, kMonthTo);
        if (!summary) give_up(summary.error().text());
        benchmark::DoNotOptimize(summary->sales.size());
    }
    state.counters["bills"] = static_cast<double>(history.bills_between(kMonthFrom, kMonthTo));
}
BENCHMARK(BM_GstRateSummaryOfAMonth)->Unit(benchmark::kMillisecond);

// The history's file opened a second time, as the program opens a shop,
// with its owner logged in, behind the command layer's lock.
zpos::cmd::ShopLock& command_shop() {
    static zpos::cmd::ShopLock lock;
    static const bool ready = [] {
        auto& history = zpos::bench::sales_history();
        auto shop = zpos::open_shop_file(history.path().string());
        if (!shop) give_up(shop.error().text());
        if (auto used = zpos::start_using(*shop); !used) give_up(used.error().text());
        auto owner = zpos::get_user(*shop, 1);
        if (!owner) give_up(owner.error().text());
        shop->user = *owner;
        if (auto put = lock.replace(zpos::cmd::OpenShop{std::move(*shop), history.path().string()}); !put)
            give_up(put.error());
        return true;
    }();
    (void)ready;
    return lock;
}

void BM_GroupedOfAMonth(benchmark::State& state, const char* by) {
    auto& lock = command_shop();
    const auto a = zpos::rec::Json::parse(
        fmt::format(R"({{"from":"{}","to":"{}","outlet_id":0,"by":"{}"}})", kMonthFrom, kMonthTo, by));
    std::size_t size = 0;
    for (auto _ : state) {
        auto answer = zpos::cmd::pos_dispatch(lock, "grouped", a);
        if (!answer) give_up(answer.error());
        size = answer->size();
        benchmark::DoNotOptimize(size);
    }
    state.counters["bills"] = static_cast<double>(zpos::bench::sales_history().bills_between(kMonthFrom, kMonthTo));
    state.counters["answer_bytes"] = static_cast<double>(size);
}
BENCHMARK_CAPTURE(BM_GroupedOfAMonth, category, "category")->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_GroupedOfAMonth, staff, "staff")->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_GroupedOfAMonth, item, "item")->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_GroupedOfAMonth, hour, "hour")->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_GroupedOfAMonth, day, "day")->Unit(benchmark::kMillisecond);

}  // namespace
