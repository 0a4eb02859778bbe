// The router's whole call, as the bridge hands it over: the input is the
// page's message {"cmd", "args"} read by the incoming parser, and the call
// runs on a copy of the sample shop made afresh for each input, the owner
// logged in, in a folder of its own. Commands that take a path are answered
// only for a relative path without "..", so nothing outside the folder is
// ever touched. Whatever the call, no exception may reach the open shop's
// lock, no transaction may stay open, an answer must be JSON and an error
// valid UTF-8.
#include <cstdio>
#include <cstdlib>
#include <optional>
#include <string>
#include <string_view>

#include "app_state.h"
#include "base/json_in.h"
#include "base/record.h"
#include "base/text.h"
#include "fuzz_support.h"
#include "router.h"

namespace {

using zpos::fuzz::check;
using zpos::rec::Json;

constexpr std::string_view kShopPath = "shop.zpos";

bool stays_inside(const Json& args, std::string_view key) {
    if (!args.is_object()) return true;
    auto it = args.find(key);
    if (it == args.end() || !it->is_string()) return true;
    const std::string& path = it->get_ref<const std::string&>();
    return !path.starts_with('/') && !path.starts_with("file:") && path.find("..") == std::string::npos;
}

// Whether every path the call would use stays in the working folder.
bool paths_stay_inside(std::string_view command, const Json& args) {
    constexpr struct {
        std::string_view command;
        std::string_view key;
    } kPathArguments[] = {
        {"shop_create", "path"}, {"shop_open", "path"}, {"shop_demo", "path"}, {"write_file", "path"}};
    constexpr struct {
        std::string_view cmd;
        std::string_view key;
    } kPosPathArguments[] = {{"backup", "dest"}, {"export_tally", "dir"}};
    for (const auto& p : kPathArguments)
        if (command == p.command && !stays_inside(args, p.key)) return false;
    if (command != "pos" || !args.is_object()) return true;
    auto cmd = args.find("cmd");
    auto a = args.find("a");
    if (cmd == args.end() || !cmd->is_string() || a == args.end()) return true;
    for (const auto& p : kPosPathArguments)
        if (cmd->get_ref<const std::string&>() == p.cmd && !stays_inside(*a, p.key)) return false;
    return true;
}

struct Harness {
    zpos::fuzz::WorkFolder folder;
    zpos::fuzz::SampleShop sample;
    // The working copy, lent to the open shop for each call.
    std::optional<zpos::Shop> working;
};

}  // namespace

ZPOS_FUZZ_TARGET("router") {
    static Harness h;
    auto message = zpos::rec::parse_incoming(input);
    if (!message || !message->is_object()) return;
    auto cmd = message->find("cmd");
    if (cmd == message->end() || !cmd->is_string()) return;
    const std::string command = cmd->get<std::string>();
    Json args = Json::object();
    if (auto a = message->find("args"); a != message->end()) args = *a;
    if (!paths_stay_inside(command, args)) return;
    zpos::fuzz::mark_strings(args);

    zpos::shell::AppState state;
    state.set_data_dir(h.folder.path() / "data");
    if (!h.working) h.working.emplace(zpos::Shop{zpos::fuzz::memory_database(), {}});
    zpos::fuzz::copy_database(h.sample.pristine().db, h.working->db);
    h.working->user = h.sample.pristine().user;
    const sqlite3* lent = h.working->db.raw();
    check(state.open_shop().replace({std::move(*h.working), std::string(kShopPath)}).has_value(),
          "cannot lend the shop");
    h.working.reset();

    zpos::shell::Router router(state);
    const auto answer = router.call(command, args);

    // ZPOS_FUZZ_SHOW=1 prints each call's answer, for reading what an input does.
    static const bool show = std::getenv("ZPOS_FUZZ_SHOW") != nullptr;
    if (show)
        std::fprintf(stderr, "%s -> %s\n", command.c_str(),
                     (answer ? *answer : "ERR " + answer.error()).substr(0, 300).c_str());

    check(!state.open_shop().poisoned(), "an exception reached the open shop's lock", command);
    if (answer) {
        check(zpos::rec::parse_incoming(*answer).has_value(), "the answer is not JSON", *answer);
    } else {
        check(zpos::valid_utf8(answer.error()), "the error text is not UTF-8", answer.error());
        check(!answer.error().starts_with("internal error"), "an exception reached the router", answer.error());
    }

    // The copy comes back unless the call closed it or opened another shop.
    (void)state.open_shop().with([&](std::optional<zpos::cmd::OpenShop>& open) -> std::expected<void, std::string> {
        if (open) zpos::fuzz::check_no_transaction(open->shop, command);
        if (open && open->shop.db.raw() == lent) {
            h.working.emplace(std::move(open->shop));
            open.reset();
        }
        return {};
    });
    (void)state.open_shop().clear();
    h.folder.empty();
}
