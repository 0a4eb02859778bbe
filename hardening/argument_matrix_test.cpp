// The malformed-argument matrix: every `pos` sub-command and every command
// of the router, each argument key in turn (and each field of a record
// argument, however deep) missing, null, of each wrong JSON type, out of
// range, empty, a megabyte long, not UTF-8 and a lone surrogate, and the
// whole argument as an array or a scalar, on a copy of the sample shop
// (sample_shop.h) made afresh whenever a case changed it. Each case must
// answer an error text or the documented lenient default:
//   - a text or integer read leniently reads as if the key were missing,
//     so the answer, the rows and the files are those of the key left out;
//   - an optional integer and a record refuse a value of the wrong kind
//     with "argument '{}': {}" naming the key, and so does a record for a
//     field of the wrong type;
//   - the router's own arguments refuse with its "invalid args" text;
//   - an argument that is not an object reads as one without keys.
// Where a case is refused, the shop file's rows (table by table) and the
// files of the folder are as they were; no case may take longer than the
// watchdog allows. The same bytes sent raw through the test server's
// request handling are answered 400 "the body is not JSON". Every text the
// matrix sends carries the SQL marker (sql_marker.h).
#include <sqlite3.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <condition_variable>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <limits>
#include <map>
#include <mutex>
#include <optional>
#include <regex>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include <fmt/format.h>
#include <gtest/gtest.h>

#include "app_state.h"
#include "base/dates.h"
#include "base/json_in.h"
#include "base/record.h"
#include "dispatch.h"
#include "router.h"
#include "sample_shop.h"
#include "shop/shop_file.h"
#include "shop/test_fixture.h"
#include "sql_marker.h"
#include "test_bridge.h"

