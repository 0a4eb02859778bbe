/*
 * Drives the Books link and the Tally export through `pos`, against a real company file and real
 * files on disk. The fixture makes the company file but leaves the settings alone; a test adds
 * sales, points the settings at a path with `set_books`, and then compares the command's answer.
 * Posting tests go on to check the postings and audit rows, and export tests read the written
 * files back. Some steps change state of the whole process, namely the working folder, the file
 * size limit and a signal's handling, and put it back before the results are checked.
 */
#include <signal.h>
#include <sys/resource.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <iterator>

#include <gtest/gtest.h>

#include "dispatch_fixture.h"
#include "tq/company.h"

namespace zpos::cmd {
namespace {

namespace fs = std::filesystem;

// Kept without the "ERR " prefix because it turns up in two places: as the open_error value inside
// the status answer, and after "ERR " when posting is refused.
constexpr const char* kNoCompany = "could not open the ZAVRELO Books company file: not found: company file";

// A file that is missing or cannot be opened reads as empty text, so a search for expected content
// then fails instead of crashing the test.
std::string read_file(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

// Replaces whatever the file held. The stream closes on return, so the text is on file before the
// next command runs.
void put_file(const fs::path& path, std::string_view text) {
    std::ofstream out(path, std::ios::binary);
    out << text;
}

// Gives each test a shop with one item and a company file that the settings do not yet name, so
// the link starts out off and without a path.
class BooksCommands : public DispatchTest {
protected:
    BooksCommands() {
        exec("INSERT INTO items(code,name) VALUES('I1','Soap')");
        company = make_company("books.tqk", "tqk-test");
    }
    // Creates a company file in the test's folder and returns its path. The check is an EXPECT
    // because an ASSERT can only be used in a function that returns void.
    std::string make_company(std::string_view name, std::string_view prefix) {
        const std::string path = dir.file(name).string();
        auto db = test::must(sql::Connection::open(path, true));
        EXPECT_TRUE(tq::create_company(std::move(db), "Corner Store", "2024-04-01", "", "", prefix));
        return path;
    }
    // A cash sale of one 18% line of 100.00 on the date.
    void add_sale(std::string_view date) {
        // Raised before use, so the first sale is S1/1, the number that later checks look for.
        ++seq;
        // The line finds its bill through last_insert_rowid(). By the time the payment is inserted
        // that function gives the line's id instead, so the payment takes the highest bill id. The
        // total is 10000 plus 900 for each half of the 18% tax, which is 11800.
        exec(fmt::format(
            "INSERT INTO bills(kind,outlet_id,counter,number,fy,seq,date,user,tax_mode,gross,discount,taxable,cgst,"
            "sgst,igst,cess,round_off,total) VALUES('sale',1,'1','S1/{0}','2425',{0},'{1}','Asha','intra_state',"
            "10000,0,10000,900,900,0,0,0,11800);"
            "INSERT INTO bill_lines(bill_id,line_no,item_id,name,unit,qty,base_qty,price,gross,discount,taxable,"
            "tax_bp,cgst,sgst,igst,cess,total) VALUES(last_insert_rowid(),1,1,'Soap','pcs',1000,1000,10000,10000,0,"
            "10000,1800,900,900,0,0,11800);"
            "INSERT INTO payments(bill_id,mode,amount) VALUES((SELECT MAX(id) FROM bills),'cash',11800)",
            seq, date));
    }
    // Saves the settings through the command itself, so the callers log in first. The doubled
    // braces are literal braces to fmt. A failed ASSERT here leaves only this helper; the calling
    // test carries on.
    void set_books(std::string_view mode, std::string_view path) {
        ASSERT_EQ(pos("save_settings", fmt::format(R"({{"settings":{{"shop_name":"Corner Store","books_mode":"{}",)"
                                                   R"("books_path":"{}","books_detail":"per_bill"}}}})",
                                                   mode, path)),
                  "null");
    }
    // What the shop file holds that an export must leave alone.
    std::string shop_state() {
        // The meta table is compared by content, so a changed value shows up as well as an added
        // row; the other tables are only counted.
        return text_of(
            "SELECT (SELECT COUNT(*) FROM postings)||' '||(SELECT COUNT(*) FROM audit_log)||' '||"
            "(SELECT group_concat(key||'='||value,';') FROM meta)||' '||(SELECT COUNT(*) FROM bills)");
    }

    std::string company;
    int seq = 0;
};

// The three paths are a file that does not exist, the shop's own database, which opens but holds
// no company, and the real company file. For the first two, pending is null and not 0, because
// nothing could be counted; the last one counts both sales.
TEST_F(BooksCommands, TheLinksStatusInEachState) {
    // Status needs no right: it shows what the settings say.
    EXPECT_EQ(pos("books_status", "{}"),
              R"({"detail":"per_bill","last_error":"","mode":"off","open_error":null,"path":"","pending":0})");
    login();
    add_sale("2024-04-10");
    add_sale("2024-04-11");
    const struct {
        std::string path;
        std::string answer;
    } cases[] = {
        {"/books/corner.tqk", fmt::format(R"({{"detail":"per_bill","last_error":"","mode":"manual","open_error":"{}",)"
                                          R"("path":"/books/corner.tqk","pending":null}})",
                                          kNoCompany)},
        {dir.file("shop.zpos").string(),
         fmt::format(R"({{"detail":"per_bill","last_error":"","mode":"manual","open_error":"could not open the )"
                     R"(ZAVRELO Books company file: this file is not a ZAVRELO Books company file","path":"{}",)"
                     R"("pending":null}})",
                     dir.file("shop.zpos").string())},
        {company, fmt::format(R"({{"detail":"per_bill","last_error":"","mode":"manual","open_error":null,)"
                              R"("path":"{}","pending":2}})",
                              company)},
    };
    for (const auto& c : cases) {
        set_books("manual", c.path);
        EXPECT_EQ(pos("books_status", "{}"), c.answer) << c.path;
    }
    // Written straight into meta, since no failed posting happens in this test.
    exec("INSERT INTO meta(key,value) VALUES('books_last_error','Sales POS bill S1/1: refused')");
    EXPECT_NE(pos("books_status", "{}").find(R"("last_error":"Sales POS bill S1/1: refused")"), std::string::npos);
    // Only settings that cannot be read fail it.
    exec("UPDATE meta SET value=X'00' WHERE key='settings'");
    EXPECT_TRUE(pos("books_status", "{}").starts_with("ERR database error: "));
}

// Each step removes one reason for refusal to uncover the next: no login, then no path, then a
// path with no file. The first call lacks both a login and a path and is told to log in, which
// fixes the order of those two checks. The mode does not matter for posting on demand: "live"
// without a path is refused, and "off" with a good path posts.
TEST_F(BooksCommands, BooksPostRefusalsInOrder) {
    add_sale("2024-04-10");
    EXPECT_EQ(pos("books_post", "{}"), "ERR please log in first");
    login();
    ASSERT_EQ(pos("save_user", R"({"role":"cashier","id":0,"name":"Ravi","pin":"4321"})"), "2");
    for (const char* mode : {"off", "manual", "live"}) {
        set_books(mode, "");
        EXPECT_EQ(pos("books_post", "{}"), "ERR Choose the ZAVRELO Books company file first.") << mode;
    }
    set_books("off", "/books/corner.tqk");
    EXPECT_EQ(pos("books_post", "{}"), std::string("ERR ") + kNoCompany);
    set_books("off", company);
    // The company path is good by now, so the cashier's role is the only thing left to refuse. The
    // zero counts that follow show that none of the refused calls had posted anything.
    login("Ravi", "4321");
    EXPECT_EQ(pos("books_post", "{}"), "ERR Ravi cannot do this; ask the owner or a manager");
    EXPECT_EQ(int_of("SELECT COUNT(*) FROM postings"), 0);
    EXPECT_EQ(int_of("SELECT COUNT(*) FROM audit_log WHERE action='post'"), 0);

    login();
    EXPECT_EQ(pos("books_post", "{}"), R"({"errors":[],"needs_check":[],"posted":1,"skipped":0,"vouchers":1})");
    // The bill already has its postings row, so a second run finds nothing to do. It counts the
    // bill neither as posted nor as skipped.
    EXPECT_EQ(pos("books_post", "{}"), R"({"errors":[],"needs_check":[],"posted":0,"skipped":0,"vouchers":0})");
    EXPECT_EQ(int_of("SELECT COUNT(*) FROM postings"), 1);
}

// A folder given with or without a trailing slash must lead to the same file names. The state is
// taken after the login and the sale, so any difference at the end would come from the exports.
TEST_F(BooksCommands, ExportTallyNamesItsFilesFromTheDates) {
    login();
    add_sale("2024-04-10");
    const std::string folder = dir.path().string();
    const auto before = shop_state();
    const struct {
        std::string dir;
        std::string masters;
    } cases[] = {
        {folder, folder + "/POS-masters-2024-04-01_2024-04-30.xml"},
        {folder + "/", folder + "/POS-masters-2024-04-01_2024-04-30.xml"},
    };
    for (const auto& c : cases) {
        // Removed before each pass, so the masters file read below must have been written by this
        // pass and not by the one before.
        fs::remove(c.masters);
        const std::string answer =
            pos("export_tally", fmt::format(R"({{"from":"2024-04-01","to":"2024-04-30","dir":"{}"}})", c.dir));
        EXPECT_EQ(answer, fmt::format(R"({{"masters_file":"{}","vouchers":1,"vouchers_file":"{}"}})", c.masters,
                                      folder + "/POS-vouchers-2024-04-01_2024-04-30.xml"));
        EXPECT_NE(read_file(c.masters).find("<LEDGER NAME=\"Sales GST 18%\""), std::string::npos);
        EXPECT_NE(read_file(folder + "/POS-vouchers-2024-04-01_2024-04-30.xml").find("POS bill S1/1"),
                  std::string::npos);
    }
    // No folder: the bare names, in the working folder.
    const auto was = fs::current_path();
    fs::create_directory(dir.file("here"));
    // The working folder belongs to the whole process, so it is put back as soon as the command
    // has answered.
    fs::current_path(dir.file("here"));
    EXPECT_EQ(pos("export_tally", R"({"from":"2024-04-01","to":"2024-04-30","dir":""})"),
              R"({"masters_file":"POS-masters-2024-04-01_2024-04-30.xml","vouchers":1,)"
              R"("vouchers_file":"POS-vouchers-2024-04-01_2024-04-30.xml"})");
    fs::current_path(was);
    EXPECT_TRUE(fs::exists(dir.file("here/POS-masters-2024-04-01_2024-04-30.xml")));
    EXPECT_TRUE(fs::exists(dir.file("here/POS-vouchers-2024-04-01_2024-04-30.xml")));
    EXPECT_EQ(shop_state(), before);
}

// Both dates become part of the file names, so text such as "../../tmp/x" would otherwise point to
// another folder. They are checked before a name is built, and a missing date is refused as empty
// text. The last case has proper dates but no sale in May, and must not leave empty files behind.
TEST_F(BooksCommands, ExportTallyRefusesWhatIsNoDateAndWritesNothing) {
    login();
    add_sale("2024-04-10");
    const struct {
        const char* a;
        const char* answer;
    } cases[] = {
        {R"({"from":"../../tmp/x","to":"2024-04-30","dir":"<dir>"})",
         "ERR '../../tmp/x' is not a date (use YYYY-MM-DD)"},
        {R"({"from":"2024-04-01","to":"2024-04-30/../../x","dir":"<dir>"})",
         "ERR '2024-04-30/../../x' is not a date (use YYYY-MM-DD)"},
        {R"({"to":"2024-04-30","dir":"<dir>"})", "ERR '' is not a date (use YYYY-MM-DD)"},
        {R"({"from":"2024-05-01","to":"2024-05-31","dir":"<dir>"})", "ERR nothing to export in that period"},
    };
    for (const auto& c : cases) {
        std::string a = c.a;
        // Replaces the five characters of "<dir>". Each case has to contain it, because `replace`
        // throws when `find` returns npos.
        a.replace(a.find("<dir>"), 5, dir.path().string());
        EXPECT_EQ(pos("export_tally", a), c.answer) << c.a;
    }
    for (const auto& entry : fs::directory_iterator(dir.path()))
        EXPECT_FALSE(entry.path().filename().string().starts_with("POS-")) << entry.path();
}

// A second export of a period replaces both files; one that fails while
// writing leaves the earlier file whole.
TEST_F(BooksCommands, ExportTallyReplacesItsFilesWhole) {
    login();
    add_sale("2024-04-10");
    const fs::path masters = dir.file("POS-masters-2024-04-01_2024-04-30.xml");
    const fs::path vouchers = dir.file("POS-vouchers-2024-04-01_2024-04-30.xml");
    put_file(masters, "old masters");
    put_file(vouchers, "old vouchers");
    const std::string a = fmt::format(R"({{"from":"2024-04-01","to":"2024-04-30","dir":"{}"}})", dir.path().string());
    ASSERT_TRUE(pos("export_tally", a).starts_with("{"));
    const std::string first = read_file(masters);
    EXPECT_NE(first, "old masters");
    EXPECT_NE(read_file(vouchers), "old vouchers");

    add_sale("2024-04-11");
    // Puts the marker text back, so that a vouchers file touched by the failing export could be
    // told from an untouched one.
    put_file(vouchers, "old vouchers");
    struct sigaction ignore {
    }, before{};
    // By default SIGXFSZ ends the process when a write passes the size limit. With the signal
    // ignored, the write fails with an error that the command can report.
    ignore.sa_handler = SIG_IGN;
    ::sigaction(SIGXFSZ, &ignore, &before);
    rlimit was{};
    ::getrlimit(RLIMIT_FSIZE, &was);
    rlimit small = was;
    // Only the soft limit is lowered, to 64 bytes, so it can be raised again after the one call
    // that needs it.
    small.rlim_cur = 64;
    ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &small), 0);
    const std::string answer = pos("export_tally", a);
    ::setrlimit(RLIMIT_FSIZE, &was);
    ::sigaction(SIGXFSZ, &before, nullptr);
    EXPECT_EQ(answer, "ERR File too large (os error 27)");
    // The masters file is written first and fails, so the vouchers file is never reached. Both
    // still hold what they held before the call.
    EXPECT_EQ(read_file(masters), first);
    EXPECT_EQ(read_file(vouchers), "old vouchers");
}

}  // namespace
}  // namespace zpos::cmd
