// A shop file made through the real create_shop in a fresh temporary folder,
// removed with the folder afterwards: the ground every benchmark fills.
#pragma once

#include <sqlite3.h>
#include <stdlib.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <initializer_list>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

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

// The yardstick a save is measured against: the same rows written straight
// through SQLite's own interface, with statements prepared once and owned
// here, in one transaction on the same connection.
class BareWriter {
public:
    explicit BareWriter(sqlite3* db) : db_(db) {}
    ~BareWriter() {
        for (sqlite3_stmt* st : statements_) sqlite3_finalize(st);
    }
    BareWriter(const BareWriter&) = delete;
    BareWriter& operator=(const BareWriter&) = delete;

protected:
    sqlite3_stmt* prepare(const char* sql) {
        sqlite3_stmt* st = nullptr;
        if (sqlite3_prepare_v3(db_, sql, -1, SQLITE_PREPARE_PERSISTENT, &st, nullptr) != SQLITE_OK)
            BenchShop::stop(sqlite3_errmsg(db_));
        statements_.push_back(st);
        return st;
    }
    static void bind(sqlite3_stmt* st, std::initializer_list<std::int64_t> values) {
        int at = 1;
        for (std::int64_t v : values) sqlite3_bind_int64(st, at++, v);
    }
    static bool run(sqlite3_stmt* st) {
        const bool done = sqlite3_step(st) == SQLITE_DONE;
        sqlite3_reset(st);
        return done;
    }
    bool begin() { return sqlite3_exec(db_, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr) == SQLITE_OK; }
    // Commits what went well, else rolls it all back; true when committed.
    bool finish(bool ok) {
        return sqlite3_exec(db_, ok ? "COMMIT" : "ROLLBACK", nullptr, nullptr, nullptr) == SQLITE_OK && ok;
    }

    sqlite3* db_;

private:
    std::vector<sqlite3_stmt*> statements_;
};

}  // namespace zpos::bench