namespace zpos::hardening {
namespace {

namespace fs = std::filesystem;
using Json = nlohmann::json;

// ---- the known-good arguments ----

struct Good {
    std::string_view command;
    std::string_view args;
};

// A call of every `pos` sub-command that works on the sample shop, for the
// matrix to change one key at a time. "<today>", "<bill 1>" and "<credit>"
// stand for today's date, the number of sale 1 and the sample's store
// credit code. A sub-command added to the dispatcher needs a line here.
constexpr Good kPosGood[] = {
    {"adjust_stock",
     R"({"outlet_id":1,"line":{"item_id":1,"variant_id":null,"batch_id":null,"qty":-250},"date":"<today>",)"
     R"("reason":"spilt"})"},
    {"audit_log", "{}"},
    {"backup", R"({"dest":"copy.zpos"})"},
    {"batches", R"({"item_id":3,"outlet_id":1})"},
    {"bill", R"({"id":1})"},
    {"bill_by_number", R"({"number":"<bill 1>"})"},
    {"bills", R"({"from":"2000-01-01","to":"2999-12-31","outlet_id":0,"q":"Meera"})"},
    {"books_post", "{}"},
    {"books_status", "{}"},
    {"cancel_bill", R"({"id":2,"reason":"wrong bill"})"},
    {"cash_move", R"({"outlet_id":1,"counter":"1","kind":"pay_in","amount":5000,"reason":"change"})"},
    {"categories", "{}"},
    {"close_day", R"({"id":2,"counted":0,"denominations":"500x0","note":"quiet day"})"},
    {"cmp08_summary", R"({"from":"2000-01-01","to":"2999-12-31"})"},
    {"create_return",
     R"({"ret":{"original_bill_id":1,"outlet_id":1,"counter":"1","date":"<today>","lines":[{"line_id":2,"qty":500}],)"
     R"("refund_mode":"cash","reason":"size"}})"},
    {"current_session", R"({"outlet_id":1,"counter":"1"})"},
    {"customer", R"({"id":1})"},
    {"customer_statement", R"({"id":1})"},
    {"day_summary", R"({"id":1})"},
    {"discard_held", R"({"id":1})"},
    {"dues_report", "{}"},
    {"einvoice_json", R"({"id":1,"vehicle":"MH12AB1234","distance":35})"},
    {"expiry_report", R"({"outlet_id":1,"until":"2031-12-31"})"},
    {"export_tally", R"({"from":"2000-01-01","to":"2999-12-31","dir":"."})"},
    {"finalise_bill",
     R"({"draft":{"outlet_id":1,"counter":"1","date":"<today>","customer_id":1,"customer_name":"Meera",)"
     R"("customer_phone":"98200 11111","customer_gstin":"","place_of_supply":"","lines":[{"item_id":1,)"
     R"("variant_id":null,"batch_id":null,"unit":"","qty":1000,"price":6000,"discount_bp":100,"discount":50,)"
     R"("serial":"S-9"}],"bill_discount":100,"bill_discount_bp":0,"payments":[{"mode":"cash","amount":10000,)"
     R"("reference":""}],"note":"paid","rx_ref":""}})"},
    {"find_customers", R"({"q":"mee","limit":5})"},
    {"grouped", R"({"from":"2000-01-01","to":"2999-12-31","outlet_id":0,"by":"item"})"},
    {"gst_rate_summary", R"({"from":"2000-01-01","to":"2999-12-31"})"},
    {"gstr1_json", R"({"from":"2000-01-01","to":"2999-12-31","fp":"042024"})"},
    {"held_bills", R"({"outlet_id":1,"counter":"1"})"},
    {"hold_bill",
     R"({"draft":{"outlet_id":1,"counter":"1","lines":[{"item_id":2,"variant_id":2,"qty":1000}]},"label":"table 5"})"},
    {"hsn_summary", R"({"from":"2000-01-01","to":"2999-12-31"})"},
    {"item", R"({"id":2})"},
    {"list_prices", R"({"list_id":1})"},
    {"login", R"({"name":"Asha","pin":"1234"})"},
    {"logout", "{}"},
    {"open_day", R"({"outlet_id":2,"counter":"1","date":"<today>","opening_cash":50000})"},
    {"outlets", "{}"},
    {"pay_supplier",
     R"({"id":1,"amount":2500,"mode":"cash","date":"<today>","outlet_id":1,"counter":"1","note":"cheque"})"},
    {"price_lists", "{}"},
    {"purchase", R"({"id":1})"},
    {"purchases", R"({"from":"2000-01-01","to":"2999-12-31"})"},
    {"quote",
     R"({"draft":{"outlet_id":1,"counter":"1","customer_id":1,"lines":[{"item_id":2,"variant_id":1,"unit":"box",)"
     R"("qty":1000},{"item_id":3,"batch_id":1,"qty":2000}],"payments":[{"mode":"points","amount":100}]}})"},
    {"recall_bill", R"({"id":1})"},
    {"receipt_text", R"({"id":1,"cols":32})"},
    {"receive_from_customer",
     R"({"id":1,"amount":5000,"mode":"upi","date":"<today>","outlet_id":1,"counter":"1","note":"part"})"},
    {"reminder_text", R"({"id":1})"},
    {"sales_summary", R"({"from":"2000-01-01","to":"2999-12-31","outlet_id":0})"},
    {"save_customer",
     R"({"customer":{"id":0,"code":"","name":"Zoya","phone":"98200 33333","email":"z@example.com","gstin":"",)"
     R"("state_code":"27","address":"4 Fort Road","price_list_id":1,"credit_limit":100000,"points":0,)"
     R"("active":true,"due":0,"opening_due":2500}})"},
    {"save_item",
     R"({"item":{"id":0,"code":"SOAP","name":"Soap","category":"Care","brand":"Lux","hsn":"3401","unit":"pcs",)"
     R"("loose":false,"tax_bp":1800,"cess_bp":0,"price_includes_tax":true,"price":3500,"mrp":3800,"cost":2000,)"
     R"("barcode":"8900000000059","track_batches":false,"reorder_level":5000,"rx_required":false,)"
     R"("warranty_months":0,"is_service":false,"scale_code":"","active":true,"variants":[{"id":0,"size":"100g",)"
     R"("colour":"","sku":"SOAP-100","barcode":"","price":null,"mrp":null,"active":true}],)"
     R"("units":[{"unit":"box","factor":12000,"price":39600,"barcode":""}]}})"},
    {"save_outlet", R"({"outlet":{"id":0,"code":"C","name":"Camp","address":"5 Camp Road","phone":"","gstin":"",)"
                    R"("state_code":"27","bill_prefix":"S3/","return_prefix":"R3/","active":true}})"},
    {"save_price_list", R"({"name":"Retail"})"},
    {"save_purchase",
     R"({"purchase":{"kind":"purchase","outlet_id":1,"counter":"1","supplier_id":1,"supplier_invoice":"M-2",)"
     R"("date":"<today>","lines":[{"item_id":3,"variant_id":null,"batch_id":null,"batch_no":"B2",)"
     R"("expiry":"2031-06","mrp":3300,"unit":"","qty":5000,"rate":2100,"discount":0,"tax_bp":null,)"
     R"("cess_bp":null,"sell_price":3100}],"paid":1000,"paid_mode":"cash"}})"},
    {"save_settings",
     R"({"settings":{"shop_name":"Corner Store","legal_name":"Corner Store Pvt Ltd","address":"1 Market Road",)"
     R"("phone":"98200 00000","email":"","tax_id":"27AAPFU0939F1ZV","state_code":"27","country":"IN",)"
     R"("composition":false,"composition_rate_bp":100,"unregistered":false,"round_to":100,)"
     R"("allow_negative_stock":true,"block_expired":true,"require_day_open":true,"cashier_can_return":false,)"
     R"("upi_vpa":"cornerstore@okaxis","upi_name":"","points_per_100":1,"point_value":100,)"
     R"("receipt_footer":"Thanks","print_width":"58","scale_prefix":"21","scale_code_digits":5,)"
     R"("scale_weight_digits":5,"expiry_alert_days":30,"books_mode":"off","books_path":"",)"
     R"("books_detail":"per_bill"}})"},
    {"save_supplier",
     R"({"supplier":{"id":0,"code":"","name":"Dairy","phone":"98200 44444","gstin":"","state_code":"29",)"
     R"("address":"6 Farm Road","active":true,"due":0,"opening_due":0}})"},
    {"save_user",
     R"({"role":"manager","id":0,"name":"Kiran","pin":"2468","max_discount_bp":1000,"outlet_id":1,"active":true})"},
    {"scan", R"({"code":"8900000000011"})"},
    {"search_items", R"({"q":"ri","outlet_id":1,"limit":10})"},
    {"sessions", R"({"from":"2000-01-01","to":"2999-12-31"})"},
    {"set_list_price", R"({"list_id":1,"item_id":2,"variant_id":1,"price":45000})"},
    {"settings", "{}"},
    {"stock_report", R"({"outlet_id":1,"low_only":true})"},
    {"store_credit_left", R"({"code":"<credit>"})"},
    {"supplier_statement", R"({"id":1})"},
    {"suppliers", R"({"q":"mi"})"},
    {"transfer_stock",
     R"({"from":1,"to":2,"date":"<today>","lines":[{"item_id":2,"variant_id":1,"batch_id":null,"qty":1000}],)"
     R"("note":"restock"})"},
    {"upi_qr", R"({"amount":12345,"note":"bill 1"})"},
    {"users", "{}"},
    {"whoami", "{}"},
};

// A call of every command of the router (kRouterCommands); a command added
// to the router needs a line here.
constexpr Good kRouterGood[] = {
    {"pos", R"({"cmd":"whoami","a":{}})"},
    {"recent_shops", "{}"},
    {"shop_create",
     R"({"path":"new.zpos","shop":{"shop_name":"New Store","country":"IN","state_code":"27","tax_id":"",)"
     R"("address":"7 New Road","phone":"","owner_name":"Nila","owner_pin":"1357","outlet_name":"Front"}})"},
    {"shop_open", R"({"path":"other.zpos"})"},
    {"shop_demo", R"({"path":"demo.zpos"})"},
    {"shop_close", "{}"},
    {"set_counter", R"({"outletId":2,"counter":"2"})"},
    {"write_file", R"({"path":"out.csv","text":"a,b\n"})"},
    {"today_date", "{}"},
};

// How a key is read, where its good value's JSON type does not say it: a
// text is read leniently as text, an integer as an integer, an object or
// array as a record.
enum class Reader { Text, Integer, OptionalInteger, Record, FlagUnlessFalse, FlagOnlyTrue };

constexpr struct {
    std::string_view command;
    std::string_view key;
    Reader reader;
} kReaders[] = {
    {"save_user", "outlet_id", Reader::OptionalInteger},
    {"set_list_price", "variant_id", Reader::OptionalInteger},
    {"save_user", "active", Reader::FlagUnlessFalse},
    {"stock_report", "low_only", Reader::FlagOnlyTrue},
};

Reader pos_reader(std::string_view command, std::string_view key, const Json& good) {
    for (const auto& r : kReaders)
        if (r.command == command && r.key == key) return r.reader;
    if (good.is_string()) return Reader::Text;
    if (good.is_number_integer()) return Reader::Integer;
    return Reader::Record;
}

// ---- the values tried ----

// The JSON kinds the readers tell apart.
enum class Kind { Null, Flag, Integer, Fraction, Text, List, Object, Beyond64 };

Kind kind_of(const Json& v) {
    if (rec::integer_beyond_64_bits(v)) return Kind::Beyond64;
    if (v.is_null()) return Kind::Null;
    if (v.is_boolean()) return Kind::Flag;
    if (v.is_number_integer()) return Kind::Integer;
    if (v.is_number_float()) return Kind::Fraction;
    if (v.is_string()) return Kind::Text;
    if (v.is_array()) return Kind::List;
    return Kind::Object;
}

struct Value {
    std::string label;
    std::optional<Json> json;  // none: the key left out
};

std::string with_marker(std::string text) { return text + std::string(kSqlMarker); }

// A megabyte of text made of the marker.
const std::string& megabyte_text() {
    static const std::string text = [] {
        std::string t;
        while (t.size() < (1u << 20)) t += kSqlMarker;
        return t;
    }();
    return text;
}

// Every value a key is given in turn; `good` adds the good text marked.
std::vector<Value> values_for(const Json& good) {
    std::vector<Value> v = {
        {"missing", std::nullopt},
        {"null", Json(nullptr)},
        {"true", Json(true)},
        {"false", Json(false)},
        {"the integer 7", Json(7)},
        {"the fraction 1.5", Json(1.5)},
        {"the text 7", Json(with_marker("7"))},
        {"an empty array", Json::array()},
        {"an array of 1", Json::array({1})},
        {"an empty object", Json::object()},
        {"an object", Json{{"k", with_marker("v")}}},
        {"2^63", Json(std::uint64_t{1} << 63)},
        {"-2^63-1", rec::parse_incoming("-9223372036854775809").value()},
        {"1e400", Json(std::numeric_limits<double>::infinity())},
        {"-0", Json(-0.0)},
        {"the largest integer", Json(std::numeric_limits<std::int64_t>::max())},
        {"the smallest integer", Json(std::numeric_limits<std::int64_t>::min())},
        {"an empty text", Json("")},
        {"a 1 MB text", Json(megabyte_text())},
        {"a text that is not UTF-8", Json(with_marker("\xff\xfe"))},
        {"a lone surrogate", Json(with_marker("\xed\xa0\x80"))},
    };
    if (good.is_string()) v.push_back({"the good text marked", Json(with_marker(good.get<std::string>()))});
    return v;
}

// The whole argument as something that is not an object.
std::vector<Value> whole_arguments() {
    return {{"an empty array", Json::array()},
            {"an array", Json::array({1, with_marker("x")})},
            {"a text", Json(with_marker("x"))},
            {"a number", Json(5)},
            {"null", Json(nullptr)},
            {"true", Json(true)}};
}

// ---- a path into the arguments ----

// Keys of objects and positions of arrays, outermost first.
using Path = std::vector<std::string>;

std::string path_text(const Path& path) {
    std::string out;
    for (const auto& p : path) out += (out.empty() ? "" : ".") + p;
    return out;
}

template <typename J>
J* at_path(J& root, const Path& path) {
    J* v = &root;
    for (const auto& p : path) {
        if (v->is_array()) v = &(*v)[static_cast<std::size_t>(std::stoul(p))];
        else v = &(*v)[p];
    }
    return v;
}

// `args` with the value at `path` replaced, or left out.
Json changed(const Json& args, const Path& path, const std::optional<Json>& value) {
    Json out = args;
    Path parent(path.begin(), path.end() - 1);
    Json* holder = at_path(out, parent);
    if (holder->is_array()) {
        const auto at = static_cast<std::size_t>(std::stoul(path.back()));
        if (value) (*holder)[at] = *value;
        else holder->erase(at);
    } else if (value) {
        (*holder)[path.back()] = *value;
    } else {
        holder->erase(path.back());
    }
    return out;
}

// Every field of a record argument, however deep: each key of an object and
// the first element of an array.
void field_paths(const Json& value, Path& path, std::vector<Path>& out) {
    if (value.is_object()) {
        for (auto it = value.begin(); it != value.end(); ++it) {
            path.push_back(it.key());
            out.push_back(path);
            field_paths(it.value(), path, out);
            path.pop_back();
        }
    } else if (value.is_array() && !value.empty()) {
        path.push_back("0");
        out.push_back(path);
        field_paths(value[0], path, out);
        path.pop_back();
    }
}

// Whether a record's reader must refuse `v` where the good value is `good`.
bool wrong_for_field(const Json& good, const Json& v) {
    const Kind g = kind_of(good);
    const Kind k = kind_of(v);
    if (k == Kind::Null) return false;  // an optional field takes it
    switch (g) {
        case Kind::Text: return k != Kind::Text;
        case Kind::Flag: return k != Kind::Flag;
        case Kind::Integer: return k != Kind::Integer && k != Kind::Beyond64;
        case Kind::Object: return k != Kind::Object && k != Kind::List;  // a record reads an array too
        case Kind::List: return k != Kind::List;
        default: return false;
    }
}

// ---- what a case leaves behind ----

const std::regex& timestamps() {
    static const std::regex re(R"(\d{4}-\d{2}-\d{2}[ T]\d{2}:\d{2}:\d{2}(\.\d+)?Z?)");
    return re;
}

// A scratch company's GUIDs are made afresh by every export.
const std::regex& guids() {
    static const std::regex re(R"(tqk-\d+-\d+-)");
    return re;
}

std::string masked(const std::string& text) {
    return std::regex_replace(std::regex_replace(text, timestamps(), "<at>"), guids(), "<guid>-");
}

// Where two texts first differ, for a message that stays short.
std::string first_difference(const std::string& a, const std::string& b) {
    const auto at = std::mismatch(a.begin(), a.end(), b.begin(), b.end()).first - a.begin();
    const auto from = static_cast<std::size_t>(std::max<std::ptrdiff_t>(0, at - 80));
    return fmt::format("\n  {}\n  {}", a.substr(from, 200), b.substr(std::min(from, b.size()), 200));
}

// Two texts equal once their timestamps and GUIDs are masked.
void expect_same_text(const std::string& a, const std::string& b, const std::string& what) {
    if (a == b) return;
    const std::string ma = masked(a);
    const std::string mb = masked(b);
    EXPECT_TRUE(ma == mb) << what << first_difference(ma, mb);
}

// Every row of every table of the shop file, read through a connection of
// its own (so it sees the file whatever the case did to the open shop) and
// by SQLite itself (so the matrix's reading is not among the texts the
// program compiled). The PIN salts and hashes, made afresh by every save
// of a PIN, read as "<secret>".
class RowDump {
public:
    explicit RowDump(const fs::path& file) {
        if (sqlite3_open_v2(file.c_str(), &db_, SQLITE_OPEN_READONLY, nullptr) != SQLITE_OK)
            throw std::runtime_error("cannot read the shop file");
    }
    ~RowDump() { sqlite3_close_v2(db_); }
    RowDump(const RowDump&) = delete;
    RowDump& operator=(const RowDump&) = delete;

