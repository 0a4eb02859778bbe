// The counter's lookups over a catalogue of a large shop: a scan of each
// kind of code and of one that names nothing, and the search typed at every
// keystroke. The catalogue is generated once (ZPOS_BENCH_ITEMS items,
// 100,000 unless set; bench_smoke sets a small number) into a shop file in
// a temporary folder.
#include <benchmark/benchmark.h>

#include "bench_shop.h"

#include <stdlib.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <optional>
#include <string>

#include "base/text.h"
#include "items/catalogue_fixture.h"
#include "items/search.h"
#include "shop/create_shop.h"

namespace {

std::int64_t catalogue_items() {
    const char* set = std::getenv("ZPOS_BENCH_ITEMS");
    if (!set || !*set) return 100000;
    return std::max<std::int64_t>(1, std::atoll(set));
}

struct Catalogue : zpos::bench::BenchShop {
    Catalogue() : BenchShop("catalogue.zpos") {
        auto filled = zpos::test::fill_catalogue(*shop, zpos::test::catalogue_size(catalogue_items()));
        if (!filled) {
            std::fprintf(stderr, "%s\n", filled.error().text().c_str());
            std::abort();
        }
        codes = std::move(*filled);
        codes.item_code = zpos::ascii_lower(codes.item_code);  // codes are found in any case
    }
    zpos::test::CatalogueCodes codes;
};

Catalogue& catalogue() {
    static Catalogue c;
    return c;
}

// A scan that should find something and does not is a broken benchmark.
void BM_Scan(benchmark::State& state, std::string zpos::test::CatalogueCodes::*kind) {
    Catalogue& c = catalogue();
    const std::string code = kind ? c.codes.*kind : "NOTHING-SCANNED";
    for (auto _ : state) {
        auto hit = zpos::scan(*c.shop, code);
        if (!hit || hit->has_value() != (kind != nullptr)) {
            state.SkipWithError("the scan did not answer as expected");
            break;
        }
        benchmark::DoNotOptimize(hit);
    }
}
BENCHMARK_CAPTURE(BM_Scan, item_code, &zpos::test::CatalogueCodes::item_code)->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(BM_Scan, item_barcode, &zpos::test::CatalogueCodes::item_barcode)->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(BM_Scan, variant_barcode, &zpos::test::CatalogueCodes::variant_barcode)
    ->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(BM_Scan, variant_sku, &zpos::test::CatalogueCodes::variant_sku)->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(BM_Scan, unit_barcode, &zpos::test::CatalogueCodes::unit_barcode)->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(BM_Scan, scale_label, &zpos::test::CatalogueCodes::scale_label)->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(BM_Scan, miss, nullptr)->Unit(benchmark::kMicrosecond);

// Limit 50 at one outlet, as the till asks.
void BM_SearchItems(benchmark::State& state, const char* text) {
    Catalogue& c = catalogue();
    std::size_t rows = 0;
    for (auto _ : state) {
        auto found = zpos::search_items(*c.shop, text, 1, 50);
        if (!found) {
            state.SkipWithError(found.error().text().c_str());
            break;
        }
        rows = found->size();
        benchmark::DoNotOptimize(found);
    }
    state.counters["rows"] = static_cast<double>(rows);
}
BENCHMARK_CAPTURE(BM_SearchItems, empty, "")->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_SearchItems, one_letter, "s")->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_SearchItems, common_trigram, "ric")->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_SearchItems, miss, "xyzzy")->Unit(benchmark::kMillisecond);

}  // namespace
