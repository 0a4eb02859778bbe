// A shop with years of sales behind it, for the benchmarks of what a bill
// costs once the file is large: `fill_bill_history` writes N final sale
// bills by bulk SQL, each whole as finalise_bill writes one, and
// `HistoryShop` keeps a large one as a file under the build folder, made
// once and reused by every later run.
//
// What the history holds, for N bills (`History`):
//   outlets    1 "Main" (bills S1/...) and 2 "Branch" (S2/...), both in
//              state 27; three bills in five at Main
//   items      `items` plain items, 5 %, 12 % or 18 % GST on top of the
//              price, each with 1,000,000 units of opening stock at both
//              outlets
//   customers  `customers`; customer 1 is an account customer (a canteen)
//              whose every third bill goes on account, with a receipt a
//              week, so its account holds about N/3 rows; the others buy one
//              bill in three between them, a quarter of those on account,
//              each paid off the same day
//   days       `days` counter days at each outlet, counter "1", closed,
//              the last on the day before `first_open_day`
//   bills      8 lines of 1 to 3 units each, items spread evenly over the
//              catalogue; numbered per outlet and financial year (April to
//              March) from 00001; rounded to the shop's round_to; paid in
//              cash, UPI or on account; with their stock moves, account
//              rows and audit rows
// Bill i (from 1) is a walk-in's when i % 3 == 1, customer 1's on account
// when i % 3 == 0, another customer's when i % 3 == 2.
//
// Sizes and files: ZPOS_BENCH_BILLS bills (1,000 unless set). The shop is
// kept in a file when ZPOS_BENCH_HISTORY_FILE names one, and from 100,000
// bills without it at bills-{N}.zpos in the build folder's bench-data/;
// smaller ones are made in a temporary folder for the run. A kept file is
// reused while its marker (the meta key bench_history) tells the same
// history, and filled afresh when it tells another; a named file without a
// marker is never touched. Benchmarks that save bills add them to a kept
// file: later runs see those too.
//
// `history_shop()` is the one shop of a run for every benchmark that wants
// it; `fill_bill_history` fills any new shop, such as a BenchShop's.
#pragma once

#include <sqlite3.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <optional>
#include <string>
#include <type_traits>
#include <vector>

#include <fmt/format.h>

#include "bench_shop.h"
#include "shop/settings.h"
#include "shop/shop_file.h"
#include "shop/users.h"

#ifndef ZPOS_BENCH_DATA_DIR
#define ZPOS_BENCH_DATA_DIR "bench-data"
#endif

namespace zpos::bench {

struct History {
    std::int64_t bills = 1000;
    std::int64_t items = 10'000;
    std::int64_t customers = 2'000;
    std::int64_t days = 1'096;                  // three years
    std::string first_open_day = "2024-03-10";  // the first day after the history