    std::string rows() {
        std::string out;
        std::vector<std::string> tables;
        each_row("SELECT name FROM sqlite_master WHERE type='table' ORDER BY name", [&](sqlite3_stmt* st) {
            tables.emplace_back(reinterpret_cast<const char*>(sqlite3_column_text(st, 0)));
        });
        for (const auto& table : tables) {
            out += "== " + table + "\n";
            each_row("SELECT * FROM \"" + table + "\" ORDER BY rowid", [&](sqlite3_stmt* st) {
                for (int c = 0; c < sqlite3_column_count(st); ++c) {
                    const std::string_view column = sqlite3_column_name(st, c);
                    if (column == "pin_salt" || column == "pin_hash") {
                        out += "<secret>|";
                        continue;
                    }
                    switch (sqlite3_column_type(st, c)) {
                        case SQLITE_NULL: out += "NULL|"; break;
                        case SQLITE_INTEGER: out += fmt::format("{}|", sqlite3_column_int64(st, c)); break;
                        default:
                            out +=
                                fmt::format("{}'{}'|", sqlite3_column_type(st, c),
                                            std::string_view(reinterpret_cast<const char*>(sqlite3_column_text(st, c)),
                                                             static_cast<std::size_t>(sqlite3_column_bytes(st, c))));
                    }
                }
                out += '\n';
            });
        }
        return out;
    }

private:
    template <typename F>
    void each_row(const std::string& sql, F&& f) {
        sqlite3_stmt* st = nullptr;
        // A table without a rowid is read in its key's order.
        std::string text = sql;
        if (sqlite3_prepare_v2(db_, text.c_str(), -1, &st, nullptr) != SQLITE_OK) {
            text = sql.substr(0, sql.find(" ORDER BY rowid"));
            if (sqlite3_prepare_v2(db_, text.c_str(), -1, &st, nullptr) != SQLITE_OK)
                throw std::runtime_error(sqlite3_errmsg(db_));
        }
        int rc;
        while ((rc = sqlite3_step(st)) == SQLITE_ROW) f(st);
        sqlite3_finalize(st);
        if (rc != SQLITE_DONE) throw std::runtime_error(sqlite3_errmsg(db_));
    }
    sqlite3* db_ = nullptr;
};

struct Outcome {
    std::string answer;  // the answer, or "ERR " and the error text
    std::string rows;
    std::string files;
};

// ---- the matrix ----

class Matrix {
public:
    Matrix() : previous_dir_(fs::current_path()) {
        // Relative paths the cases send land in the case's own folder.
        fs::current_path(folder_.path());
        setenv("XDG_DATA_HOME", (folder_.path() / "data").c_str(), 1);
        state_.set_data_dir(folder_.path() / "data");
        {
            auto db = test::must(db::Connection::open((folder_.path() / "pristine.zpos").string(), true));
            auto made = make_sample_shop(std::move(db));
            if (!made) throw std::runtime_error(made.error());
            pristine_.emplace(std::move(*made));
        }
        owner_ = pristine_->user;
        // A second shop file for shop_open to open.
        if (auto copied = backup(*pristine_, (folder_.path() / "other.zpos").string()); !copied)
            throw std::runtime_error(copied.error().text());
        install();
        reader_.emplace(folder_.path() / "shop.zpos");
        pristine_rows_ = reader_->rows();
        pristine_files_ = files();

        placeholders_ = {
            {"<today>", today_string()},
            {"<bill 1>", test::text_of(pristine_->db, "SELECT number FROM bills WHERE id=1")},
            {"<credit>", test::text_of(pristine_->db, "SELECT code FROM store_credits LIMIT 1")},
        };
    }

