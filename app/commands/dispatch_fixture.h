// The command layer over a real shop file: a shop made through the real
// create_shop, opened in a lock of its own with nobody logged in, and the
// `pos` call as the router makes it. For the tests of every area's
// sub-commands.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <utility>

#include <gtest/gtest.h>

#include "base/json_in.h"
#include "dispatch.h"
#include "shop/test_fixture.h"

namespace zpos::cmd {

// A shop file made through the real create_shop, opened in a lock of its own
// with nobody logged in.
class DispatchTest : public ::testing::Test {
protected:
    DispatchTest() {
        auto shop = test::must(test::create_shop_file(dir.file("shop.zpos"), test::india_shop()));
        EXPECT_TRUE(lock.replace(OpenShop{std::move(shop), "/shops/corner.zpos"}));
    }

    // The answer text, or "ERR " and the error text.
    std::string pos(std::string_view cmd, std::string_view a_text, const CommandTable& table = pos_commands()) {
        auto answer = pos_dispatch(lock, table, cmd, rec::parse_incoming(a_text).value());
        return answer ? *answer : "ERR " + answer.error();
    }

    // Runs fn on the open shop, under the lock, as a handler would.
    template <typename F>
    auto on_shop(F&& fn) {
        using R = decltype(fn(std::declval<Shop&>()));
        std::optional<R> out;
        auto ran = lock.with([&](std::optional<OpenShop>& open) -> std::expected<void, std::string> {
            out.emplace(fn(open->shop));
            return {};
        });
        EXPECT_TRUE(ran) << ran.error();
        return std::move(*out);
    }
    std::int64_t int_of(std::string_view sql) {
        return on_shop([&](Shop& s) { return test::int_of(s.db, sql); });
    }
    std::string text_of(std::string_view sql) {
        return on_shop([&](Shop& s) { return test::text_of(s.db, sql); });
    }
    void exec(std::string_view sql) {
        on_shop([&](Shop& s) {
            Result<void> done = s.db.exec(sql);
            EXPECT_TRUE(done) << done.error().text();
            return 0;
        });
    }

    // Logs in through the sub-command, as the page does.
    void login(std::string_view name = test::kOwnerName, std::string_view pin = test::kOwnerPin) {
        auto answer = pos("login", fmt::format(R"({{"name":"{}","pin":"{}"}})", name, pin));
        ASSERT_FALSE(answer.starts_with("ERR ")) << answer;
    }

    test::TempDir dir;
    ShopLock lock;
};

}  // namespace zpos::cmd