    // What the marker of a file filled with this history says.
    std::string marker() const {
        return fmt::format("v1 bills={} items={} customers={} days={} until={}", bills, items, customers, days,
                           first_open_day);
    }
};

// Bills from ZPOS_BENCH_BILLS, the rest as above.
inline History history_from_env() {
    History h;
    if (const char* set = std::getenv("ZPOS_BENCH_BILLS"); set && *set) h.bills = std::max(1LL, std::atoll(set));
    return h;
}

namespace history_detail {

inline void exec(Shop& shop, const std::string& sql) {
    auto done = shop.db.exec(sql);
    if (!done) BenchShop::stop(fmt::format("{} in: {}", done.error().description, sql.substr(0, 200)));
}

template <typename T>
T must(Result<T> result) {
    if (!result) BenchShop::stop(result.error().text());
    if constexpr (!std::is_void_v<T>) return std::move(*result);
}

}  // namespace history_detail

// Writes the history into a shop just made by create_shop (its owner and
// outlet 1, nothing sold), in one transaction. Bulk SQL: the indexes of the
// large tables are dropped while their rows go in and made again after, and
// the file has no journal meanwhile (a fill that stops leaves no marker, so
// the file is made again). No ANALYZE, as a shop's own file has none.
inline void fill_bill_history(Shop& shop, const History& h) {
    using history_detail::exec;
    const auto settings = history_detail::must(load_settings(shop));
    const std::int64_t round_to = settings.round_to >= 2 ? settings.round_to : 1;
    std::string owner;
    {
        auto st = history_detail::must(Result<db::Stmt>(shop.db.prepare("SELECT name FROM users ORDER BY id LIMIT 1")));
        owner = history_detail::must(Result<std::string>(st.one_text()));
    }
    const std::int64_t n = h.bills;

    exec(shop,
         "PRAGMA journal_mode=OFF; PRAGMA synchronous=OFF; PRAGMA foreign_keys=OFF; PRAGMA cache_size=-400000; "
         "PRAGMA temp_store=FILE");
    exec(shop, "BEGIN");
    // The big tables' own indexes, kept to be made again.
    std::vector<std::string> indexes;
    {
        auto st = history_detail::must(Result<db::Stmt>(
            shop.db.prepare("SELECT name,sql FROM sqlite_master WHERE type='index' AND sql IS NOT NULL AND tbl_name IN "
                            "('bills','bill_lines','payments','stock_moves','customer_txns','audit_log')")));
        std::vector<std::string> names;
        while (history_detail::must(Result<bool>(st.step()))) {
            names.push_back(history_detail::must(Result<std::string>(st.text(0))));
            indexes.push_back(history_detail::must(Result<std::string>(st.text(1))));
        }
        for (const auto& name : names) exec(shop, fmt::format("DROP INDEX {}", name));
    }

    exec(shop,
         "INSERT INTO outlets(id,code,name,state_code,bill_prefix,return_prefix) "
         "VALUES(2,'B','Branch','27','S2/','R2/')");
    exec(shop,
         fmt::format("WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i+1 FROM n WHERE i<{0}) "
                     "INSERT INTO items(id,code,name,category,brand,hsn,unit,tax_bp,price_includes_tax,price,cost) "
                     "SELECT i,printf('I%06d',i),'Item '||i,'Group '||(i%40),'Brand '||(i%25),'3004','pcs',"
                     "CASE i%3 WHEN 0 THEN 500 WHEN 1 THEN 1200 ELSE 1800 END,0,5000+(i%97)*100,"
                     "(5000+(i%97)*100)*7/10 FROM n",
                     h.items));
    exec(shop, fmt::format("WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i+1 FROM n WHERE i<{0}) "
                           "INSERT INTO customers(id,code,name,phone,state_code) "
                           "SELECT i,printf('C%05d',i),CASE i WHEN 1 THEN 'City Hospital Canteen' ELSE "
                           "'Customer '||i END,printf('98%08d',i*37),'27' FROM n",
                           h.customers));
    // The counter days, closed: day d at outlet o is session d*2+o.
    exec(shop, fmt::format("WITH RECURSIVE d(d) AS (SELECT 0 UNION ALL SELECT d+1 FROM d WHERE d<{0}-1) "
                           "INSERT INTO sessions(id,outlet_id,counter,date,opened_at,opened_by,opening_cash,status,"
                           "closed_at,closed_by) SELECT d*2+o,o,'1',date('{1}','-'||({0}-d)||' days'),"
                           "date('{1}','-'||({0}-d)||' days')||' 08:30:00','{2}',500000,'closed',"
                           "date('{1}','-'||({0}-d)||' days')||' 21:30:00','{2}' FROM d,(SELECT 1 AS o UNION ALL "
                           "SELECT 2)",
                           h.days, h.first_open_day, owner));

    // One row per bill: where, when, for whom, paid how, and its number.
    exec(shop,
         "CREATE TEMP TABLE plan(id INTEGER PRIMARY KEY, outlet INTEGER, day INTEGER, date TEXT, at TEXT, "
         "fy TEXT, seq INTEGER, customer INTEGER, mode TEXT)");
    exec(shop, fmt::format(
                   "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i+1 FROM n WHERE i<{0}), "
                   "b AS (SELECT i, CASE WHEN i%5<3 THEN 1 ELSE 2 END AS outlet, (i-1)*{1}/{0} AS day FROM n), "
                   "c AS (SELECT i,outlet,day,date('{2}','-'||({1}-day)||' days') AS date FROM b) "
                   "INSERT INTO plan SELECT i,outlet,day,date,date||printf(' %02d:%02d:%02d',9+i%12,i%60,(i*7)%60),"
                   "CASE WHEN CAST(substr(date,6,2) AS INTEGER)>=4 THEN printf('%02d%02d',"
                   "CAST(substr(date,1,4) AS INTEGER)%100,(CAST(substr(date,1,4) AS INTEGER)+1)%100) ELSE "
                   "printf('%02d%02d',(CAST(substr(date,1,4) AS INTEGER)-1)%100,CAST(substr(date,1,4) AS INTEGER)%100)"
                   " END,0,CASE i%3 WHEN 0 THEN 1 WHEN 1 THEN NULL ELSE 2+(i*7919)%({3}-1) END,"
                   "CASE WHEN i%3=0 OR (i%3=2 AND (i/3)%4=0) THEN 'credit' WHEN i%7=0 THEN 'upi' ELSE 'cash' END "
                   "FROM c",
                   n, h.days, h.first_open_day, h.customers));
    exec(shop,
         "UPDATE plan SET seq=s.seq FROM (SELECT id,ROW_NUMBER() OVER (PARTITION BY outlet,fy ORDER BY id) AS seq "
         "FROM plan) s WHERE s.id=plan.id");

    // The lines, as quote prices them: the item's price, tax on top, split
    // in two within the state with the odd paisa to SGST.
    exec(shop, fmt::format(
                   "INSERT INTO bill_lines(id,bill_id,line_no,item_id,variant_id,batch_id,name,hsn,unit,qty,factor,"
                   "base_qty,price,mrp,gross,discount,taxable,tax_bp,cess_bp,cgst,sgst,igst,cess,total,cost,serial) "
                   "SELECT (id-1)*8+k+1,id,k+1,item,0,0,'Item '||item,'3004','pcs',qty,1000,qty,price,0,qty/1000*price,"
                   "0,qty/1000*price,tax_bp,0,qty/1000*price*tax_bp/10000/2,"
                   "qty/1000*price*tax_bp/10000-qty/1000*price*tax_bp/10000/2,0,0,"
                   "qty/1000*price+qty/1000*price*tax_bp/10000,price*7/10,'' FROM ("
                   "SELECT id,k,item,1000*(1+(id+k)%3) AS qty,5000+(item%97)*100 AS price,"
                   "CASE item%3 WHEN 0 THEN 500 WHEN 1 THEN 1200 ELSE 1800 END AS tax_bp FROM ("
                   "SELECT p.id,k.k,1+(((p.id*8+k.k)*1103515245+12345)%2147483648)%{0} AS item FROM plan p,"
                   "(SELECT 0 AS k UNION ALL SELECT 1 UNION ALL SELECT 2 UNION ALL SELECT 3 UNION ALL SELECT 4 "
                   "UNION ALL SELECT 5 UNION ALL SELECT 6 UNION ALL SELECT 7) k)) ORDER BY 1",
                   h.items));
    // The bills with their lines' sums, rounded as the shop rounds.
    exec(shop,
         fmt::format("INSERT INTO bills(id,kind,status,outlet_id,counter,session_id,number,fy,seq,date,at,user,"
                     "customer_id,customer_name,customer_phone,customer_gstin,place_of_supply,tax_mode,gross,discount,"
                     "taxable,cgst,sgst,igst,cess,round_off,total,tendered,change_due,cost,points_earned,points_used,"
                     "note,rx_ref) "
                     "SELECT p.id,'sale','final',p.outlet,'1',p.day*2+p.outlet,'S'||p.outlet||'/'||p.fy||'/'||"
                     "printf('%05d',p.seq),p.fy,p.seq,p.date,p.at,'{1}',p.customer,COALESCE(c.name,''),"
                     "COALESCE(c.phone,''),'','27','intra_state',l.gross,0,l.taxable,l.cgst,l.sgst,0,0,"
                     "(l.total+{0}/2)/{0}*{0}-l.total,(l.total+{0}/2)/{0}*{0},"
                     "CASE p.mode WHEN 'cash' THEN (l.total+{0}/2)/{0}*{0} ELSE 0 END,0,l.cost,0,0,'','' "
                     "FROM (SELECT bill_id,SUM(gross) AS gross,SUM(taxable) AS taxable,SUM(cgst) AS cgst,"
                     "SUM(sgst) AS sgst,SUM(total) AS total,SUM(base_qty*cost/1000) AS cost FROM bill_lines "
                     "GROUP BY bill_id) l JOIN plan p ON p.id=l.bill_id LEFT JOIN customers c ON c.id=p.customer "
                     "ORDER BY p.id",
                     round_to, owner));
    exec(shop,
         "INSERT INTO payments(bill_id,mode,amount,reference) SELECT p.id,p.mode,b.total,'' FROM plan p "
         "JOIN bills b ON b.id=p.id ORDER BY p.id");

    // The accounts: the bills on account; the canteen's receipt each week
    // for that week's bills, the others paying each bill off by UPI the
    // same day.
    exec(shop,
         "INSERT INTO customer_txns(customer_id,date,kind,amount,mode,ref_id,session_id,note,at) "
         "SELECT b.customer_id,b.date,'sale',b.total,'credit',b.id,b.session_id,'Bill '||b.number,b.at "
         "FROM plan p JOIN bills b ON b.id=p.id WHERE p.mode='credit' ORDER BY p.id");
    exec(shop,
         "INSERT INTO customer_txns(customer_id,date,kind,amount,mode,note,at) "
         "SELECT b.customer_id,b.date,'receipt',-b.total,'upi','',b.at FROM plan p JOIN bills b ON b.id=p.id "
         "WHERE p.mode='credit' AND p.customer<>1 ORDER BY p.id");
    exec(shop,
         "INSERT INTO customer_txns(customer_id,date,kind,amount,mode,note,at) "
         "SELECT 1,MAX(b.date),'receipt',-SUM(b.total),'bank','week '||(p.day/7),MAX(b.date)||' 20:00:00' "
         "FROM plan p JOIN bills b ON b.id=p.id WHERE p.customer=1 GROUP BY p.day/7 ORDER BY p.day/7");

    // The stock: an opening count at both outlets, then every line's move.
    exec(shop, fmt::format("INSERT INTO stock_moves(outlet_id,item_id,variant_id,batch_id,qty,cost,kind,ref_id,date,"
                           "note,at) SELECT o.o,i.id,0,0,1000000000,i.cost,'adjust',0,date('{0}','-{1} days'),"
                           "'Opening stock',date('{0}','-{1} days')||' 08:00:00' FROM items i,"
                           "(SELECT 1 AS o UNION ALL SELECT 2) o ORDER BY i.id,o.o",
                           h.first_open_day, h.days + 1));
    exec(shop,
         "INSERT INTO stock_moves(outlet_id,item_id,variant_id,batch_id,qty,cost,kind,ref_id,date,note,at) "
         "SELECT b.outlet_id,l.item_id,0,0,-l.base_qty,l.cost,'sale',l.bill_id,b.date,'',b.at "
         "FROM bill_lines l JOIN bills b ON b.id=l.bill_id ORDER BY l.id");
    exec(shop,
         "INSERT INTO audit_log(at,user,action,entity,entity_id,detail) "
         "SELECT at,user,'create','bill',id,number||' total '||total FROM bills ORDER BY id");

    for (const auto& sql : indexes) exec(shop, sql);
    // Each day closed on the cash it should have held.
    exec(shop,
         "UPDATE sessions SET expected_cash=opening_cash+COALESCE((SELECT SUM(p.amount) FROM payments p JOIN bills b "
         "ON b.id=p.bill_id WHERE b.session_id=sessions.id AND p.mode='cash'),0)");
    exec(shop, "UPDATE sessions SET counted_cash=expected_cash");
    exec(shop, "DROP TABLE plan");
    exec(shop, fmt::format("INSERT INTO meta(key,value) VALUES('bench_history','{}')", h.marker()));
    exec(shop, "COMMIT");
    exec(shop, "PRAGMA journal_mode=WAL; PRAGMA synchronous=FULL; PRAGMA cache_size=-2000");
    history_detail::must(set_connection_options(shop.db));
}

// A shop holding a history, with its owner logged in: made in a temporary
// folder for a small history, kept as a file for a large one (see above).
class HistoryShop {
public:
    static constexpr std::int64_t kKeptFrom = 100'000;