    ~Matrix() {
        (void)state_.open_shop().clear();
        std::error_code ec;
        fs::current_path(previous_dir_, ec);
    }

    Json good_args(std::string_view text) const {
        std::string t(text);
        for (const auto& [mark, value] : placeholders_)
            for (std::size_t at; (at = t.find(mark)) != std::string::npos;) t.replace(at, mark.size(), value);
        return rec::parse_incoming(t).value();
    }

    // Runs one call of the router and puts everything back afterwards.
    Outcome run(std::string_view command, const Json& args) {
        ++cases_;
        Outcome out;
        watchdog_.start(command, &args);
        auto answer = router_.call(command, args);
        watchdog_.stop();
        out.answer = answer ? *answer : "ERR " + answer.error();
        out.rows = reader_->rows();
        out.files = files();
        restore(out);
        return out;
    }

    // A refused case changed nothing.
    void expect_unchanged(const Outcome& o, const std::string& what) {
        EXPECT_TRUE(o.rows == pristine_rows_)
            << what << ": refused with " << o.answer.substr(0, 300) << " but the shop's rows changed"
            << first_difference(o.rows, pristine_rows_);
        EXPECT_TRUE(o.files == pristine_files_)
            << what << ": refused with " << o.answer.substr(0, 300) << " but the folder changed"
            << first_difference(o.files, pristine_files_);
    }

