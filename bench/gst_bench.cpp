// The GST documents of one month of a busy shop: the GSTR-1 return and the
// HSN summary of July 2024 in the sales history (bench/sales_history.h) of
// ZPOS_BENCH_REPORT_BILLS bills over three years, about 28,000 of them in
// that month at 1,000,000. The label gives the month's bills and what the
// document came to.
#include <benchmark/benchmark.h>

#include <fmt/format.h>

#include "gst/gstr1.h"
#include "gst/hsn.h"
#include "sales_history.h"

namespace {

constexpr const char* kFrom = "2024-07-01";
constexpr const char* kTo = "2024-07-31";

void BM_Gstr1Month(benchmark::State& state) {
    auto& history = zpos::bench::sales_history();
    std::size_t bytes = 0;
    std::size_t warnings = 0;
    for (auto _ : state) {
        auto doc = zpos::gstr1_json(history.shop(), kFrom, kTo, "072024");
        if (!doc) {
            state.SkipWithError(doc.error().text().c_str());
            return;
        }
        bytes = doc->text.size();
        warnings = doc->warnings.size();
        benchmark::DoNotOptimize(doc);
    }
    state.SetLabel(fmt::format("{} bills of {}, {} bytes, {} warnings", history.bills_between(kFrom, kTo),
                               history.bills(), bytes, warnings));
}
BENCHMARK(BM_Gstr1Month)->Unit(benchmark::kMillisecond);

void BM_HsnSummaryMonth(benchmark::State& state) {
    auto& history = zpos::bench::sales_history();
    std::size_t rows = 0;
    for (auto _ : state) {
        auto summary = zpos::hsn_summary(history.shop(), kFrom, kTo);
        if (!summary) {
            state.SkipWithError(summary.error().text().c_str());
            return;
        }
        rows = summary->size();
        benchmark::DoNotOptimize(summary);
    }
    state.SetLabel(fmt::format("{} bills of {}, {} rows", history.bills_between(kFrom, kTo), history.bills(), rows));
}
BENCHMARK(BM_HsnSummaryMonth)->Unit(benchmark::kMillisecond);

}  // namespace
