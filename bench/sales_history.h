// Three years of a busy two-outlet shop, for the benchmarks of the reports
// and the GST documents: ZPOS_BENCH_REPORT_BILLS bills (1,000,000 unless
// set) from 2022-04-01 to 2025-03-31, spread evenly over the days, so a
// month holds about a thirty-sixth of them.
//
// What the file holds, all written with plain SQL in large transactions:
//   items      500 goods at 0, 5, 12, 18 and 28 % (some 28 % ones with 12 %
//              cess), 40 HSN codes each shared by items in "pcs", "nos" and
//              "kg", every 97th without an HSN code, every 50th a service
//              with a SAC code, half priced including tax, twelve categories
//              (one of them empty); item 501 a server worth 12000000 paise
//   customers  200 with GSTINs (half of state 27, the shop's, half of 29)
//              and 100 without
//   suppliers  20, of states 27 and 29
//   bills      one in two at each outlet, four users, hours 09 to 20; every
//              10th bill B2B, every 1000th an inter-state walk-in sale of
//              the server (above 10000000 paise); 1 to 5 lines each, priced
//              with the shop's own tax split; every 50th bill a return of
//              the whole first line of the sale before it, refunded in
//              cash; every 100th bill cancelled; one to two payments each
//   purchases  one per 100 bills, 4 lines each, every 20th a purchase return
// No stock moves, account rows or audit rows: no report reads them.
//
// A shop of 100,000 bills or more is kept under the build folder and
// reused by later runs (it takes a while to make); it is made whole under
// a temporary name and only then renamed, so an interrupted run leaves no
// half-made file to be reused. Smaller shops (the smoke run's) live in a
// temporary folder removed afterwards. The version in the kept file's name
// changes whenever what is generated changes.
#pragma once

#include <sqlite3.h>
#include <stdlib.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <tuple>
#include <vector>

#include <fmt/format.h>

#include "base/tax.h"
#include "shop/create_shop.h"
#include "shop/shop_file.h"
#include "shop/users.h"

#ifndef ZPOS_BENCH_DATA_DIR
#define ZPOS_BENCH_DATA_DIR ""
#endif

namespace zpos::bench {

// The number of bills the report benchmarks run on.
inline std::int64_t report_bills() {
    const char* set = std::getenv("ZPOS_BENCH_REPORT_BILLS");
    if (!set || !*set) return 1'000'000;
    return std::max<long long>(10, std::atoll(set));
}

namespace history_detail {

[[noreturn]] inline void stop(const std::string& why) {
    std::fprintf(stderr, "sales history: %s\n", why.c_str());
    std::abort();
}

inline void exec(sqlite3* db, const std::string& sql) {
    char* message = nullptr;
    if (sqlite3_exec(db, sql.c_str(), nullptr, nullptr, &message) != SQLITE_OK) {
        std::string why = message ? message : "unknown";
        sqlite3_free(message);
        stop(why + " in " + sql.substr(0, 80));
    }
}

// One prepared insert, bound by position from integers and texts.
class Insert {
public:
    Insert(sqlite3* db, const char* sql) : db_(db) {
        if (sqlite3_prepare_v3(db, sql, -1, SQLITE_PREPARE_PERSISTENT, &st_, nullptr) != SQLITE_OK)
            stop(sqlite3_errmsg(db));
    }
    ~Insert() { sqlite3_finalize(st_); }
    Insert(const Insert&) = delete;
    Insert& operator=(const Insert&) = delete;

    template <typename... Values>
    void operator()(const Values&... values) {
        int at = 1;
        (bind(at++, values), ...);
        if (sqlite3_step(st_) != SQLITE_DONE) stop(sqlite3_errmsg(db_));
        sqlite3_reset(st_);
    }

private:
    void bind(int at, std::int64_t v) { sqlite3_bind_int64(st_, at, v); }
    void bind(int at, int v) { sqlite3_bind_int64(st_, at, v); }
    void bind(int at, std::string_view v) {
        sqlite3_bind_text(st_, at, v.data(), static_cast<int>(v.size()), SQLITE_TRANSIENT);
    }
    void bind(int at, const std::string& v) { bind(at, std::string_view(v)); }
    void bind(int at, const char* v) { bind(at, std::string_view(v)); }
    void bind(int at, std::optional<std::int64_t> v) {
        if (v) sqlite3_bind_int64(st_, at, *v);
        else sqlite3_bind_null(st_, at);
    }

