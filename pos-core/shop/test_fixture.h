// A shop made through the real create_shop in a fresh folder, for the tests
// of every area. Header only: the library's sources are every .cpp file
// beside it that is not a test.
#pragma once

#include <stdlib.h>

#include <cstdint>
#include <filesystem>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <type_traits>

#include <gtest/gtest.h>

#include "shop/create_shop.h"
#include "shop/outlets.h"
#include "shop/users.h"

namespace zpos::test {

// A new folder under the system's temporary directory, removed with all it
// holds when the object goes.
class TempDir {
public:
    TempDir() {
        std::string pattern = (std::filesystem::temp_directory_path() / "zpos-test-XXXXXX").string();
        if (!mkdtemp(pattern.data())) throw std::runtime_error("cannot make a temporary folder");
        path_ = pattern;
    }
    ~TempDir() {
        std::error_code ec;
        std::filesystem::remove_all(path_, ec);
    }
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;

    const std::filesystem::path& path() const { return path_; }
    std::filesystem::path file(std::string_view name) const { return path_ / name; }

private:
    std::filesystem::path path_;
};

// A valid GSTIN of Maharashtra (state 27).
inline constexpr const char* kShopGstin = "27AAPFU0939F1ZV";
inline constexpr const char* kOwnerName = "Asha";
inline constexpr const char* kOwnerPin = "1234";

// A registered shop in Maharashtra, India.
inline NewShop india_shop() {
    return NewShop{.shop_name = "Corner Store",
                   .country = "IN",
                   .state_code = "27",
                   .tax_id = kShopGstin,
                   .address = "1 Market Road, Pune",
                   .phone = "98200 00000",
                   .owner_name = kOwnerName,
                   .owner_pin = kOwnerPin,
                   .outlet_name = "Main shop"};
}

// The value (nothing for a void result), or an exception carrying the
// error's display text (which the test framework reports as the failure).
template <typename T>
T must(Result<T> result) {
    if (!result) throw std::runtime_error(result.error().text());
    if constexpr (!std::is_void_v<T>) return std::move(*result);
}
template <typename T>
T must(sql::Result<T> result) {
    return must(Result<T>(std::move(result)));
}

// Creates a new file at `file` and a shop in it.
inline Result<Shop> create_shop_file(const std::filesystem::path& file, const NewShop& form) {
    ZPOS_LET(auto db, db::Connection::open(file.string(), true));
    return create_shop(std::move(db), form);
}

// The first column of the first row of a query, for asserting what the file
// holds.
inline std::int64_t int_of(db::Connection& db, std::string_view sql) {
    auto st = must(db.prepare(sql));
    return must(st.one_int64());
}
inline std::string text_of(db::Connection& db, std::string_view sql) {
    auto st = must(db.prepare(sql));
    return must(st.one_text());
}

// A fresh shop per test with its owner logged in.
class ShopTest : public ::testing::Test {
protected:
    explicit ShopTest(const NewShop& form = india_shop())
        : shop(must(create_shop_file(dir.file("shop.zpos"), form))), owner_id(find_user_id(kOwnerName)) {
        login(kOwnerName);
    }

    // Puts the user of that name into the shop handle, as the command layer's
    // login does once the PIN matched.
    User login(std::string_view name) {
        shop.user = must(get_user(shop, find_user_id(name)));
        return *shop.user;
    }
    void logout() { shop.user.reset(); }

    // Adds a user through save_user acting as the owner; whoever was logged
    // in stays logged in.
    std::int64_t add_user(std::string_view name, Role role, std::string_view pin = "1234",
                          std::optional<std::int64_t> outlet_id = std::nullopt) {
        auto was = shop.user;
        shop.user = must(get_user(shop, owner_id));
        UserIn in;
        in.name = name;
        in.role = role;
        in.pin = pin;
        in.outlet_id = outlet_id;
        auto id = save_user(shop, in);
        shop.user = was;
        return must(std::move(id));
    }

    // Adds a second outlet "B" (prefixes S2/ and R2/) as whoever is logged in.
    std::int64_t add_branch(bool active = true) {
        return must(save_outlet(shop, Outlet{.id = 0,
                                             .code = "B",
                                             .name = "Branch",
                                             .address = "",
                                             .phone = "",
                                             .gstin = "",
                                             .state_code = "",
                                             .bill_prefix = "S2/",
                                             .return_prefix = "R2/",
                                             .active = active}));
    }

    std::int64_t int_of(std::string_view sql) { return test::int_of(shop.db, sql); }
    std::string text_of(std::string_view sql) { return test::text_of(shop.db, sql); }
    std::int64_t audit_rows() { return int_of("SELECT COUNT(*) FROM audit_log"); }

    TempDir dir;
    Shop shop;
    std::int64_t owner_id;

private:
    std::int64_t find_user_id(std::string_view name) {
        auto st = must(shop.db.prepare("SELECT id FROM users WHERE name=?1"));
        st.bind(1, name);
        auto id = must(st.maybe_int64());
        if (!id) throw std::runtime_error(fmt::format("no user named {}", name));
        return *id;
    }
};

}  // namespace zpos::test
