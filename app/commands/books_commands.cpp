// Sub-commands of the Books link: its status, a posting run on demand and a
// period exported as two Tally XML files.
#include <string>

#include "books/books.h"
#include "books/tally_export.h"
#include "dispatch.h"
#include "file_write.h"
#include "shop/rights.h"
#include "shop/settings.h"

namespace zpos::cmd {

namespace {

// The folder and the name with one separator between them, or the bare name
// for no folder.
std::string in_folder(const std::string& dir, const std::string& name) {
    if (dir.empty()) return name;
    if (dir.back() == '/') return dir + name;
    return dir + "/" + name;
}

}  // namespace

void add_books_commands(CommandTable& table) {
    table.add("books_status", [](Call& c) -> Result<Json> {
        ZPOS_LET(auto settings, load_settings(c.shop()));
        Json pending = 0;
        Json open_error = nullptr;
        if (!settings.books_path.empty()) {
            // A company file that cannot be used is part of the status, not
            // a failure of it.
            auto count = count_books_pending(c.shop(), settings.books_path);
            if (count) {
                pending = *count;
            } else {
                pending = nullptr;
                open_error = count.error().text();
            }
        }
        ZPOS_LET(auto last_error, load_books_last_error(c.shop()));
        Json out = Json::object();
        out["detail"] = settings.books_detail;
        out["last_error"] = last_error;
        out["mode"] = settings.books_mode;
        out["open_error"] = open_error;
        out["path"] = settings.books_path;
        out["pending"] = pending;
        return out;
    });
    table.add("books_post", [](Call& c) -> Result<Json> {
        ZPOS_TRY(require_role(c.shop(), Action::Reports));
        ZPOS_LET(auto settings, load_settings(c.shop()));
        if (settings.books_path.empty()) return fail("Choose the ZAVRELO Books company file first.");
        return answer(books_post(c.shop(), settings.books_path));
    });
    table.add("export_tally", [](Call& c) -> Result<Json> {
        auto from = c.text("from");
        auto to = c.text("to");
        ZPOS_LET(auto exported, export_tally(c.shop(), from, to));
        auto dir = c.text("dir");
        const std::string period = from + "_" + to;
        const std::string masters_file = in_folder(dir, "POS-masters-" + period + ".xml");
        const std::string vouchers_file = in_folder(dir, "POS-vouchers-" + period + ".xml");
        // Each file is replaced whole, so an export that fails part way
        // leaves the earlier file of that name as it was.
        if (auto written = write_file_replacing(masters_file, exported.masters_xml); !written)
            return fail(written.error());
        if (auto written = write_file_replacing(vouchers_file, exported.vouchers_xml); !written)
            return fail(written.error());
        Json out = Json::object();
        out["masters_file"] = masters_file;
        out["vouchers"] = exported.vouchers;
        out["vouchers_file"] = vouchers_file;
        return out;
    });
}

}  // namespace zpos::cmd