    sqlite3* db_;
    sqlite3_stmt* st_ = nullptr;
};

// The GSTIN of state `state` and a running number, with its check character.
inline std::string gstin(std::string_view state, std::int64_t n) {
    static constexpr std::string_view kChars = "0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZ";
    std::string s = fmt::format("{}AAB{}{:04}F1Z", state, static_cast<char>('A' + n % 26), n % 10000);
    s.insert(5, 1, static_cast<char>('A' + (n / 26) % 26));
    int sum = 0;
    for (std::size_t i = 0; i < 14; ++i) {
        const int v = static_cast<int>(kChars.find(s[i])) * (i % 2 ? 2 : 1);
        sum += v / 36 + v % 36;
    }
    return s + kChars[(36 - sum % 36) % 36];
}

struct GoodsItem {
    std::int64_t id, tax_bp, cess_bp, price, cost;
    bool inclusive, service;
    std::string name, hsn, unit;
};

inline std::vector<GoodsItem> catalogue() {
    std::vector<GoodsItem> items;
    static constexpr std::int64_t kRates[] = {0, 500, 1200, 1800, 2800};
    static constexpr const char* kUnits[] = {"pcs", "nos", "kg"};
    for (std::int64_t i = 1; i <= 500; ++i) {
        GoodsItem g;
        g.id = i;
        g.tax_bp = kRates[i % 5];
        g.cess_bp = i % 25 == 4 ? 1200 : 0;
        g.price = 1000 + (i * 37) % 20000;
        g.cost = g.price * 6 / 10;
        g.inclusive = i % 2 == 0;
        g.service = i % 50 == 0;
        g.name = fmt::format("Item {}", i);
        g.hsn = g.service     ? fmt::format("99{:02}", i % 90 + 10)
                : i % 97 == 0 ? ""
                              : fmt::format("{}", 1000 + (i % 40) * 50);
        g.unit = kUnits[(i / 40) % 3];
        items.push_back(g);
    }
    items.push_back(GoodsItem{501, 1800, 0, 12'000'000, 9'000'000, false, false, "Server", "8471", "pcs"});
    return items;
}

// Date of day `d` after 2022-04-01, and its financial-year label.
inline std::pair<std::string, std::string> day_of(std::int64_t d) {
    using namespace std::chrono;
    const year_month_day ymd{sys_days{2022y / April / 1} + days{d}};
    const int y = int(ymd.year());
    const unsigned m = unsigned(ymd.month());
    const int start = m >= 4 ? y : y - 1;
    return {fmt::format("{:04}-{:02}-{:02}", y, m, unsigned(ymd.day())),
            fmt::format("{:02}{:02}", start % 100, (start + 1) % 100)};
}

inline constexpr std::int64_t kDays = 1096;  // 2022-04-01 … 2025-03-31

struct Line {
    const GoodsItem* item;
    std::int64_t id, qty, gross, discount;
    LineTax tax;
};

inline void generate(sqlite3* db, std::int64_t bills) {
    exec(db, "PRAGMA journal_mode=OFF; PRAGMA synchronous=OFF;");
    exec(db, "BEGIN");
    exec(db,
         "INSERT INTO outlets(id,code,name,address,state_code,bill_prefix,return_prefix) "
         "VALUES(2,'B','Branch','2 Station Road, Pune 411001','27','S2/','R2/')");
    const auto items = catalogue();
    {
        Insert item(db,
                    "INSERT INTO items(id,code,name,category,hsn,unit,tax_bp,cess_bp,price_includes_tax,price,cost,"
                    "is_service) VALUES(?1,?2,?3,?4,?5,?6,?7,?8,?9,?10,?11,?12)");
        for (const auto& g : items)
            item(g.id, fmt::format("I{:04}", g.id), g.name,
                 g.id % 12 == 0 ? std::string() : fmt::format("Cat {}", g.id % 12), g.hsn, g.unit, g.tax_bp, g.cess_bp,
                 std::int64_t{g.inclusive}, g.price, g.cost, std::int64_t{g.service});
        Insert customer(db, "INSERT INTO customers(id,code,name,gstin,state_code,address) VALUES(?1,?2,?3,?4,?5,?6)");
        for (std::int64_t c = 1; c <= 300; ++c) {
            const bool registered = c <= 200;
            const std::string state = c % 2 ? "27" : "29";
            customer(c, fmt::format("C{}", c), fmt::format("Customer {}", c),
                     registered ? gstin(state, c) : std::string(), state,
                     fmt::format("{} Ring Road, City {}", c, state == "27" ? "411001" : "560001"));
        }
        Insert supplier(db, "INSERT INTO suppliers(id,code,name,gstin,state_code) VALUES(?1,?2,?3,?4,?5)");
        for (std::int64_t s = 1; s <= 20; ++s) {
            const std::string state = s % 2 ? "27" : "29";
            supplier(s, fmt::format("V{}", s), fmt::format("Supplier {}", s), gstin(state, 5000 + s), state);
        }
    }
    exec(db, "COMMIT");

    static constexpr const char* kUsers[] = {"Owner", "Meena", "Vikram", "Tara"};
    Insert bill(db,
                "INSERT INTO bills(id,kind,status,outlet_id,counter,number,fy,seq,date,at,user,customer_id,"
                "customer_name,customer_gstin,place_of_supply,tax_mode,original_bill_id,gross,discount,taxable,cgst,"
                "sgst,igst,cess,round_off,total,tendered,cost,cancel_reason) VALUES(?1,?2,?3,?4,'1',?5,?6,?7,?8,?9,"
                "?10,?11,?12,?13,?14,?15,?16,?17,?18,?19,?20,?21,?22,?23,?24,?25,?26,?27,?28)");
    Insert line(db,
                "INSERT INTO bill_lines(id,bill_id,line_no,item_id,name,hsn,unit,qty,base_qty,price,gross,discount,"
                "taxable,tax_bp,cess_bp,cgst,sgst,igst,cess,total,cost,original_line_id) VALUES(?1,?2,?3,?4,?5,?6,"
                "?7,?8,?8,?9,?10,?11,?12,?13,?14,?15,?16,?17,?18,?19,?20,?21)");
    Insert payment(db, "INSERT INTO payments(bill_id,mode,amount) VALUES(?1,?2,?3)");
    Insert purchase(db,
                    "INSERT INTO purchases(id,kind,outlet_id,supplier_id,supplier_invoice,date,tax_mode,gross,"
                    "discount,taxable,cgst,sgst,igst,cess,round_off,total,user) VALUES(?1,?2,?3,?4,?5,?6,?7,?8,0,?9,"
                    "?10,?11,?12,?13,0,?14,'Owner')");
    Insert purchase_line(db,
                         "INSERT INTO purchase_lines(purchase_id,item_id,unit,qty,base_qty,rate,taxable,tax_bp,"
                         "cess_bp,cgst,sgst,igst,cess,total) VALUES(?1,?2,?3,?4,?4,?5,?6,?7,?8,?9,?10,?11,?12,?13)");

    std::map<std::tuple<std::int64_t, bool, std::string>, std::int64_t> seqs;
    std::vector<Line> last_sale_lines;
    std::int64_t last_sale_id = 0;
    std::int64_t line_id = 0;
    std::int64_t purchase_id = 0;
    exec(db, "BEGIN");
    for (std::int64_t i = 1; i <= bills; ++i) {
        const auto [date, fy] = day_of((i - 1) * kDays / bills);
        const std::int64_t outlet = 1 + i % 2;
        const bool is_return = i % 50 == 49 && last_sale_id > 0;
        const bool b2b = i % 10 == 3;
        const bool big_walk_in = i % 1000 == 500;
        std::optional<std::int64_t> customer;
        std::string customer_gstin, place = "27";
        if (b2b) {
            customer = 1 + (i / 10) % 200;
            place = *customer % 2 ? "27" : "29";
            customer_gstin = gstin(place, *customer);
        } else if (i % 10 == 6) {
            customer = 201 + (i / 10) % 100;
        } else if (big_walk_in) {
            place = "29";
        }
        const TaxMode mode = place == "27" ? TaxMode::IntraState : TaxMode::InterState;

        std::vector<Line> lines;
        std::optional<std::int64_t> original;
        if (is_return) {
            original = last_sale_id;
            lines.push_back(last_sale_lines.front());
        } else if (big_walk_in) {
            const GoodsItem& g = items.back();
            lines.push_back(Line{&g, 0, 1000, g.price, 0, split_line_tax(g.price, g.tax_bp, 0, false, mode)});
        } else {
            const std::int64_t n = 1 + i % 5;
            for (std::int64_t j = 0; j < n; ++j) {
                const GoodsItem& g = items[(i * 7 + j * 13) % 500];
                const std::int64_t qty = 1000 * (1 + (i + j) % 3);
                const std::int64_t gross = line_value(qty, g.price);
                const std::int64_t discount = i % 9 == 0 ? gross / 20 : 0;
                lines.push_back(Line{&g, 0, qty, gross, discount,
                                     split_line_tax(gross - discount, g.tax_bp, g.cess_bp, g.inclusive, mode)});
            }
        }
        std::int64_t gross = 0, discount = 0, cost = 0;
        LineTax sum;
        for (const auto& l : lines) {
            gross += l.gross;
            discount += l.discount;
            cost += line_value(l.qty, l.item->cost);
            sum.taxable += l.tax.taxable;
            sum.cgst += l.tax.cgst;
            sum.sgst += l.tax.sgst;
            sum.igst += l.tax.igst;
            sum.cess += l.tax.cess;
            sum.total += l.tax.total;
        }
        const std::int64_t total = round_div(sum.total, 100) * 100;
        const std::string kind = is_return ? "return" : "sale";
        const std::int64_t seq = ++seqs[{outlet, is_return, fy}];
        const std::string number = fmt::format("{}{}{}/{:05}", is_return ? "R" : "S", outlet, "/" + fy, seq);
        const bool cancelled = i % 100 == 7;
        bill(i, kind, cancelled ? "cancelled" : "final", outlet, number, fy, seq, date,
             fmt::format("{} {:02}:{:02}:00", date, 9 + i % 12, (i * 7) % 60), kUsers[i % 4], customer,
             customer ? fmt::format("Customer {}", *customer) : std::string(), customer_gstin, place,
             tax_mode_text(mode), original, gross, discount, sum.taxable, sum.cgst, sum.sgst, sum.igst, sum.cess,
             total - sum.total, total, is_return ? 0 : total, cost, cancelled ? "bench" : "");
        std::int64_t line_no = 0;
        for (auto& l : lines) {
            const std::int64_t original_line = is_return ? l.id : 0;
            l.id = ++line_id;
            line(l.id, i, ++line_no, l.item->id, l.item->name, l.item->hsn, l.item->unit, l.qty, l.item->price, l.gross,
                 l.discount, l.tax.taxable, l.item->tax_bp, l.item->cess_bp, l.tax.cgst, l.tax.sgst, l.tax.igst,
                 l.tax.cess, l.tax.total, l.item->cost, original_line);
        }
        if (is_return) {
            payment(i, "cash", total);
        } else if (b2b) {
            payment(i, i % 20 == 3 ? "credit" : "upi", total);
        } else if (i % 7 == 0) {
            payment(i, "card", total / 2);
            payment(i, "cash", total - total / 2);
        } else {
            static constexpr const char* kModes[] = {"cash", "upi", "card", "cash"};
            payment(i, kModes[i % 4], total);
        }
        if (!is_return && !cancelled) {
            last_sale_id = i;
            last_sale_lines = lines;
        }

        if (i % 100 == 50) {
            const bool purchase_return = (i / 100) % 20 == 19;
            const std::int64_t supplier = 1 + (i / 100) % 20;
            const TaxMode bought = supplier % 2 ? TaxMode::IntraState : TaxMode::InterState;
            ++purchase_id;
            LineTax in;
            std::int64_t in_gross = 0;
            std::vector<std::tuple<const GoodsItem*, std::int64_t, std::int64_t, LineTax>> rows;
            for (std::int64_t j = 0; j < 4; ++j) {
                const GoodsItem& g = items[(i * 3 + j * 29) % 500];
                const std::int64_t qty = 10000 * (1 + j);
                const std::int64_t value = line_value(qty, g.cost);
                const LineTax t = split_line_tax(value, g.tax_bp, g.cess_bp, false, bought);
                rows.emplace_back(&g, qty, value, t);
                in_gross += value;
                in.taxable += t.taxable;
                in.cgst += t.cgst;
                in.sgst += t.sgst;
                in.igst += t.igst;
                in.cess += t.cess;
                in.total += t.total;
            }
            purchase(purchase_id, purchase_return ? "return" : "purchase", outlet, supplier,
                     fmt::format("INV-{}", purchase_id), date, tax_mode_text(bought), in_gross, in.taxable, in.cgst,
                     in.sgst, in.igst, in.cess, in.total);
            for (const auto& [g, qty, value, t] : rows)
                purchase_line(purchase_id, g->id, g->unit, qty, g->cost, t.taxable, g->tax_bp, g->cess_bp, t.cgst,
                              t.sgst, t.igst, t.cess, t.total);
        }
        if (i % 100'000 == 0) {
            exec(db, "COMMIT");
            exec(db, "BEGIN");
        }
    }
    exec(db, "COMMIT");
    exec(db, "PRAGMA journal_mode=DELETE");
}

inline NewShop bench_shop_form() {
    return NewShop{.shop_name = "Bench Store",
                   .country = "IN",
                   .state_code = "27",
                   .tax_id = "27AAPFU0939F1ZV",
                   .address = "1 Market Road, Pune 411002",
                   .phone = "",
                   .owner_name = "Owner",
                   .owner_pin = "1234",
                   .outlet_name = "Main"};
}

// Makes the shop file at `path` with `bills` bills.
inline void make_file(const std::filesystem::path& path, std::int64_t bills) {
    auto db = db::Connection::open(path.string(), true);
    if (!db) stop(PosError(db.error()).text());
    auto made = create_shop(std::move(*db), bench_shop_form());
    if (!made) stop(made.error().text());
    // The other users the bills name.
    exec(made->db.raw(),
         "INSERT INTO users(name,role,pin_salt,pin_hash) VALUES('Meena','cashier','',''),"
         "('Vikram','manager','',''),('Tara','cashier','','')");
    generate(made->db.raw(), bills);
}

}  // namespace history_detail

// The shop of `bills` bills, opened as the program opens a file and with
// its owner logged in.
class SalesHistory {
public:
    explicit SalesHistory(std::int64_t bills) : bills_(bills) {
        namespace fs = std::filesystem;
        const bool kept = bills >= 100'000 && *ZPOS_BENCH_DATA_DIR;
        if (kept) {
            fs::create_directories(ZPOS_BENCH_DATA_DIR);
            path_ = fs::path(ZPOS_BENCH_DATA_DIR) / fmt::format("sales-history-v1-{}.zpos", bills);
            if (!fs::exists(path_)) {
                const fs::path part = path_.string() + ".part";
                fs::remove(part);
                fs::remove(part.string() + "-wal");
                fs::remove(part.string() + "-shm");
                std::fprintf(stderr, "making the sales history of %lld bills in %s\n", static_cast<long long>(bills),
                             path_.c_str());
                history_detail::make_file(part, bills);
                fs::rename(part, path_);
            }
        } else {
            std::string pattern = (fs::temp_directory_path() / "zpos-history-XXXXXX").string();
            if (!mkdtemp(pattern.data())) history_detail::stop("cannot make a temporary folder");
            temp_dir_ = pattern;
            path_ = temp_dir_ / "history.zpos";
            history_detail::make_file(path_, bills);
        }
        auto opened = open_shop_file(path_.string());
        if (!opened) history_detail::stop(opened.error().text());
        shop_.emplace(std::move(*opened));
        if (auto used = start_using(*shop_); !used) history_detail::stop(used.error().text());
        auto owner = get_user(*shop_, 1);
        if (!owner) history_detail::stop(owner.error().text());
        shop_->user = *owner;
    }
    ~SalesHistory() {
        shop_.reset();
        if (!temp_dir_.empty()) {
            std::error_code ec;
            std::filesystem::remove_all(temp_dir_, ec);
        }
    }
    SalesHistory(const SalesHistory&) = delete;
    SalesHistory& operator=(const SalesHistory&) = delete;

    Shop& shop() { return *shop_; }
    std::int64_t bills() const { return bills_; }
    // The shop file, for a benchmark that opens it as the command layer does.
    const std::filesystem::path& path() const { return path_; }
    // The number of bills (of any kind and status) dated from `from` to `to`.
    std::int64_t bills_between(std::string_view from, std::string_view to) {
        auto st = shop_->db.prepare("SELECT COUNT(*) FROM bills WHERE date BETWEEN ?1 AND ?2");
        if (!st) history_detail::stop(st.error().description);
        st->bind(1, from).bind(2, to);
        auto n = st->one_int64();
        if (!n) history_detail::stop(n.error().description);
        return *n;
    }

private:
    std::int64_t bills_;
    std::filesystem::path temp_dir_;
    std::filesystem::path path_;
    std::optional<Shop> shop_;
};

// The history of report_bills() bills, made once per run of the benchmarks.
inline SalesHistory& sales_history() {
    static SalesHistory history(report_bills());
    return history;
}

}  // namespace zpos::bench
