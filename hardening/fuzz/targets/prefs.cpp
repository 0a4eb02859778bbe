// The preferences file: the input is the whole of "prefs.json". Reading it
// never fails; what it gives, written and read again, is the same; and a
// file it does not take gives exactly the defaults.
#include <fstream>
#include <string>
#include <string_view>

#include "app_state.h"
#include "base/record.h"
#include "fuzz_support.h"
#include "prefs.h"

namespace {

using zpos::fuzz::check;

void put_file(const std::filesystem::path& path, std::string_view bytes) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    check(out.good(), "cannot write the preferences file", path.string());
}

}  // namespace

ZPOS_FUZZ_TARGET("prefs") {
    static zpos::fuzz::WorkFolder folder;
    static zpos::shell::AppState state;
    static const bool dir_set = (state.set_data_dir(folder.path()), true);
    (void)dir_set;
    const auto path = zpos::shell::prefs_path(state);
    put_file(path, input);

    const zpos::shell::Prefs read = zpos::shell::load_prefs(state);
    check(read == zpos::rec::from_stored_text<zpos::shell::Prefs>(input).value_or(zpos::shell::Prefs{}),
          "the preferences read are not the ones the text holds");

    zpos::shell::save_prefs(state, read);
    const zpos::shell::Prefs again = zpos::shell::load_prefs(state);
    check(again == read, "the preferences written read back as others", zpos::shell::prefs_text(read));
}
