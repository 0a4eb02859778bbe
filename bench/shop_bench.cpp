// Costs paid on every counter operation: reading the settings afresh, the
// cached statements behind it, and the tax split of a line.
#include <benchmark/benchmark.h>

#include <stdlib.h>

#include <filesystem>
#include <string>

#include "base/tax.h"
#include "bench_shop.h"
#include "shop/create_shop.h"
#include "shop/settings.h"
#include "shop/users.h"

namespace {

using zpos::bench::BenchShop;

void BM_LoadSettings(benchmark::State& state) {
    BenchShop b;
    for (auto _ : state) {
        auto s = zpos::load_settings(*b.shop);
        benchmark::DoNotOptimize(s);
    }
}
BENCHMARK(BM_LoadSettings);

void BM_CountryProfile(benchmark::State& state) {
    BenchShop b;
    auto settings = zpos::load_settings(*b.shop);
    for (auto _ : state) {
        const auto& p = zpos::country_profile(*settings);
        benchmark::DoNotOptimize(p);
    }
}
BENCHMARK(BM_CountryProfile);

void BM_SplitLineTax(benchmark::State& state) {
    std::int64_t amount = 11800;
    for (auto _ : state) {
        auto t = zpos::split_line_tax(amount, 1800, 1200, true, zpos::TaxMode::IntraState);
        benchmark::DoNotOptimize(t);
        ++amount;
    }
}
BENCHMARK(BM_SplitLineTax);

// Paid once per login and per PIN change, never in lists.
void BM_HashPin(benchmark::State& state) {
    for (auto _ : state) benchmark::DoNotOptimize(zpos::hash_pin("0123456789abcdef", "1234"));
}
BENCHMARK(BM_HashPin)->Unit(benchmark::kMillisecond);

}  // namespace