    // The answer of a case is JSON, or an error whose case changed nothing.
    void expect_answer_or_refusal(const Outcome& o, const std::string& what) {
        if (o.answer.starts_with("ERR ")) {
            expect_unchanged(o, what);
        } else {
            EXPECT_TRUE(rec::parse_incoming(o.answer).has_value()) << what << ": the answer is not JSON";
        }
    }

    // Two cases that must have read the same. Texts are masked only where
    // they differ, which is rare and slow.
    void expect_same(const Outcome& o, const Outcome& as, const std::string& what, const std::string& like) {
        expect_same_text(o.answer, as.answer, what + " answers otherwise than " + like);
        expect_same_text(o.rows, as.rows, what + " leaves other rows than " + like);
        expect_same_text(o.files, as.files, what + " leaves other files than " + like);
    }

    std::size_t cases() const { return cases_; }

    shell::Router& router() { return router_; }
    const std::string& pristine_rows() const { return pristine_rows_; }

    // The rows as they are now, for the cases that do not go through run().
    std::string rows_now() { return reader_->rows(); }

private:
    // Stops the process, naming the case, when a case takes too long.
    class Watchdog {
    public:
        Watchdog() : thread_([this] { watch(); }) {}
        ~Watchdog() {
            {
                std::lock_guard lock(mutex_);
                stopping_ = true;
            }
            changed_.notify_all();
            thread_.join();
        }
        // The case now running; its arguments are read only if it hangs.
        void start(std::string_view command, const Json* args) {
            std::lock_guard lock(mutex_);
            command_ = command;
            args_ = args;
            started_ = std::chrono::steady_clock::now();
            changed_.notify_all();
        }
        void stop() {
            std::lock_guard lock(mutex_);
            args_ = nullptr;
        }

