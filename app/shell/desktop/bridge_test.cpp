#include "bridge.h"

#include <gtest/gtest.h>

namespace zpos::desktop {
namespace {

using nlohmann::json;

TEST(Bridge, ReadsTheMessageOfThePage) {
    auto call = read_call(R"({"cmd":"pos","args":{"cmd":"whoami","a":{}}})");
    ASSERT_TRUE(call) << call.error();
    EXPECT_EQ(call->cmd, "pos");
    EXPECT_EQ(call->route, shell::Route::Router);
    EXPECT_EQ(call->args, json::parse(R"({"cmd":"whoami","a":{}})"));

    // A call without arguments gets an empty object, not null.
    for (const char* text : {R"({"cmd":"recent_shops"})", R"({"cmd":"recent_shops","args":null})"}) {
        auto bare = read_call(text);
        ASSERT_TRUE(bare) << text;
        EXPECT_EQ(bare->args, json::object()) << text;
    }
    // Arguments of another shape are passed on for the command to refuse.
    auto listed = read_call(R"({"cmd":"pos","args":[1,2]})");
    ASSERT_TRUE(listed);
    EXPECT_EQ(listed->args, json::parse("[1,2]"));
}

TEST(Bridge, RefusesMessagesOfAnotherShape) {
    for (const char* text :
         {"", "not json", "[]", "\"pos\"", "{}", R"({"cmd":5})", R"({"cmd":null,"args":{}})", R"({"command":"pos"})"}) {
        auto call = read_call(text);
        ASSERT_FALSE(call) << text;
        EXPECT_EQ(call.error(), "invalid message: expected {cmd, args}") << text;
    }
}

// Levels count from the message itself: {"cmd", "args": {"a": ...}} leaves
// the value of "a" 510 of the 512.
TEST(Bridge, RefusesAMessageThatNestsTooDeeply) {
    const auto message = [](std::size_t levels) {
        return R"({"cmd":"pos","args":{"cmd":"whoami","a":)" + std::string(levels, '[') + std::string(levels, ']') +
               "}}";
    };
    for (std::size_t levels : {std::size_t{200'000}, std::size_t{511}}) {
        auto call = read_call(message(levels));
        ASSERT_FALSE(call) << levels;
        EXPECT_EQ(call.error(), "the request nests too deeply") << levels;
    }
    auto call = read_call(message(510));
    ASSERT_TRUE(call) << call.error();
    EXPECT_EQ(call->args, json::parse(message(510))["args"]);
    // A message that goes wrong before it is too deep is the wrong shape.
    EXPECT_EQ(read_call("{\"cmd\" " + message(100'000)).error(), "invalid message: expected {cmd, args}");
}

TEST(Bridge, OnlyTheEmbeddedPageCounts) {
    for (const char* uri : {"zpos://app/", "zpos://app/index.html", "zpos://app/assets/index-1.js?x#y"})
        EXPECT_TRUE(is_embedded_page(uri)) << uri;
    for (const char* uri :
         {"", "zpos://app", "zpos://app.evil/", "zpos://apps/", "zpos://app:1/", "zpos://user@app/", "ZPOS://APP/",
          "zpos:app/", "about:blank", "file:///tmp/x.zpos", "https://wa.me/1", "data:text/html,x", "http://localhost/"})
        EXPECT_FALSE(is_embedded_page(uri)) << uri;
}

TEST(Bridge, ThePageIsServedForTheRoot) {
    EXPECT_EQ(asset_path("/"), "/index.html");
    EXPECT_EQ(asset_path("/index.html"), "/index.html");
    EXPECT_EQ(asset_path("/assets/index-1.css"), "/assets/index-1.css");
    EXPECT_EQ(asset_path(""), "");
}

}  // namespace
}  // namespace zpos::desktop
