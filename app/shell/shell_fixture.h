// The state, router and folders that the shell's tests share: every test
// gets its own temporary folder, with XDG_DATA_HOME pointing inside it.
#pragma once

#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <regex>
#include <string>
#include <string_view>

#include <gtest/gtest.h>

#include "app_state.h"
#include "base/dates.h"
#include "dispatch.h"
#include "router.h"
#include "shop/test_fixture.h"

namespace zpos::shell::test {

using zpos::test::TempDir;

// Sets an environment variable for the life of the object, then puts back
// what was there.
class ScopedEnv {
public:
    ScopedEnv(const char* name, const std::string& value) : name_(name) {
        if (const char* was = std::getenv(name)) before_ = was;
        setenv(name, value.c_str(), 1);
    }
    ~ScopedEnv() {
        if (before_) setenv(name_, before_->c_str(), 1);
        else unsetenv(name_);
    }
    ScopedEnv(const ScopedEnv&) = delete;
    ScopedEnv& operator=(const ScopedEnv&) = delete;

private:
    const char* name_;
    std::optional<std::string> before_;
};

inline std::string read_file(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

inline void put_file(const std::filesystem::path& path, std::string_view bytes) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

// The form of the shop most tests create, as the page sends it.
inline constexpr const char* kShopForm =
    R"({"shop_name":"Corner Store","country":"IN","state_code":"27","tax_id":"27AAPFU0939F1ZV",)"
    R"("address":"1 Market Road, Pune","phone":"98200 00000","owner_name":"Asha","owner_pin":"1234",)"
    R"("outlet_name":"Main shop"})";

class ShellTest : public ::testing::Test {
protected:
    ShellTest() : xdg_("XDG_DATA_HOME", (dir.path() / "data").string()) { state.set_data_dir(application_data_dir()); }

    // One call through the router. "<dir>" in the arguments stands for the
    // test's folder; in the answer the folder, local timestamps and today's
    // date are masked as "<dir>", "<at>" and "<today>". An error comes back
    // as "ERR " and its text.
    std::string call(std::string_view command, std::string_view args_text) {
        auto answer = router.call(command, nlohmann::json::parse(unmask(args_text)));
        return mask(answer ? *answer : "ERR " + answer.error());
    }
    std::string pos(std::string_view cmd, std::string_view a_text) {
        return call("pos", fmt::format(R"({{"cmd":"{}","a":{}}})", cmd, a_text));
    }
    std::string create(std::string_view name) {
        return call("shop_create", fmt::format(R"({{"path":"<dir>/{}","shop":{}}})", name, kShopForm));
    }

    std::string unmask(std::string_view text) const {
        return std::regex_replace(std::string(text), std::regex("<dir>"), dir.path().string());
    }
    std::string mask(std::string text) const {
        std::string folder = dir.path().string();
        for (std::size_t at; (at = text.find(folder)) != std::string::npos;) text.replace(at, folder.size(), "<dir>");
        text = std::regex_replace(text, std::regex(R"(\d{4}-\d{2}-\d{2} \d{2}:\d{2}:\d{2})"), "<at>");
        std::string today = today_string();
        for (std::size_t at; (at = text.find(today)) != std::string::npos;) text.replace(at, today.size(), "<today>");
        return text;
    }

    std::filesystem::path file(std::string_view name) const { return dir.file(name); }
    std::filesystem::path prefs_file() const { return dir.path() / "data" / "com.drovantics.pos" / "prefs.json"; }

    TempDir dir;

private:
    ScopedEnv xdg_;

protected:
    AppState state;
    Router router{state};
};

}  // namespace zpos::shell::test
