// The program's own small file, "prefs.json": the shop files activated most
// recently, and the outlet and counter last chosen at the login screen.
#pragma once

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "app_state.h"
#include "base/record.h"

namespace zpos::shell {

struct Prefs {
    std::vector<std::string> recent;  // most recent first, at most kMaxRecent
    std::int64_t outlet_id = 0;       // 0: none chosen
    std::string counter;              // "": none chosen

    bool operator==(const Prefs&) const = default;
};

inline constexpr std::size_t kMaxRecent = 8;

// The file's path in the application data directory; empty when that is not
// known, so reading gives the defaults and writing does nothing.
std::filesystem::path prefs_path(const AppState& state);

// The file's text: pretty, two-space indent, keys in field order, no newline
// after the closing brace.
std::string prefs_text(const Prefs& prefs);

// The preferences, or all the defaults when the file is missing, is not a
// plain file (a folder, a named pipe) or anything in it is unreadable (a
// partly good file keeps nothing). Never fails and never waits.
Prefs load_prefs(const AppState& state);

// Writes the whole file, making its folder first; a failure is not reported.
void save_prefs(const AppState& state, const Prefs& prefs);

}  // namespace zpos::shell

template <>
struct zpos::rec::Describe<zpos::shell::Prefs> {
    using P = zpos::shell::Prefs;
    static constexpr std::string_view name = "Prefs";
    static constexpr auto fields =
        std::make_tuple(field("recent", &P::recent), field("outlet_id", &P::outlet_id), field("counter", &P::counter));
};
