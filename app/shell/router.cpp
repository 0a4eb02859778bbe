/*
 * Turns a command name and its JSON arguments into one answer or one error text. The router passes
 * both to the branch for that name, which reads its arguments in order and hands them to a shell
 * function or, for `pos`, to the sub-command table along with the open shop. Refusals come back as
 * values, and exceptions become error texts at the outer call.
 */
#include "router.h"

#include <algorithm>
#include <exception>
#include <new>

#include <fmt/format.h>

#include "app_commands.h"
#include "base/record.h"
#include "base/text.h"
#include "dispatch.h"
#include "page_protocol.h"

namespace zpos::shell {

namespace {

using rec::Json;

// Reads one named argument before the command runs: a missing key, a value
// of the wrong type or a record that does not read refuses the call. A value
// taken as any JSON is the one in `args`, never a copy, however big it is.
template <typename T>
std::expected<T, std::string> argument(const Json& args, std::string_view command, std::string_view key) {
    const Json* value = nullptr;
    // Arguments such as `[]` or `5` count as having no keys: `pos` then reports `cmd` missing,
    // while `today_date` still answers.
    if (args.is_object())
        if (auto it = args.find(key); it != args.end()) value = &*it;
    if (!value) return std::unexpected(missing_key(command, key));
    if constexpr (std::is_same_v<T, const Json*>) {
        return value;
    } else {
        T out{};
        if (auto reason = rec::Codec<T>::read_argument(*value, out))
            return std::unexpected(invalid_args(command, key, *reason));
        return out;
    }
}

// Expands to a return from the enclosing function, so arguments are read in the order written and
// the first bad one is reported. It needs `args` and `command` in scope.
#define ZPOS_ARG(type, name, key)                                \
    auto name##_arg = argument<type>(args, command, key);        \
    if (!name##_arg) return std::unexpected(name##_arg.error()); \
    auto& name = *name##_arg

Answer route(AppState& state, std::string_view command, const Json& args) {
    if (std::find(kRouterCommands.begin(), kRouterCommands.end(), command) == kRouterCommands.end())
        return std::unexpected(fmt::format("Command {} not found", command));
    if (command == "pos") {
        ZPOS_ARG(std::string, cmd, "cmd");
        // The pointer leads into the caller's `args`, which outlives the dispatch. A null value
        // still counts as given.
        ZPOS_ARG(const Json*, a, "a");
        return cmd::pos_dispatch(state.open_shop(), cmd, *a);
    }
    if (command == "recent_shops") return recent_shops(state);
    if (command == "shop_create") {
        ZPOS_ARG(std::string, path, "path");
        ZPOS_ARG(NewShop, shop, "shop");
        return shop_create(state, path, shop);
    }
    if (command == "shop_open") {
        ZPOS_ARG(std::string, path, "path");
        return shop_open(state, path);
    }
    if (command == "shop_demo") {
        ZPOS_ARG(std::string, path, "path");
        return shop_demo(state, path);
    }
    if (command == "shop_close") return shop_close(state);
    if (command == "set_counter") {
        ZPOS_ARG(std::int64_t, outlet_id, "outletId");
        ZPOS_ARG(std::string, counter, "counter");
        return set_counter(state, outlet_id, counter);
    }
    if (command == "write_file") {
        ZPOS_ARG(std::string, path, "path");
        ZPOS_ARG(std::string, text, "text");
        return write_file(path, text);
    }
    if (command == "today_date") return today_date();
    return std::unexpected(fmt::format("Command {} not found", command));
}

#undef ZPOS_ARG

// An error text may quote bytes read from a shop file; the page only ever
// gets valid UTF-8.
std::string valid_text(std::string text) {
    if (valid_utf8(text)) return text;
    // Writing the text as JSON and parsing it back swaps broken bytes for U+FFFD: 41 FF becomes A
    // and U+FFFD.
    return Json::parse(rec::dump_compact(Json(std::move(text)))).get<std::string>();
}

}  // namespace

Answer Router::call(std::string_view command, const nlohmann::json& args) {
    try {
        Answer answer = route(state_, command, args);
        if (!answer) return std::unexpected(valid_text(std::move(answer).error()));
        // `std::bad_alloc` derives from `std::exception`, so its handler has to come first.
        return answer;
    } catch (const std::bad_alloc&) {
        return std::unexpected(std::string("out of memory"));
    } catch (const std::exception& e) {
        // Formatting allocates and can throw again; the inner handler keeps that from escaping.
        try {
            return std::unexpected(fmt::format("internal error: {}", e.what()));
        } catch (...) {
            return std::unexpected(std::string("internal error"));
        }
    } catch (...) {
        return std::unexpected(std::string("internal error"));
    }
}

}  // namespace zpos::shell