    private:
        void watch() {
            std::unique_lock lock(mutex_);
            while (!stopping_) {
                if (args_ && std::chrono::steady_clock::now() - started_ > std::chrono::seconds(60)) {
                    std::fprintf(stderr, "the case hangs: %.*s %s\n", static_cast<int>(command_.size()),
                                 command_.data(),
                                 rec::dump_compact(rec::with_plain_numbers(*args_)).substr(0, 300).c_str());
                    std::abort();
                }
                changed_.wait_for(lock, std::chrono::seconds(1));
            }
        }
        std::mutex mutex_;
        std::condition_variable changed_;
        bool stopping_ = false;
        std::string_view command_;
        const Json* args_ = nullptr;
        std::chrono::steady_clock::time_point started_;
        std::thread thread_;
    };

    // The files of the folder but the shop files, with the contents of the
    // small ones.
    std::string files() {
        std::string out;
        std::vector<fs::path> paths;
        for (auto it = fs::recursive_directory_iterator(folder_.path()); it != fs::recursive_directory_iterator(); ++it)
            paths.push_back(it->path());
        std::sort(paths.begin(), paths.end());
        for (const auto& p : paths) {
            const std::string name = fs::relative(p, folder_.path()).string();
            if (name.starts_with("shop.zpos") || name.starts_with("pristine.zpos") || name.starts_with("other.zpos"))
                continue;
            out += name;
            if (fs::is_regular_file(p) && fs::file_size(p) < 65536) {
                std::ifstream in(p, std::ios::binary);
                out += ": " + std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
            }
            out += '\n';
        }
        return out;
    }

    // The working shop file made a copy of the pristine one and opened as
    // the program opens a file, the owner logged in.
    void install() {
        (void)state_.open_shop().clear();
        const auto path = folder_.path() / "shop.zpos";
        {
            auto db = test::must(db::Connection::open(path.string(), true));
            sqlite3_backup* copy = sqlite3_backup_init(db.raw(), "main", pristine_->db.raw(), "main");
            if (!copy || sqlite3_backup_step(copy, -1) != SQLITE_DONE || sqlite3_backup_finish(copy) != SQLITE_OK)
                throw std::runtime_error("cannot copy the sample shop");
        }
        Shop shop = test::must(open_shop_file(path.string()));
        if (auto used = start_using(shop); !used) throw std::runtime_error(used.error().text());
        shop.user = owner_;
        lent_ = shop.db.raw();
        if (auto put = state_.open_shop().replace(cmd::OpenShop{std::move(shop), "shop.zpos"}); !put)
            throw std::runtime_error(put.error());
    }

    // Puts back what the case changed: the rows, the files, the open shop
    // and its login.
    void restore(const Outcome& o) {
        if (o.files != pristine_files_) {
            std::vector<fs::path> extra;
            for (auto it = fs::directory_iterator(folder_.path()); it != fs::directory_iterator(); ++it) {
                const std::string name = it->path().filename().string();
                if (!name.starts_with("shop.zpos") && !name.starts_with("pristine.zpos") &&
                    !name.starts_with("other.zpos"))
                    extra.push_back(it->path());
            }
            for (const auto& p : extra) fs::remove_all(p);
        }
        bool ours = false;
        (void)state_.open_shop().with([&](std::optional<cmd::OpenShop>& open) -> std::expected<void, std::string> {
            ours = open && open->shop.db.raw() == lent_;
            if (ours) open->shop.user = owner_;
            return {};
        });
        if (!ours || o.rows != pristine_rows_) install();
    }