    explicit HistoryShop(const History& h = history_from_env()) : history(h) {
        const char* file = std::getenv("ZPOS_BENCH_HISTORY_FILE");
        const bool named = file && *file;
        if (h.bills < kKeptFrom && !named) {
            temp_.emplace("history.zpos");
            shop = &*temp_->shop;
            path = temp_->dir / "history.zpos";
            fill_bill_history(*shop, h);
        } else {
            path = named ? std::filesystem::path(file)
                         : std::filesystem::path(ZPOS_BENCH_DATA_DIR) / fmt::format("bills-{}.zpos", h.bills);
            open_or_make(named);
        }
        auto st = history_detail::must(
            Result<db::Stmt>(shop->db.prepare("SELECT id FROM users WHERE role='owner' ORDER BY id LIMIT 1")));
        const auto owner = history_detail::must(Result<std::int64_t>(st.one_int64()));
        shop->user = history_detail::must(get_user(*shop, owner));
    }
    HistoryShop(const HistoryShop&) = delete;
    HistoryShop& operator=(const HistoryShop&) = delete;

    History history;
    std::filesystem::path path;
    Shop* shop = nullptr;

private:
    // A kept file with this history's marker is opened; one with another
    // marker, or any file at the build folder's own path (a fill that
    // stopped leaves none), is filled afresh.
    void open_or_make(bool named) {
        if (std::filesystem::exists(path)) {
            std::optional<std::string> marker;
            auto opened = open_shop_file(path.string());
            if (opened) {
                if (auto st = opened->db.prepare("SELECT value FROM meta WHERE key='bench_history'"))
                    if (auto kept = st->maybe_text()) marker = *kept;
            }
            if (opened && marker == history.marker()) {
                history_detail::must(start_using(*opened));
                kept_.emplace(std::move(*opened));
                shop = &*kept_;
                return;
            }
            if (named && !marker)
                BenchShop::stop(path.string() + " holds no benchmark history: remove it or name another file");
            std::fprintf(stderr, "bench: %s holds another history; filling it again\n", path.string().c_str());
        }
        std::error_code ec;
        for (const char* suffix : {"", "-wal", "-shm"}) std::filesystem::remove(path.string() + suffix, ec);
        std::filesystem::create_directories(path.parent_path().empty() ? "." : path.parent_path(), ec);
        std::fprintf(stderr, "bench: filling %s with %lld bills, once\n", path.string().c_str(),
                     static_cast<long long>(history.bills));
        auto db = db::Connection::open(path.string(), true);
        if (!db) BenchShop::stop(PosError(db.error()).text());
        auto made = create_shop(std::move(*db), NewShop{.shop_name = "Bench Store",
                                                        .country = "IN",
                                                        .state_code = "27",
                                                        .tax_id = "27AAPFU0939F1ZV",
                                                        .address = "",
                                                        .phone = "",
                                                        .owner_name = "Owner",
                                                        .owner_pin = "1234",
                                                        .outlet_name = "Main"});
        if (!made) BenchShop::stop(made.error().text());
        kept_.emplace(std::move(*made));
        shop = &*kept_;
        fill_bill_history(*shop, history);
    }

    std::optional<BenchShop> temp_;
    std::optional<Shop> kept_;
};

// One history shop for every benchmark of a run, made at first use.
inline HistoryShop& history_shop() {
    static HistoryShop shop;
    return shop;
}

}  // namespace zpos::bench
