// The demo shop as the page reaches it: built by shop_demo through the
// router, or built for a fixed day and then opened and read through `pos`.
#include <vector>

#include "app_commands.h"
#include "demo/demo.h"
#include "shell_fixture.h"

namespace zpos::shell::test {
namespace {

namespace fs = std::filesystem;
using nlohmann::json;

// The ShopInfo of a freshly built demo at `path`: keys in field order.
std::string demo_info(std::string_view path) {
    // The raw strings carry the delimiter "j" because the shop name ends in a bracket and a quote,
    // which would close a plain raw string early. Doubled braces come out of fmt::format as single
    // ones, and the path is the one value filled in. The \n sequences stay a backslash and an n,
    // as the router's JSON text has them. Key order matters to the tests that compare this as
    // text, and not to those that parse it first.
    return fmt::format(
        R"j({{"path":"{}","settings":{{"shop_name":"Demo Supermarket (sample data)",)j"
        R"j("legal_name":"Demo Supermarket (sample data)","address":"12 Sample Road, Jayanagar\nBengaluru 560041",)j"
        R"j("phone":"080 0000 0000","email":"","tax_id":"29ABCDE1234F1ZW","state_code":"29","country":"IN",)j"
        R"j("composition":false,"composition_rate_bp":100,"unregistered":false,"round_to":100,)j"
        R"j("allow_negative_stock":true,"block_expired":true,"require_day_open":true,"cashier_can_return":false,)j"
        R"j("upi_vpa":"your-shop@upi","upi_name":"Demo Supermarket","points_per_100":1,"point_value":100,)j"
        R"j("receipt_footer":"Sample bill from the ZAVRELO POS demo.\nThank you, visit again!","print_width":"80",)j"
        R"j("scale_prefix":"21","scale_code_digits":5,"scale_weight_digits":5,"expiry_alert_days":60,)j"
        R"j("books_mode":"off","books_path":"","books_detail":"per_bill"}},)j"
        R"j("outlets":[{{"id":1,"code":"M","name":"Jayanagar","address":"12 Sample Road, Jayanagar\nBengaluru 560041",)j"
        R"j("phone":"080 0000 0000","gstin":"29ABCDE1234F1ZW","state_code":"29","bill_prefix":"S1/",)j"
        R"j("return_prefix":"R1/","active":true}},{{"id":2,"code":"B","name":"Koramangala",)j"
        R"j("address":"5 Example Street, Koramangala\nBengaluru 560034","phone":"","gstin":"","state_code":"29",)j"
        R"j("bill_prefix":"S2/","return_prefix":"R2/","active":true}}],"users":["Owner","Tavi"],"prefs_outlet":0,)j"
        R"j("prefs_counter":""}})j",
        path);
}

// Adds two ways to talk to the fixture's router. `ask` skips the masking, so real dates and
// numbers can be compared as JSON, while `login` goes through `pos` and returns text, so a refusal
// shows as "ERR ...". Both act on the same AppState, so a login holds for the calls after it.
class ShopDemoTest : public ShellTest {
protected:
    // A sub-command's answer as JSON, unmasked; a refusal fails the test.
    json ask(std::string_view cmd, json a = json::object()) {
        // The request is built as JSON, not as text, so "<dir>" in an argument would not be
        // replaced here. Callers pass real paths and dates.
        auto answer = router.call("pos", json{{"cmd", cmd}, {"a", std::move(a)}});
        if (!answer) {
            // ADD_FAILURE records the failure without ending the test, which a function that
            // returns a value could not do with ASSERT. The null JSON returned next iterates as an
            // empty list.
            ADD_FAILURE() << cmd << ": " << answer.error();
            return json();
        }
        return json::parse(*answer);
    }
    std::string login(std::string_view name, std::string_view pin) {
        // dump() turns the pair into the JSON object text that `pos` pastes in as "a", with quotes
        // and escapes taken care of.
        return pos("login", json{{"name", name}, {"pin", pin}}.dump());
    }
};

// A refusal must change nothing. The test therefore lays out a file, a folder, a link that leads
// nowhere and an open shop, runs every refused call, and only then looks at the disk and the
// session.
TEST_F(ShopDemoTest, RefusesAPathThatHoldsAnything) {
    // A shop open with its login, which every refusal leaves as it was.
    ASSERT_EQ(create("open.zpos").substr(0, 9), R"({"path":")");
    // A successful answer is a JSON object and starts with "{", a refusal starts with "ERR", so
    // the first character is enough to tell them apart.
    ASSERT_EQ(pos("login", R"({"name":"Asha","pin":"1234"})").substr(0, 1), "{");
    put_file(file("taken.zpos"), "someone's file");
    fs::create_directory(file("folder.zpos"));
    // The link's target comes first and is never created, so following the link finds nothing
    // while the link itself exists.
    fs::create_symlink(file("target.zpos"), file("dangling.zpos"));
    const struct {
        const char* args;
        const char* answer;
    } cases[] = {
        {"{}", "ERR invalid args `path` for command `shop_demo`: command shop_demo missing required key path"},
        {R"({"path":7})",
         "ERR invalid args `path` for command `shop_demo`: invalid type: integer `7`, expected a string"},
        {R"({"path":"<dir>/nul\u0000.zpos"})", "ERR database error: file name contained an unexpected NUL byte"},
        {R"({"path":"<dir>/taken.zpos"})", "ERR a file already exists there"},
        {R"({"path":"<dir>/folder.zpos"})", "ERR a file already exists there"},
        {R"({"path":"<dir>/open.zpos"})", "ERR a file already exists there"},
        // Nothing there to examine, but the link is something: the exclusive
        // creation refuses it and makes nothing through it.
        {R"({"path":"<dir>/dangling.zpos"})", "ERR a shop file already exists at that location"},
        {R"({"path":"<dir>/no/such/folder.zpos"})", "ERR database error: unable to open database file"},
    };
    // `call` puts the real folder in for "<dir>" and masks it again in the answer, so the table
    // holds for whatever temporary folder this run got. EXPECT lets the remaining rows run after a
    // mismatch.
    for (const auto& c : cases) EXPECT_EQ(call("shop_demo", c.args), c.answer) << c.args;

    // A C string ends at its first NUL, so a path handed on unchecked would have created a file
    // called "nul".
    EXPECT_FALSE(fs::exists(file("nul")));
    EXPECT_EQ(read_file(file("taken.zpos")), "someone's file");
    EXPECT_TRUE(fs::is_directory(file("folder.zpos")));
    EXPECT_TRUE(fs::is_symlink(file("dangling.zpos")));
    // symlink_status does not follow links, so this looks at the name itself: nothing was created
    // through the dangling link.
    EXPECT_FALSE(fs::exists(fs::symlink_status(file("target.zpos"))));
    // These are the names SQLite gives its side files, which would be left next to the link if a
    // database had been opened under its name.
    for (const char* companion : {"dangling.zpos-wal", "dangling.zpos-shm", "dangling.zpos-journal"})
        EXPECT_FALSE(fs::exists(fs::symlink_status(file(companion)))) << companion;
    // The three keys stand side by side in the answer, so one search shows both that the same shop
    // is still open and that its user is still logged in.
    EXPECT_NE(pos("whoami", "{}").find(R"("path":"<dir>/open.zpos","today":"<today>","user":{"active":true,"id":1)"),
              std::string::npos);
    // Just the shop created at the start is listed, so a refused path is not remembered as recent.
    EXPECT_EQ(call("recent_shops", "{}"), R"(["<dir>/open.zpos"])");
}

TEST_F(ShopDemoTest, OpensTheBuiltShopAtTheLoginScreen) {
    // The whole answer is compared as text, with the masked path given to demo_info because `call`
    // masks the real one.
    EXPECT_EQ(call("shop_demo", R"({"path":"<dir>/demo.zpos"})"), demo_info("<dir>/demo.zpos"));
    // Building the demo opens it but logs nobody in: the user is null and every permission is
    // false.
    EXPECT_EQ(pos("whoami", "{}"),
              R"({"can":{"cancel":false,"items":false,"price":false,"purchase":false,"reports":false,)"
              R"("return":false,"settings":false,"stock":false,"users":false},"path":"<dir>/demo.zpos",)"
              R"("today":"<today>","user":null})");
    EXPECT_EQ(call("recent_shops", "{}"), R"(["<dir>/demo.zpos"])");
    // The demo's documents are today's, and its day is open at counter 1.
    EXPECT_EQ(ask("bills", {{"from", today_string()}, {"to", today_string()}, {"outlet_id", 0}, {"q", ""}}).size(), 7u);
    // The demo's own PIN constant is used, so the test follows if that PIN changes.
    EXPECT_EQ(login("Tavi", kDemoCashierPin).substr(0, 1), "{");
    // `ask` does not mask, so the session's date is compared with the real date and not with
    // "<today>".
    EXPECT_EQ(ask("current_session", {{"outlet_id", 1}, {"counter", "1"}})["date"], today_string());
    // The path is refused even though the file there is the very shop that is open.
    EXPECT_EQ(call("shop_demo", R"({"path":"<dir>/demo.zpos"})"), "ERR a file already exists there");
}

// Whichever step fails, the answer is its error, and the file goes with the
// companions the build made, so the same path can be tried again.
TEST_F(ShopDemoTest, AFailedBuildLeavesNoFileAndARetryWorks) {
    // The name belongs to the first round, where the failing step is 3, so that round alone starts
    // with a companion file already in place.
    put_file(file("demo3.zpos-shm"), "not ours");
    // Empty in the first round, when no shop has been opened yet. Later it names the shop that the
    // previous round's retry left open.
    std::string open_before;
    for (int failing : {3, 9, 17, 21}) {
        SCOPED_TRACE(failing);
        const std::string name = fmt::format("demo{}.zpos", failing);
        const std::string path = file(name).string();
        int last = 0;
        // Called directly because the router's command takes no step callback. It works on the
        // same `state` as the router, so `pos` below sees what the failed build did to the open
        // shop.
        auto failed = shop_demo(state, path, [&](int step) -> Result<void> {
            // Recording the step before deciding shows where the build stopped: if it went on
            // after a refused step, `last` would end up past `failing`.
            last = step;
            if (step == failing) return fail("stopped before step {}", step);
            return {};
        });
        // error() may be read only from a failed result, so a build that unexpectedly succeeds has
        // to end the test here.
        ASSERT_FALSE(failed);
        EXPECT_EQ(failed.error(), fmt::format("stopped before step {}", failing));
        EXPECT_EQ(last, failing);
        EXPECT_FALSE(fs::exists(fs::symlink_status(path)));
        EXPECT_FALSE(fs::exists(path + "-wal"));
        // A companion that was there before is not the build's to remove.
        if (failing == 3) {
            // Its content is compared as well, since a file removed and made anew would still
            // exist.
            EXPECT_EQ(read_file(path + "-shm"), "not ours");
        } else {
            EXPECT_FALSE(fs::exists(path + "-shm"));
        }
        EXPECT_FALSE(fs::exists(path + "-journal"));
        // A failed build leaves the shop that was open, open.
        if (!open_before.empty()) {
            EXPECT_NE(pos("whoami", "{}").find(fmt::format(R"("path":"<dir>/{}")", open_before)), std::string::npos);
        }
        open_before = name;

        // The retry runs at the path that just failed and opens the shop it builds, which the next
        // round expects to find open. In the first round it succeeds with the foreign companion
        // still there.
        EXPECT_EQ(call("shop_demo", fmt::format(R"({{"path":"<dir>/{}"}})", name)), demo_info("<dir>/" + name));
    }
}

// The figures a demo built on a fixed day shows through `pos`, worked out
// from its sample data by hand.
TEST_F(ShopDemoTest, HoldsTheSampleFigures) {
    // The expiries are month ends one and two years ahead. The second row covers the leap year:
    // from February 2027 they fall on 2028-02-29 and 2029-02-28. The two days lie in different
    // calendar years but in one financial year, so both give the same document numbers.
    const struct {
        const char* today;
        const char* first_expiry;
        const char* second_expiry;
    } days[] = {{"2026-12-27", "2027-12-31", "2028-12-31"}, {"2027-02-10", "2028-02-29", "2029-02-28"}};
    for (const auto& day : days) {
        SCOPED_TRACE(day.today);
        const std::string path = file(fmt::format("demo-{}.zpos", day.today)).string();
        { Shop built = zpos::test::must(create_demo_shop(path, day.today)); }
        // The built Shop's scope has ended by now, so the file is opened afresh and the figures
        // below are read from what was stored.
        ASSERT_EQ(call("shop_open", json{{"path", path}}.dump()).substr(0, 9), R"({"path":")");
        ASSERT_EQ(login("Owner", kDemoOwnerPin).substr(0, 1), "{");

        // Rows are flattened to "name amount" strings so that one comparison covers content, count
        // and order, and a mismatch prints in readable form.
        std::vector<std::string> dues;
        for (const auto& row : ask("dues_report"))
            dues.push_back(fmt::format("{} {}", row["name"].get<std::string>(), row["due"].get<std::int64_t>()));
        EXPECT_EQ(dues, (std::vector<std::string>{"Savora Hotel (sample) 263000", "Orin Palvek (sample) 18800"}));

        auto stock = [&](std::int64_t outlet) {
            std::vector<std::string> rows;
            for (const auto& row : ask("stock_report", {{"outlet_id", outlet}, {"low_only", false}})) {
                EXPECT_NE(row["code"], "BAG");
                // Items without stock at the outlet are left out, which is why the second outlet's
                // list comes down to two rows.
                if (row["qty"] == 0) continue;
                std::string variant = row["variant"];
                rows.push_back(fmt::format("{}{} {}", row["code"].get<std::string>(),
                                           variant.empty() ? "" : " " + variant, row["qty"].get<std::int64_t>()));
            }
            return rows;
        };
        // By item name; the carry bag is a service and has no stock.
        EXPECT_EQ(stock(1), (std::vector<std::string>{"CHG20 14000", "AMOX 19000", "SOAP 60000", "EARBT 9000",
                                                      "COLA 24000", "TSH M / Navy 6000", "TSH L / Navy 4000",
                                                      "TSH M / White 6000", "TSH L / White 6000", "TSH XL / White 6000",
                                                      "BISC 58000", "PARA 68000", "RICE5 52500", "SUGAR 38000",
                                                      "OIL1L 24000", "TEA250 19000", "MILK 26000", "TOOR 49000"}));
        EXPECT_EQ(stock(2), (std::vector<std::string>{"RICE5 20000", "OIL1L 10000"}));

        // The paracetamol sold on the prescription came from the batch that
        // expires first.
        const std::int64_t para = ask("scan", {{"code", "8900000000080"}})["item_id"];
        std::vector<std::string> batches;
        for (const auto& b : ask("batches", {{"item_id", para}, {"outlet_id", 1}}))
            batches.push_back(fmt::format("{} {} {}", b["batch_no"].get<std::string>(), b["expiry"].get<std::string>(),
                                          b["stock"].get<std::int64_t>()));
        // The batches add up to the item's row in the stock report above: 28000 + 40000 = 68000.
        // The sale shows in the first one.
        EXPECT_EQ(batches, (std::vector<std::string>{fmt::format("PB2401 {} 28000", day.first_expiry),
                                                     fmt::format("PB2409 {} 40000", day.second_expiry)}));

        // The day's documents, newest first, all in the financial year 2026-27.
        const json bills = ask("bills", {{"from", day.today}, {"to", day.today}, {"outlet_id", 0}, {"q", ""}});
        std::vector<std::string> numbers;
        for (const auto& b : bills)
            numbers.push_back(fmt::format("{} {} {}", b["number"].get<std::string>(), b["kind"].get<std::string>(),
                                          b["status"].get<std::string>()));
        // Returns count separately from sales, so the return is also number 00001, under its own
        // prefix. Newest first puts it at index 0 and sale n at index 7 - n: sale 6 is bills[1]
        // and sale 1 is bills[6].
        EXPECT_EQ(numbers, (std::vector<std::string>{"R1/2627/00001 return final", "S1/2627/00006 sale final",
                                                     "S1/2627/00005 sale final", "S1/2627/00004 sale final",
                                                     "S1/2627/00003 sale final", "S1/2627/00002 sale final",
                                                     "S1/2627/00001 sale final"}));
        // The fixed indexes below need all seven rows, and reading past the end of a const JSON
        // array is undefined, so a wrong count stops the test here.
        ASSERT_EQ(bills.size(), 7u);
        const json& bill1 = bills[6];
        EXPECT_EQ(bill1["total"], 37000);
        EXPECT_EQ(bill1["tendered"], 40000);
        EXPECT_EQ(bill1["change_due"], 3000);
        // The payment holds the amount kept, not the cash handed over: 40000 tendered less 3000
        // change is 37000.
        EXPECT_EQ(bill1["payments"], json::parse(R"([{"amount":37000,"mode":"cash","reference":""}])"));
        EXPECT_EQ(bills[1]["tax_mode"], "inter_state");
        const json& sample_return = bills[0];
        EXPECT_EQ(sample_return["original_number"], "S1/2627/00006");
        EXPECT_EQ(sample_return["store_credit_code"], "R1/2627/00001");
        // The credit goes by the return's own number. None of it has been spent, so what is left
        // equals the return's total.
        EXPECT_EQ(ask("store_credit_left", {{"code", "R1/2627/00001"}}), sample_return["total"]);

        const json held = ask("held_bills", {{"outlet_id", 1}, {"counter", "1"}});
        ASSERT_EQ(held.size(), 1u);
        EXPECT_EQ(held[0]["label"], "Customer went to get wallet");
        EXPECT_EQ(held[0]["lines"], 2);
        EXPECT_EQ(held[0]["user"], "Owner");

        // Parsed JSON is compared here, so key order does not matter. The empty path is harmless
        // because neither settings nor outlets contain it.
        EXPECT_EQ(ask("settings")["settings"], json::parse(demo_info(""))["settings"]);
        EXPECT_EQ(ask("outlets"), json::parse(demo_info(""))["outlets"]);
        EXPECT_EQ(ask("users"),
                  json::parse(R"([{"active":true,"id":1,"max_discount_bp":10000,"name":"Owner","outlet_id":null,)"
                              R"("role":"owner"},{"active":true,"id":2,"max_discount_bp":500,"name":"Tavi",)"
                              R"("outlet_id":null,"role":"cashier"}])"));
        // The next round opens another file, so this one is closed first and the login ends with
        // it.
        EXPECT_EQ(call("shop_close", "{}"), "null");
    }
}

}  // namespace
}  // namespace zpos::shell::test