    fs::path previous_dir_;
    test::TempDir folder_;
    shell::AppState state_;
    shell::Router router_{state_};
    std::optional<Shop> pristine_;
    std::optional<User> owner_;
    const sqlite3* lent_ = nullptr;
    std::optional<RowDump> reader_;
    std::string pristine_rows_;
    std::string pristine_files_;
    std::vector<std::pair<std::string, std::string>> placeholders_;
    std::size_t cases_ = 0;
    Watchdog watchdog_;
};

Json pos_call(std::string_view cmd, const Json& a) { return Json{{"cmd", std::string(cmd)}, {"a", a}}; }

std::string describe(std::string_view command, const Path& path, const Value& v) {
    return fmt::format("{} with {} {}", command, path_text(path), v.label);
}

// ---- the cases ----

class ArgumentMatrix : public ::testing::Test {
protected:
    static void SetUpTestSuite() { matrix_ = new Matrix(); }
    static void TearDownTestSuite() {
        std::printf("argument matrix: %zu cases\n", matrix_->cases());
        delete matrix_;
        matrix_ = nullptr;
    }
    static Matrix* matrix_;
};

Matrix* ArgumentMatrix::matrix_ = nullptr;

TEST_F(ArgumentMatrix, EveryCommandHasGoodArguments) {
    for (const auto& name : cmd::pos_commands().names()) {
        const bool listed =
            std::any_of(std::begin(kPosGood), std::end(kPosGood), [&](const Good& g) { return g.command == name; });
        EXPECT_TRUE(listed) << "the sub-command " << name
                            << " has no known-good arguments: add a call of it that works on the sample shop to "
                               "kPosGood in hardening/argument_matrix_test.cpp";
    }
    for (const auto& g : kPosGood)
        EXPECT_TRUE(cmd::pos_commands().find(g.command)) << g.command << " in kPosGood is no sub-command";
    for (const auto& name : shell::kRouterCommands) {
        const bool listed = std::any_of(std::begin(kRouterGood), std::end(kRouterGood),
                                        [&](const Good& g) { return g.command == name; });
        EXPECT_TRUE(listed) << "the command " << name
                            << " has no known-good arguments: add a call of it to kRouterGood in "
                               "hardening/argument_matrix_test.cpp";
    }
}

// The sub-commands whose good call is refused all the same: the sample shop
// is linked to no Books company file.
constexpr std::string_view kRefusedGood[] = {"books_post"};

// Each good call works as it is, so the cases around it start from a call
// that reaches the shop.
TEST_F(ArgumentMatrix, TheGoodCallsWork) {
    Matrix& m = *matrix_;
    for (const auto& g : kPosGood) {
        const Outcome o = m.run("pos", pos_call(g.command, m.good_args(g.args)));
        if (std::find(std::begin(kRefusedGood), std::end(kRefusedGood), g.command) != std::end(kRefusedGood)) continue;
        EXPECT_FALSE(o.answer.starts_with("ERR ")) << g.command << ": " << o.answer;
    }
    for (const auto& g : kRouterGood) {
        const Outcome o = m.run(g.command, m.good_args(g.args));
        EXPECT_FALSE(o.answer.starts_with("ERR ")) << g.command << ": " << o.answer;
    }
}

TEST_F(ArgumentMatrix, SubCommands) {
    Matrix& m = *matrix_;
    for (const auto& g : kPosGood) {
        if (!cmd::pos_commands().find(g.command)) continue;
        const Json good = m.good_args(g.args);
        const Outcome no_keys = m.run("pos", pos_call(g.command, Json::object()));
        m.expect_answer_or_refusal(no_keys, fmt::format("{} without arguments", g.command));
        for (const auto& whole : whole_arguments()) {
            const std::string what = fmt::format("{} with the argument {}", g.command, whole.label);
            m.expect_same(m.run("pos", pos_call(g.command, *whole.json)), no_keys, what, "no argument at all");
        }
        for (auto it = good.begin(); it != good.end(); ++it) {
            const std::string key = it.key();
            const Path path{key};
            const Reader reader = pos_reader(g.command, key, it.value());
            const Outcome missing = m.run("pos", pos_call(g.command, changed(good, path, std::nullopt)));
            m.expect_answer_or_refusal(missing, describe(g.command, path, {"missing", {}}));
            for (const auto& v : values_for(it.value())) {
                if (!v.json) continue;
                const std::string what = describe(g.command, path, v);
                const Outcome o = m.run("pos", pos_call(g.command, changed(good, path, v.json)));
                const Kind k = kind_of(*v.json);
                const std::string refusal = fmt::format("ERR argument '{}': ", key);
                switch (reader) {
                    case Reader::Text:
                        if (k == Kind::Text) m.expect_answer_or_refusal(o, what);
                        else m.expect_same(o, missing, what, "the key left out");
                        break;
                    case Reader::Integer:
                        if (k == Kind::Integer &&
                            !(v.json->is_number_unsigned() && v.json->get<std::uint64_t>() > std::uint64_t{INT64_MAX}))
                            m.expect_answer_or_refusal(o, what);
                        else m.expect_same(o, missing, what, "the key left out");
                        break;
                    case Reader::OptionalInteger:
                        if (k == Kind::Null) {
                            m.expect_same(o, missing, what, "the key left out");
                        } else if (k == Kind::Integer && !v.json->is_number_unsigned()) {
                            m.expect_answer_or_refusal(o, what);
                        } else {
                            EXPECT_TRUE(o.answer.starts_with(refusal))
                                << what << " answers " << o.answer.substr(0, 300);
                            m.expect_unchanged(o, what);
                        }
                        break;
                    case Reader::Record:
                        if (k == Kind::List || k == Kind::Object) {
                            m.expect_answer_or_refusal(o, what);
                        } else {
                            EXPECT_TRUE(o.answer.starts_with(refusal))
                                << what << " answers " << o.answer.substr(0, 300);
                            m.expect_unchanged(o, what);
                        }
                        break;
                    case Reader::FlagUnlessFalse:
                        if (k == Kind::Flag && !v.json->get<bool>()) m.expect_answer_or_refusal(o, what);
                        else m.expect_same(o, missing, what, "the key left out");
                        break;
                    case Reader::FlagOnlyTrue:
                        if (k == Kind::Flag && v.json->get<bool>()) m.expect_answer_or_refusal(o, what);
                        else m.expect_same(o, missing, what, "the key left out");
                        break;
                }
            }
            if (reader == Reader::Record) {
                // A missing record fails like any value that is no record.
                EXPECT_TRUE(missing.answer.starts_with(fmt::format("ERR argument '{}': ", key)))
                    << g.command << " without " << key << " answers " << missing.answer.substr(0, 300);
                std::vector<Path> fields;
                Path at{key};
                field_paths(it.value(), at, fields);
                for (const auto& field : fields) {
                    const Json& field_good = *at_path(good, field);
                    for (const auto& v : values_for(field_good)) {
                        const std::string what = describe(g.command, field, v);
                        const Outcome o = m.run("pos", pos_call(g.command, changed(good, field, v.json)));
                        if (v.json && wrong_for_field(field_good, *v.json)) {
                            EXPECT_TRUE(o.answer.starts_with(fmt::format("ERR argument '{}': ", key)))
                                << what << " answers " << o.answer.substr(0, 300);
                            m.expect_unchanged(o, what);
                        } else {
                            m.expect_answer_or_refusal(o, what);
                        }
                    }
                }
            }
        }
    }
}

TEST_F(ArgumentMatrix, ApplicationCommands) {
    Matrix& m = *matrix_;
    for (const auto& g : kRouterGood) {
        const Json good = m.good_args(g.args);
        const Outcome no_keys = m.run(g.command, Json::object());
        m.expect_answer_or_refusal(no_keys, fmt::format("{} without arguments", g.command));
        for (const auto& whole : whole_arguments()) {
            const std::string what = fmt::format("{} with the arguments {}", g.command, whole.label);
            m.expect_same(m.run(g.command, *whole.json), no_keys, what, "no arguments at all");
        }
        for (auto it = good.begin(); it != good.end(); ++it) {
            const std::string key = it.key();
            const Path path{key};
            const std::string refusal = fmt::format("ERR invalid args `{}` for command `{}`: ", key, g.command);
            for (const auto& v : values_for(it.value())) {
                const std::string what = describe(g.command, path, v);
                const Outcome o = m.run(g.command, changed(good, path, v.json));
                if (g.command == "pos" && key == "a") {
                    // Any value: an argument that is no object reads as one
                    // without keys, and whoami reads none.
                    if (v.json) m.expect_answer_or_refusal(o, what);
                    else EXPECT_EQ(o.answer, refusal + "command pos missing required key a") << what;
                    continue;
                }
                if (!v.json) {
                    EXPECT_EQ(o.answer, fmt::format("{}command {} missing required key {}", refusal, g.command, key))
                        << what;
                    m.expect_unchanged(o, what);
                } else if (wrong_for_field(it.value(), *v.json) || kind_of(*v.json) == Kind::Null ||
                           (it.value().is_number_integer() &&
                            (kind_of(*v.json) == Kind::Beyond64 || v.json->is_number_unsigned()))) {
                    EXPECT_TRUE(o.answer.starts_with(refusal)) << what << " answers " << o.answer.substr(0, 300);
                    m.expect_unchanged(o, what);
                } else {
                    m.expect_answer_or_refusal(o, what);
                }
            }
            if (!it.value().is_object()) continue;
            std::vector<Path> fields;
            Path at{key};
            field_paths(it.value(), at, fields);
            for (const auto& field : fields) {
                const Json& field_good = *at_path(good, field);
                for (const auto& v : values_for(field_good)) {
                    const std::string what = describe(g.command, field, v);
                    const Outcome o = m.run(g.command, changed(good, field, v.json));
                    if (!v.json || (wrong_for_field(field_good, *v.json) || kind_of(*v.json) == Kind::Null)) {
                        EXPECT_TRUE(o.answer.starts_with(refusal)) << what << " answers " << o.answer.substr(0, 300);
                        m.expect_unchanged(o, what);
                    } else {
                        m.expect_answer_or_refusal(o, what);
                    }
                }
            }
        }
    }
}

// The bytes the readers never see: a text that is not UTF-8, or a lone
// surrogate, written into the body itself, in place of each value of each
// call. The test server's request handling refuses the body before any
// command runs.
TEST_F(ArgumentMatrix, BodyBytesThatAreNotJson) {
    Matrix& m = *matrix_;
    shell::TestBridge bridge(shell::TestBridgeOptions{
        .router = [&](std::string_view command, const Json& args) { return m.router().call(command, args); },
        .own_origin = "http://127.0.0.1:1",
        .files = nullptr,
        .content_security_policy = "",
        .check_args = nullptr,
    });
    constexpr std::string_view kPlaceholder = "\x01placeholder\x01";
    const std::string quoted = rec::dump_compact(Json(std::string(kPlaceholder)));
    constexpr std::string_view kBytes[] = {"\"\xff\xfe\"", "\"\\ud800\"", "\"\\udc00x\"", "\"\xed\xa0\x80\"",
                                           "\"\xc0\xaf\""};
    std::size_t bodies = 0;
    auto send = [&](std::string_view command, const Json& args, const std::string& what) {
        std::vector<Path> paths;
        Path at;
        field_paths(args, at, paths);
        for (const auto& path : paths) {
            const Json message =
                Json{{"cmd", std::string(command)}, {"args", changed(args, path, Json(std::string(kPlaceholder)))}};
            const std::string text = rec::dump_compact(message);
            const auto hole = text.find(quoted);
            ASSERT_NE(hole, std::string::npos);
            for (const auto bytes : kBytes) {
                std::string body = text;
                body.replace(hole, quoted.size(), bytes);
                const auto response =
                    bridge.handle(shell::HttpRequest{.method = "POST",
                                                     .path = "/bridge",
                                                     .headers = {{"Content-Type", "application/json"}},
                                                     .body = body});
                ++bodies;
                EXPECT_EQ(response.status, 400) << what << " " << path_text(path);
                EXPECT_EQ(response.body, "the body is not JSON") << what << " " << path_text(path);
            }
        }
    };
    for (const auto& g : kPosGood) send("pos", pos_call(g.command, m.good_args(g.args)), std::string(g.command));
    for (const auto& g : kRouterGood) send(g.command, m.good_args(g.args), std::string(g.command));
    EXPECT_TRUE(m.rows_now() == m.pristine_rows()) << "a refused body changed the shop's rows";
    std::printf("argument matrix: %zu bodies refused as not JSON\n", bodies);
}

}  // namespace
}  // namespace zpos::hardening
