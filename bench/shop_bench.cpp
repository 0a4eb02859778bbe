// Costs paid on every counter operation: reading the settings afresh, the
// cached statements behind it, and the tax split of a line.
#include <benchmark/benchmark.h>

#include <stdlib.h>

#include <filesystem>
#include <string>

#include "base/tax.h"
#include "shop/create_shop.h"
#include "shop/settings.h"
#include "shop/users.h"

namespace {

// A shop file in a fresh temporary folder, removed afterwards.
struct BenchShop {
    BenchShop() {
        std::string pattern = (std::filesystem::temp_directory_path() / "zpos-bench-XXXXXX").string();
        if (!mkdtemp(pattern.data())) std::abort();
        dir = pattern;
        auto db = zpos::db::Connection::open((dir / "bench.zpos").string(), true);
        if (!db) std::abort();
        auto made = zpos::create_shop(std::move(*db), zpos::NewShop{.shop_name = "Bench Store",
                                                                    .country = "IN",
                                                                    .state_code = "27",
                                                                    .tax_id = "27AAPFU0939F1ZV",
                                                                    .address = "",
                                                                    .phone = "",
                                                                    .owner_name = "Owner",
                                                                    .owner_pin = "1234",
                                                                    .outlet_name = "Main"});
        if (!made) std::abort();
        shop.emplace(std::move(*made));
    }
    ~BenchShop() {
        shop.reset();
        std::error_code ec;
        std::filesystem::remove_all(dir, ec);
    }
    std::filesystem::path dir;
    std::optional<zpos::Shop> shop;
};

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
