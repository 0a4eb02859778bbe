// A shop file made through the real create_shop in a fresh temporary folder,
// removed with the folder afterwards: the ground every benchmark fills.
#pragma once

#include <stdlib.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

#include "shop/create_shop.h"

namespace zpos::bench {

class BenchShop {
public:
    explicit BenchShop(std::string_view file_name = "bench.zpos") {
        std::string pattern = (std::filesystem::temp_directory_path() / "zpos-bench-XXXXXX").string();
        if (!mkdtemp(pattern.data())) stop("cannot make a temporary folder");
        dir = pattern;
        auto db = db::Connection::open((dir / file_name).string(), true);
        if (!db) stop(PosError(db.error()).text());
        auto made = create_shop(std::move(*db), NewShop{.shop_name = "Bench Store",
                                                        .country = "IN",
                                                        .state_code = "27",
                                                        .tax_id = "27AAPFU0939F1ZV",
                                                        .address = "",
                                                        .phone = "",
                                                        .owner_name = "Owner",
                                                        .owner_pin = "1234",
                                                        .outlet_name = "Main"});
        if (!made) stop(made.error().text());
        shop.emplace(std::move(*made));
    }
    ~BenchShop() {
        shop.reset();
        std::error_code ec;
        std::filesystem::remove_all(dir, ec);
    }
    BenchShop(const BenchShop&) = delete;
    BenchShop& operator=(const BenchShop&) = delete;

    // A benchmark whose ground cannot be laid measures nothing.
    [[noreturn]] static void stop(const std::string& why) {
        std::fprintf(stderr, "benchmark set-up failed: %s\n", why.c_str());
        std::abort();
    }

    std::filesystem::path dir;
    std::optional<Shop> shop;
};

}  // namespace zpos::bench
