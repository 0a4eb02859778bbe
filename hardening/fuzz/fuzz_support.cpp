/*
 * Gives fuzz targets their aborting checks, text marking, input splitting, a scratch folder and
 * shops in memory. The marking switch and the input name are shared by the whole process: they are
 * set before a target's entry runs, and the check and the marking functions read them. A sample
 * shop is built once in a file, copied into the pristine database and from there into the working
 * one. A failed check aborts, so code after it may rely on what it tested.
 */
#include "fuzz_support.h"

#include <sqlite3.h>
#include <stdlib.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <system_error>

#include "base/json_in.h"
#include "base/record.h"
#include "sample_shop.h"
#include "shop/shop_file.h"
#include "sql_marker.h"

namespace zpos::fuzz {

namespace {

// Built on the first call, because targets register from static initialisers in other source
// files, whose order against this one is not fixed.
std::vector<Target>& table() {
    static std::vector<Target> all;
    return all;
}

bool marking_on = false;
std::string input_name;

}  // namespace

bool register_target(std::string_view name, Entry entry) {
    table().push_back(Target{std::string(name), entry});
    return true;
}

const std::vector<Target>& targets() { return table(); }

void check(bool ok, std::string_view what, std::string_view detail) {
    if (ok) return;
    if (!input_name.empty())
        std::fprintf(stderr, "input %s%s\n", input_name.c_str(), marking_on ? " (its texts marked)" : "");
    // The precision form is needed because a string_view need not end in a null byte; the detail
    // is also cut to 2000 bytes.
    std::fprintf(stderr, "fuzz check failed: %.*s\n", static_cast<int>(what.size()), what.data());
    if (!detail.empty())
        std::fprintf(stderr, "  %.*s\n", static_cast<int>(std::min<std::size_t>(detail.size(), 2000)), detail.data());
    std::abort();
}

void set_input_name(std::string name) { input_name = std::move(name); }

void set_marking(bool on) { marking_on = on; }

std::string marked(std::string text) {
    if (marking_on) text += hardening::kSqlMarker;
    return text;
}

void mark_strings(nlohmann::json& value) {
    if (!marking_on) return;
    if (value.is_string()) {
        value.get_ref<std::string&>() += hardening::kSqlMarker;
    } else if (value.is_structured()) {
        // Iterating an object yields its values, so nested strings are reached at any depth;
        // numbers, booleans and null match neither branch.
        for (auto& child : value) mark_strings(child);
    }
}

std::vector<std::string> pieces(std::string_view input, std::size_t count) {
    std::vector<std::string> out;
    // Stops one short of `count` to leave room for the rest: "a", "b", "c" joined by 0x1F give "a"
    // and "b<0x1F>c" for 2, and "a", "b", "c", "" for 4.
    while (out.size() + 1 < count) {
        const auto cut = input.find('\x1f');
        if (cut == std::string_view::npos) break;
        out.emplace_back(input.substr(0, cut));
        input.remove_prefix(cut + 1);
    }
    out.emplace_back(input);
    out.resize(count);
    return out;
}

WorkFolder::WorkFolder() {
    std::string pattern = (std::filesystem::temp_directory_path() / "zpos-fuzz-XXXXXX").string();
    // mkdtemp replaces the X's in place, so the pattern must be a writable string and holds the
    // real name afterwards.
    check(mkdtemp(pattern.data()) != nullptr, "cannot make a temporary folder");
    path_ = pattern;
    check(::chdir(path_.c_str()) == 0, "cannot work in the temporary folder", path_.string());
}

WorkFolder::~WorkFolder() {
    std::error_code ec;
    std::filesystem::remove_all(path_, ec);
}

// Clears the contents but keeps the folder itself, which is the process's working directory.
void WorkFolder::empty() {
    std::error_code ec;
    for (auto it = std::filesystem::directory_iterator(path_, ec); !ec && it != std::filesystem::directory_iterator();
         it.increment(ec)) {
        // Separate from `ec`, so that one entry that cannot be removed does not end the loop.
        std::error_code removing;
        std::filesystem::remove_all(it->path(), removing);
    }
}

db::Connection memory_database() {
    auto db = db::Connection::open_memory();
    check(db.has_value(), "cannot open a database in memory");
    check(set_connection_options(*db).has_value(), "cannot set the connection options");
    return std::move(*db);
}

void copy_database(db::Connection& from, db::Connection& to) {
    sqlite3_backup* copy = sqlite3_backup_init(to.raw(), "main", from.raw(), "main");
    check(copy != nullptr, "cannot start copying the pristine shop", sqlite3_errmsg(to.raw()));
    const int stepped = sqlite3_backup_step(copy, -1);
    // Finishing comes before the check because it releases the backup handle, and it reports
    // errors of its own. The step of -1 copies all pages at once, so success is SQLITE_DONE, not
    // SQLITE_OK.
    const int finished = sqlite3_backup_finish(copy);
    check(stepped == SQLITE_DONE && finished == SQLITE_OK, "cannot copy the pristine shop", sqlite3_errmsg(to.raw()));
}

namespace {

// A shop file keeps its journal in WAL, which a database in memory cannot:
// the sample is made in a file once and copied into memory.
Shop made_sample_shop() {
    std::string folder = (std::filesystem::temp_directory_path() / "zpos-sample-XXXXXX").string();
    check(mkdtemp(folder.data()) != nullptr, "cannot make a temporary folder");
    Shop copy{memory_database(), {}};
    {
        // The inner block closes the file's connection before the folder is removed; only the copy
        // in memory and the user outlive it.
        auto file = db::Connection::open(folder + "/sample.zpos", true);
        check(file.has_value(), "cannot make the sample shop's file");
        auto shop = hardening::make_sample_shop(std::move(*file));
        check(shop.has_value(), "cannot make the sample shop", shop ? "" : shop.error());
        copy_database(shop->db, copy.db);
        copy.user = shop->user;
    }
    std::error_code ec;
    std::filesystem::remove_all(folder, ec);
    return copy;
}

}  // namespace

// Relies on `pristine_` being declared before `working_`: members are initialised in that order,
// and the working shop takes its user from the pristine one.
SampleShop::SampleShop() : pristine_(made_sample_shop()), working_{memory_database(), pristine_.user} {
    copy_database(pristine_.db, working_.db);
}

void check_no_transaction(Shop& shop, std::string_view after) {
    check(!shop.db.in_transaction(), "a call left a transaction open", after);
}

std::string marked_json_text(std::string_view text) {
    if (!marking_on) return std::string(text);
    auto value = rec::parse_incoming(text);
    // Text that does not parse goes on unchanged, so a target still meets malformed input while
    // marking.
    if (!value) return std::string(text);
    mark_strings(*value);
    return rec::dump_compact(rec::with_plain_numbers(*value));
}

}  // namespace zpos::fuzz
