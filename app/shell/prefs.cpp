#include "prefs.h"

#include <fstream>
#include <iterator>
#include <system_error>

#include "file_write.h"

namespace zpos::shell {

std::filesystem::path prefs_path(const AppState& state) {
    auto dir = state.data_dir();
    if (!dir || dir->empty()) return {};
    return *dir / "prefs.json";
}

std::string prefs_text(const Prefs& prefs) {
    return rec::to_ordered(prefs).dump(2, ' ', false, rec::OrderedJson::error_handler_t::replace);
}

Prefs load_prefs(const AppState& state) {
    auto path = prefs_path(state);
    if (path.empty()) return {};
    std::ifstream in(path, std::ios::binary);
    if (!in) return {};
    std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    if (in.bad()) return {};
    return rec::from_stored_text<Prefs>(text).value_or(Prefs{});
}

void save_prefs(const AppState& state, const Prefs& prefs) {
    auto path = prefs_path(state);
    if (path.empty()) return;
    std::error_code ec;
    std::filesystem::create_directories(path.parent_path(), ec);
    (void)write_file_replacing(path.string(), prefs_text(prefs));
}

}  // namespace zpos::shell
