#include "app_commands.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <functional>

#include "activation.h"
#include "base/dates.h"
#include "base/record.h"
#include "dispatch.h"
#include "file_write.h"
#include "prefs.h"
#include "shop/shop_file.h"

namespace zpos::shell {

namespace {

bool has_nul(std::string_view path) { return path.find('\0') != std::string_view::npos; }

// The refusal of a path no file can have, in the database's words.
std::string nul_byte_text() { return PosError::db("file name contained an unexpected NUL byte").text(); }

// Whether the file system reports an entry of any kind, links followed.
bool exists(const std::string& path) {
    struct stat info;
    return !has_nul(path) && ::stat(path.c_str(), &info) == 0;
}

bool exists_no_follow(const std::string& path) {
    struct stat info;
    return ::lstat(path.c_str(), &info) == 0;
}

Answer activated(AppState& state, const std::string& path, Shop shop) {
    auto info = activate_shop(state, path, std::move(shop));
    if (!info) return std::unexpected(info.error());
    return shop_info_text(*info);
}

// The files SQLite keeps beside a database while it works on it.
constexpr std::array<const char*, 3> kCompanions = {"-wal", "-shm", "-journal"};

// Removes a shop file this call created, with the companions that did not
// exist before it.
void remove_created(const std::string& path, const std::array<bool, kCompanions.size()>& existed_before) {
    ::unlink(path.c_str());
    for (std::size_t i = 0; i < kCompanions.size(); ++i)
        if (!existed_before[i]) ::unlink((path + kCompanions[i]).c_str());
}

// Makes a new shop file at `path` with `build`, which opens the file by its
// path and fills it. The file is made here, exclusively, so this call
// provably made the file it may later remove: anything found there by then
// (a file made since the caller looked, a dangling link, whose target is
// not created) is refused and left alone. When `build` fails, its
// connection has closed by the time it answers, and the file goes with the
// companions that were not there before, so a retry at the same path works.
std::expected<Shop, std::string> make_shop_file(const std::string& path, const std::function<Result<Shop>()>& build) {
    std::array<bool, kCompanions.size()> existed_before{};
    for (std::size_t i = 0; i < kCompanions.size(); ++i) existed_before[i] = exists_no_follow(path + kCompanions[i]);
    int fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
    if (fd < 0) {
        if (errno == EEXIST) return std::unexpected(std::string("a shop file already exists at that location"));
        return std::unexpected(cannot_make_shop_file().text());
    }
    ::close(fd);

    auto shop = build();
    if (!shop) {
        remove_created(path, existed_before);
        return std::unexpected(shop.error().text());
    }
    return std::move(*shop);
}

}  // namespace

Answer recent_shops(AppState& state) {
    rec::Json out = rec::Json::array();
    for (const auto& path : load_prefs(state).recent)
        if (exists(path)) out.push_back(path);
    return rec::dump_compact(out);
}

Answer shop_create(AppState& state, const std::string& path, const NewShop& form) {
    if (has_nul(path)) return std::unexpected(nul_byte_text());
    if (exists(path)) return std::unexpected(std::string("a shop file already exists at that location"));
    auto shop = make_shop_file(path, [&]() -> Result<Shop> {
        ZPOS_LET(auto db, db::Connection::open(path, false));
        return create_shop(std::move(db), form);
    });
    if (!shop) return std::unexpected(shop.error());
    // From here the file is a complete shop file; an activation that fails
    // leaves it for the user to open.
    return activated(state, path, std::move(*shop));
}

Answer shop_demo(AppState& state, const std::string& path, const DemoStepHook& before_step) {
    if (has_nul(path)) return std::unexpected(nul_byte_text());
    if (exists(path)) return std::unexpected(std::string("a file already exists there"));
    auto shop = make_shop_file(path, [&] { return create_demo_shop(path, today_string(), before_step); });
    if (!shop) return std::unexpected(shop.error());
    // A finished demo stays, as a created shop does, when activation fails.
    return activated(state, path, std::move(*shop));
}

Answer shop_open(AppState& state, const std::string& path) {
    if (!exists(path)) return std::unexpected(PosError::not_found("shop file").text());
    auto shop = open_shop_file(path);
    if (!shop) return std::unexpected(shop.error().text());
    // Activation switches it to the WAL journal once all it reads has read,
    // so a refused file is left exactly as it was found.
    return activated(state, path, std::move(*shop));
}

Answer shop_close(AppState& state) {
    if (auto r = state.open_shop().clear(); !r) return std::unexpected(r.error());
    return std::string("null");
}

Answer set_counter(AppState& state, std::int64_t outlet_id, const std::string& counter) {
    Prefs prefs = load_prefs(state);
    prefs.outlet_id = outlet_id;
    prefs.counter = counter;
    save_prefs(state, prefs);
    return std::string("null");
}

Answer write_file(const std::string& path, std::string_view text) {
    if (auto r = cmd::write_file_replacing(path, text); !r) return std::unexpected(r.error());
    return std::string("null");
}

Answer today_date() { return rec::dump_compact(rec::Json(today_string())); }

}  // namespace zpos::shell
