// A till that dies in the middle of a sale must leave the shop file as if
// the sale had never started or had finished: a power cut or a killed
// program may not leave a bill without its payments, stock gone without a
// bill, a customer charged twice or a gap in the bill numbers, which the tax
// office asks about. A child process sells bill after bill and is killed
// with SIGKILL at random moments; after each kill the file is opened afresh
// and every saved bill is checked against its rows.
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <map>
#include <optional>
#include <random>
#include <sstream>
#include <string>
#include <string_view>
#include <thread>
#include <tuple>
#include <vector>

#include <fmt/format.h>
#include <fmt/ranges.h>
#include <gtest/gtest.h>

#include "base/tax.h"
#include "crash/crash_shop.h"
#include "parties/parties.h"
#include "shop/counter_day.h"
#include "shop/settings.h"
#include "shop/shop_file.h"
#include "shop/test_fixture.h"

extern char** environ;

namespace zpos {
namespace {

using namespace crash_shop;
using test::must;

// About a hundred kills, but never more than this long in all, so that a
// slow build (the sanitizers) runs fewer rounds instead of timing out.
constexpr int kKills = 100;
constexpr auto kBudget = std::chrono::seconds(45);
// Fewer rounds than this prove too little to pass.
constexpr int kFewestKills = 10;
// How long the child may live after it said it is selling.
constexpr int kShortestLifeMs = 5;
constexpr int kLongestLifeMs = 60;
// Only a child that hangs on its way up waits this long.
constexpr int kReadyTimeoutMs = 30000;

// A stock: outlet, item, variant, batch.
using StockKey = std::tuple<std::int64_t, std::int64_t, std::int64_t, std::int64_t>;

// What the file held before the first sale.
struct Before {
    std::map<StockKey, std::int64_t> stock;
    std::map<std::int64_t, std::int64_t> points;  // by customer
    std::int64_t store_credit_used = 0;
    std::map<std::int64_t, std::int64_t> day_of;  // the open day's id by outlet
};

void must_do(Result<void> done) {
    if (!done) throw std::runtime_error(done.error().text());
}

void exec(Shop& shop, std::string_view sql) {
    if (auto r = Result<void>(shop.db.exec(sql)); !r)
        throw std::runtime_error(r.error().text() + " in " + std::string(sql));
}

template <typename F>
void for_rows(db::Connection& db, std::string_view sql, F&& row) {
    auto st = must(db.prepare(sql));
    while (must(st.step())) row(st);
}
std::int64_t int_at(const db::Stmt& st, int column) { return must(st.int64(column)); }
std::string text_at(const db::Stmt& st, int column) { return must(st.text(column)); }

std::map<StockKey, std::int64_t> stock_of(db::Connection& db) {
    std::map<StockKey, std::int64_t> stock;
    for_rows(db, "SELECT outlet_id,item_id,variant_id,batch_id,SUM(qty) FROM stock_moves GROUP BY 1,2,3,4",
             [&](const db::Stmt& st) {
                 stock[{int_at(st, 0), int_at(st, 1), int_at(st, 2), int_at(st, 3)}] = int_at(st, 4);
             });
    return stock;
}

// Lays out the shop of crash_shop.h in a new file, puts it into use as the
// program does (the WAL journal) and answers what it holds.
Before lay_out_shop(const std::filesystem::path& file) {
    NewShop form = test::india_shop();
    form.owner_name = kOwner;
    form.owner_pin = kOwnerPin;
    Shop shop = must(test::create_shop_file(file, form));
    shop.user = must(check_login(shop, kOwner, kOwnerPin));
    const auto branch = must(save_outlet(shop, Outlet{.id = 0,
                                                      .code = "B",
                                                      .name = "Branch",
                                                      .address = "",
                                                      .phone = "",
                                                      .gstin = "",
                                                      .state_code = "",
                                                      .bill_prefix = "S2/",
                                                      .return_prefix = "R2/",
                                                      .active = true}));
    if (branch != kBranch) throw std::runtime_error("the branch is not outlet 2");

    exec(shop,
         fmt::format("INSERT INTO items(id,code,name,hsn,unit,loose,tax_bp,cess_bp,price_includes_tax,price,mrp,cost,"
                     "track_batches,is_service) VALUES"
                     "({},'SOAP','Soap','3401','pcs',0,500,0,0,2100,0,1500,0,0),"
                     "({},'TEA','Tea','0902','kg',1,1800,100,1,45000,0,30000,0,0),"
                     "({},'PILL','Pill','3004','strip',0,0,0,1,1200,0,0,1,0),"
                     "({},'SHIRT','Shirt','6205','pcs',0,1200,0,1,45000,0,30000,0,0),"
                     "({},'FIX','Repair','9987','job',0,1800,0,0,50000,0,0,0,1)",
                     kSoap, kTea, kPill, kShirt, kRepair));
    exec(shop, fmt::format("INSERT INTO units(item_id,unit,factor) VALUES({},'box',12000)", kSoap));
    exec(shop, fmt::format("INSERT INTO batches(id,item_id,batch_no,expiry,mrp,price,cost) VALUES"
                           "({},{},'B1','2099-12-31',1500,NULL,900),({},{},'B2','',0,1100,800)",
                           kPillBatches[0], kPill, kPillBatches[1], kPill));
    exec(shop, fmt::format("INSERT INTO variants(id,item_id,size,colour,price) VALUES"
                           "({},{},'S','Red',50000),({},{},'M','Blue',NULL)",
                           kShirtVariants[0], kShirt, kShirtVariants[1], kShirt));
    // A million of everything at both outlets: no sale runs short.
    for (const auto outlet : {kMain, kBranch}) {
        const StockKey keys[] = {{outlet, kSoap, 0, 0},
                                 {outlet, kTea, 0, 0},
                                 {outlet, kPill, 0, kPillBatches[0]},
                                 {outlet, kPill, 0, kPillBatches[1]},
                                 {outlet, kShirt, kShirtVariants[0], 0},
                                 {outlet, kShirt, kShirtVariants[1], 0}};
        for (const auto& [o, item, variant, batch] : keys)
            exec(shop, fmt::format("INSERT INTO stock_moves(outlet_id,item_id,variant_id,batch_id,qty,cost,kind,date) "
                                   "VALUES({},{},{},{},1000000000,0,'adjust','2026-03-01')",
                                   o, item, variant, batch));
    }

    const struct {
        std::int64_t id;
        const char* name;
        const char* state;
        std::int64_t limit;
        std::int64_t due;
    } customers[] = {
        {kRavi, "Ravi", "27", 100'000'000'000, 5000},
        {kKiran, "Kiran", "27", 0, 0},
        {kMeera, "Meera", "29", 0, 0},
    };
    for (const auto& c : customers) {
        Customer in;
        in.name = c.name;
        in.state_code = c.state;
        in.credit_limit = c.limit;
        in.opening_due = c.due;
        in.active = true;
        if (must(save_customer(shop, in)) != c.id)
            throw std::runtime_error(fmt::format("{} is not customer {}", c.name, c.id));
    }
    exec(shop, fmt::format("UPDATE customers SET points=1000 WHERE id={}", kKiran));

    auto settings = must(load_settings(shop));
    settings.round_to = kRoundTo;
    settings.points_per_100 = kPointsPer100;
    settings.point_value = kPointValue;
    settings.require_day_open = true;
    must_do(save_settings(shop, settings));

    // The return that issued the store credit.
    exec(shop, fmt::format("INSERT INTO bills(kind,outlet_id,counter,number,fy,seq,date,user,tax_mode,gross,discount,"
                           "taxable,cgst,sgst,igst,cess,round_off,total) VALUES('return',{},'1','{}','2526',1,"
                           "'2026-03-01','{}','intra_state',0,0,0,0,0,0,0,0,100000000000)",
                           kMain, kStoreCredit, kOwner));
    exec(shop, fmt::format("INSERT INTO store_credits(code,bill_id,amount,used) VALUES('{}',{},100000000000,0)",
                           kStoreCredit, shop.db.last_insert_rowid()));

    Before before;
    for (const auto outlet : {kMain, kBranch})
        before.day_of[outlet] = must(open_day(shop, outlet, kCounter, kDates[0], 0));
    must_do(start_using(shop));
    before.stock = stock_of(shop.db);
    for_rows(shop.db, "SELECT id,points FROM customers",
             [&](const db::Stmt& st) { before.points[int_at(st, 0)] = int_at(st, 1); });
    before.store_credit_used = test::int_of(shop.db, "SELECT used FROM store_credits");
    return before;
}

// ---- the file after a kill, as its rows say ----

struct SavedLine {
    std::int64_t line_no, item, variant, batch, qty, factor, base_qty, price, gross, discount, taxable, cgst, sgst,
        igst, cess, total, cost;
};

struct SavedPayment {
    std::string mode;
    std::int64_t amount;
    std::string reference;
};

// A sale's stock move as a bill line asks for it: item, variant, batch,
// quantity, cost.
using SaleMove = std::tuple<std::int64_t, std::int64_t, std::int64_t, std::int64_t, std::int64_t>;

struct MoveRow {
    SaleMove move;
    std::int64_t outlet;
    std::string date;
};

struct AccountRow {
    std::int64_t customer, amount, session;
    std::string mode, note, date;
};

struct SavedBill {
    std::int64_t id = 0, outlet = 0, session = 0, seq = 0;
    std::string kind, number, fy, date, tax_mode;
    std::optional<std::int64_t> customer;
    std::int64_t gross = 0, discount = 0, taxable = 0, cgst = 0, sgst = 0, igst = 0, cess = 0, round_off = 0, total = 0,
                 tendered = 0, change_due = 0, cost = 0, points_earned = 0, points_used = 0;
    std::vector<SavedLine> lines;
    std::vector<SavedPayment> payments;
    std::vector<MoveRow> moves;
    std::vector<AccountRow> account;
    std::vector<std::string> audit;
};

struct ItemKind {
    bool inclusive = false;
    bool service = false;
};

class FileCheck {
public:
    explicit FileCheck(const Before& before) : before_(before) {}

    // Everything wrong with the file, at most a screenful.
    std::vector<std::string> faults(const std::filesystem::path& file, std::int64_t& sales) {
        faults_.clear();
        Shop shop = must(open_shop_file(file.string()));
        std::vector<std::string> integrity;
        for_rows(shop.db, "PRAGMA integrity_check", [&](const db::Stmt& st) { integrity.push_back(text_at(st, 0)); });
        if (integrity != std::vector<std::string>{"ok"}) fault("integrity_check: {}", fmt::join(integrity, "; "));
        for_rows(shop.db, "PRAGMA foreign_key_check",
                 [&](const db::Stmt& st) { fault("a {} row points at a missing row", text_at(st, 0)); });
        read(shop.db);
        sales = 0;
        for (const auto& [id, bill] : bills_) {
            if (bill.kind != "sale") continue;
            ++sales;
            check_lines(bill);
            check_payments(bill);
            check_rows(bill);
        }
        check_series(shop.db);
        check_customers_and_credit();
        check_stock(shop.db);
        if (faults_.size() > 20) faults_.resize(20);
        return faults_;
    }

private:
    template <typename... Args>
    void fault(fmt::format_string<Args...> f, Args&&... args) {
        faults_.push_back(fmt::format(f, std::forward<Args>(args)...));
    }

    // A row that names a bill the file does not have: a sale written in part.
    SavedBill* bill_of(std::int64_t id, std::string_view what) {
        auto found = bills_.find(id);
        if (found != bills_.end()) return &found->second;
        fault("{} of bill {}, which is not in the file", what, id);
        return nullptr;
    }

    void read(db::Connection& db) {
        bills_.clear();
        items_.clear();
        for_rows(db, "SELECT id,price_includes_tax,is_service FROM items", [&](const db::Stmt& st) {
            items_[int_at(st, 0)] = ItemKind{int_at(st, 1) == 1, int_at(st, 2) == 1};
        });
        for_rows(db,
                 "SELECT id,kind,outlet_id,session_id,number,fy,seq,date,customer_id,tax_mode,gross,discount,taxable,"
                 "cgst,sgst,igst,cess,round_off,total,tendered,change_due,cost,points_earned,points_used FROM bills",
                 [&](const db::Stmt& st) {
                     SavedBill b;
                     b.id = int_at(st, 0);
                     b.kind = text_at(st, 1);
                     b.outlet = int_at(st, 2);
                     b.session = int_at(st, 3);
                     b.number = text_at(st, 4);
                     b.fy = text_at(st, 5);
                     b.seq = int_at(st, 6);
                     b.date = text_at(st, 7);
                     b.customer = must(st.opt_int64(8));
                     b.tax_mode = text_at(st, 9);
                     std::int64_t* money[] = {&b.gross,      &b.discount, &b.taxable,       &b.cgst,       &b.sgst,
                                              &b.igst,       &b.cess,     &b.round_off,     &b.total,      &b.tendered,
                                              &b.change_due, &b.cost,     &b.points_earned, &b.points_used};
                     int column = 10;
                     for (auto* field : money) *field = int_at(st, column++);
                     bills_[b.id] = std::move(b);
                 });
        for_rows(db,
                 "SELECT bill_id,line_no,item_id,variant_id,batch_id,qty,factor,base_qty,price,gross,discount,taxable,"
                 "cgst,sgst,igst,cess,total,cost FROM bill_lines ORDER BY bill_id,line_no",
                 [&](const db::Stmt& st) {
                     SavedLine l{};
                     std::int64_t* fields[] = {&l.line_no,  &l.item,  &l.variant, &l.batch,    &l.qty,     &l.factor,
                                               &l.base_qty, &l.price, &l.gross,   &l.discount, &l.taxable, &l.cgst,
                                               &l.sgst,     &l.igst,  &l.cess,    &l.total,    &l.cost};
                     int column = 1;
                     for (auto* field : fields) *field = int_at(st, column++);
                     if (auto* b = bill_of(int_at(st, 0), "a line")) b->lines.push_back(l);
                 });
        for_rows(db, "SELECT bill_id,mode,amount,reference FROM payments ORDER BY id", [&](const db::Stmt& st) {
            if (auto* b = bill_of(int_at(st, 0), "a payment"))
                b->payments.push_back(SavedPayment{text_at(st, 1), int_at(st, 2), text_at(st, 3)});
        });
        for_rows(db,
                 "SELECT ref_id,item_id,variant_id,batch_id,qty,cost,outlet_id,date FROM stock_moves WHERE kind='sale'",
                 [&](const db::Stmt& st) {
                     if (auto* b = bill_of(int_at(st, 0), "a stock move"))
                         b->moves.push_back(
                             MoveRow{{int_at(st, 1), int_at(st, 2), int_at(st, 3), int_at(st, 4), int_at(st, 5)},
                                     int_at(st, 6),
                                     text_at(st, 7)});
                 });
        for_rows(db, "SELECT ref_id,customer_id,amount,session_id,mode,note,date FROM customer_txns WHERE kind='sale'",
                 [&](const db::Stmt& st) {
                     if (auto* b = bill_of(int_at(st, 0), "an account row"))
                         b->account.push_back(AccountRow{int_at(st, 1), int_at(st, 2), int_at(st, 3), text_at(st, 4),
                                                         text_at(st, 5), text_at(st, 6)});
                 });
        for_rows(db, "SELECT entity_id,detail FROM audit_log WHERE entity='bill' AND action='create'",
                 [&](const db::Stmt& st) {
                     if (auto* b = bill_of(int_at(st, 0), "an audit row")) b->audit.push_back(text_at(st, 1));
                 });
        now_points_.clear();
        for_rows(db, "SELECT id,points FROM customers",
                 [&](const db::Stmt& st) { now_points_[int_at(st, 0)] = int_at(st, 1); });
        now_used_ = test::int_of(db, "SELECT used FROM store_credits");
    }

    // The lines make the bill: each line's figures hang together, and the
    // bill's figures are their sums, rounded once.
    void check_lines(const SavedBill& b) {
        if (b.lines.empty()) fault("{} has no lines", b.number);
        SavedLine sum{};
        std::int64_t cost = 0;
        for (std::size_t i = 0; i < b.lines.size(); ++i) {
            const auto& l = b.lines[i];
            const auto kind = items_[l.item];
            if (l.line_no != static_cast<std::int64_t>(i) + 1)
                fault("{} line {} is numbered {}", b.number, i + 1, l.line_no);
            if (l.base_qty != line_value(l.qty, l.factor) || l.gross != line_value(l.qty, l.price))
                fault("{} line {}: qty {} of factor {} at {} gives base {} and gross {}", b.number, l.line_no, l.qty,
                      l.factor, l.price, l.base_qty, l.gross);
            if (l.discount < 0 || l.discount > l.gross)
                fault("{} line {}: discount {} of {}", b.number, l.line_no, l.discount, l.gross);
            const std::int64_t net = l.gross - l.discount;
            if (l.total != l.taxable + l.cgst + l.sgst + l.igst + l.cess ||
                (kind.inclusive ? l.total : l.taxable) != net)
                fault("{} line {}: net {}, taxable {}, taxes {}+{}+{}+{}, amount {}", b.number, l.line_no, net,
                      l.taxable, l.cgst, l.sgst, l.igst, l.cess, l.total);
            const bool intra = b.tax_mode == "intra_state";
            if ((intra && l.igst != 0) || (!intra && (l.cgst != 0 || l.sgst != 0)))
                fault("{} line {} is taxed unlike its {} bill", b.number, l.line_no, b.tax_mode);
            sum.gross += l.gross;
            sum.discount += l.discount;
            sum.taxable += l.taxable;
            sum.cgst += l.cgst;
            sum.sgst += l.sgst;
            sum.igst += l.igst;
            sum.cess += l.cess;
            cost += line_value(l.base_qty, l.cost);
        }
        if (std::tie(b.gross, b.discount, b.taxable, b.cgst, b.sgst, b.igst, b.cess) !=
            std::tie(sum.gross, sum.discount, sum.taxable, sum.cgst, sum.sgst, sum.igst, sum.cess))
            fault("{}: gross {} discount {} taxable {} taxes {}+{}+{}+{}, its lines {} {} {} {}+{}+{}+{}", b.number,
                  b.gross, b.discount, b.taxable, b.cgst, b.sgst, b.igst, b.cess, sum.gross, sum.discount, sum.taxable,
                  sum.cgst, sum.sgst, sum.igst, sum.cess);
        const std::int64_t unrounded = sum.taxable + sum.cgst + sum.sgst + sum.igst + sum.cess;
        if (b.total != unrounded + b.round_off || b.total % kRoundTo != 0 || 2 * std::abs(b.round_off) > kRoundTo)
            fault("{}: total {} from {} with round-off {}", b.number, b.total, unrounded, b.round_off);
        if (b.cost != cost) fault("{}: cost {}, its lines {}", b.number, b.cost, cost);
    }

    // The payments pay the bill exactly, cash after change; points and
    // their earnings follow from the payments.
    void check_payments(const SavedBill& b) {
        std::int64_t paid = 0, cash = 0, in_points = 0;
        for (const auto& p : b.payments) {
            if (p.amount <= 0) fault("{}: a {} payment of {}", b.number, p.mode, p.amount);
            paid += p.amount;
            if (p.mode == "cash") cash += p.amount;
            if (p.mode == "points") in_points += p.amount;
            if ((p.mode == "credit" || p.mode == "points") && !b.customer)
                fault("{}: a {} payment without a customer", b.number, p.mode);
        }
        if (paid != b.total) fault("{}: payments {} for a total of {}", b.number, paid, b.total);
        if (b.change_due < 0 || cash != b.tendered - b.change_due)
            fault("{}: cash kept {}, tendered {}, change {}", b.number, cash, b.tendered, b.change_due);
        const std::int64_t needed = (in_points + kPointValue - 1) / kPointValue;
        const std::int64_t earned =
            b.customer ? std::max<std::int64_t>(b.total - in_points, 0) * kPointsPer100 / 10000 : 0;
        if (b.points_used != needed || b.points_earned != earned)
            fault("{}: points used {} earned {}, the payments say {} and {}", b.number, b.points_used, b.points_earned,
                  needed, earned);
    }

    // The rows a sale writes beside its own: one sale move per line of
    // goods, one account row per credit payment and none for other bills,
    // one audit row; and the day it was sold in.
    void check_rows(const SavedBill& b) {
        if (b.session != before_.day_of.at(b.outlet))
            fault("{}: day {}, the outlet's open day is {}", b.number, b.session, before_.day_of.at(b.outlet));
        if (b.audit != std::vector<std::string>{fmt::format("{} total {}", b.number, b.total)})
            fault("{}: audit rows [{}]", b.number, fmt::join(b.audit, "; "));
        std::vector<SaleMove> wanted, moved;
        for (const auto& l : b.lines)
            if (!items_[l.item].service) wanted.emplace_back(l.item, l.variant, l.batch, -l.base_qty, l.cost);
        for (const auto& m : b.moves) {
            moved.push_back(m.move);
            if (m.outlet != b.outlet || m.date != b.date)
                fault("{}: a stock move at outlet {} on {}", b.number, m.outlet, m.date);
        }
        std::ranges::sort(wanted);
        std::ranges::sort(moved);
        if (wanted != moved)
            fault("{}: {} lines of goods, {} sale moves that differ", b.number, wanted.size(), moved.size());

        std::vector<std::int64_t> credit, charged;
        for (const auto& p : b.payments)
            if (p.mode == "credit") credit.push_back(p.amount);
        for (const auto& a : b.account) {
            charged.push_back(a.amount);
            if (a.customer != b.customer || a.mode != "credit" || a.session != b.session || a.date != b.date ||
                a.note != fmt::format("Bill {}", b.number))
                fault("{}: account row of customer {} mode {} day {} date {} note '{}'", b.number, a.customer, a.mode,
                      a.session, a.date, a.note);
        }
        if (credit != charged)
            fault("{}: credit payments [{}], account rows [{}]", b.number, fmt::join(credit, ","),
                  fmt::join(charged, ","));
    }

    // Each outlet counts its sales and returns of a year 1, 2, 3 … with no
    // number missing or given twice.
    void check_series(db::Connection& db) {
        std::map<std::int64_t, std::pair<std::string, std::string>> prefixes;
        for_rows(db, "SELECT id,bill_prefix,return_prefix FROM outlets", [&](const db::Stmt& st) {
            prefixes[int_at(st, 0)] = {text_at(st, 1), text_at(st, 2)};
        });
        std::map<std::tuple<std::int64_t, std::string, std::string>, std::vector<std::int64_t>> series;
        for (const auto& [id, b] : bills_) {
            series[{b.outlet, b.kind, b.fy}].push_back(b.seq);
            const auto& prefix = b.kind == "sale" ? prefixes[b.outlet].first : prefixes[b.outlet].second;
            if (b.number != fmt::format("{}{}/{:05}", prefix, b.fy, b.seq))
                fault("bill {} numbered {} for seq {} of {}", id, b.number, b.seq, b.fy);
        }
        for (auto& [key, seqs] : series) {
            std::ranges::sort(seqs);
            for (std::size_t i = 0; i < seqs.size(); ++i) {
                if (seqs[i] == static_cast<std::int64_t>(i) + 1) continue;
                fault("outlet {} {} {}: {} where {} comes", std::get<0>(key), std::get<1>(key), std::get<2>(key),
                      seqs[i], i + 1);
                break;
            }
        }
    }

    // What the customers and the store credit hold is where they started
    // plus what the saved bills did to them.
    void check_customers_and_credit() {
        std::map<std::int64_t, std::int64_t> points = before_.points;
        std::int64_t used = before_.store_credit_used;
        for (const auto& [id, b] : bills_) {
            if (b.customer) points[*b.customer] += b.points_earned - b.points_used;
            for (const auto& p : b.payments) {
                if (p.mode != "voucher") continue;
                if (p.reference == kStoreCredit) used += p.amount;
                else fault("{}: store credit '{}' that the shop never issued", b.number, p.reference);
            }
        }
        if (points != now_points_) fault("customers' points {}, their bills make {}", now_points_, points);
        if (used != now_used_) fault("store credit used {}, the bills used {}", now_used_, used);
    }

    // The stock on hand is the stock before less what the lines sold.
    void check_stock(db::Connection& db) {
        std::map<StockKey, std::int64_t> expected = before_.stock;
        for (const auto& [id, b] : bills_)
            for (const auto& l : b.lines)
                if (!items_[l.item].service) expected[{b.outlet, l.item, l.variant, l.batch}] -= l.base_qty;
        const auto on_hand = stock_of(db);
        for (const auto& [key, qty] : expected) {
            const auto found = on_hand.find(key);
            const std::int64_t have = found == on_hand.end() ? 0 : found->second;
            if (have != qty)
                fault("stock of item {} variant {} batch {} at outlet {}: {}, the bills leave {}", std::get<1>(key),
                      std::get<2>(key), std::get<3>(key), std::get<0>(key), have, qty);
        }
        for (const auto& [key, qty] : on_hand)
            if (!expected.contains(key)) fault("stock of item {} appeared from nowhere", std::get<1>(key));
    }

    const Before& before_;
    std::map<std::int64_t, SavedBill> bills_;
    std::map<std::int64_t, ItemKind> items_;
    std::map<std::int64_t, std::int64_t> now_points_;
    std::int64_t now_used_ = 0;
    std::vector<std::string> faults_;
};

// ---- the child ----

std::string file_text(const std::filesystem::path& file) {
    std::ifstream in(file);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

// A selling till in a process of its own, its standard error in a file.
class Till {
public:
    Till(const std::filesystem::path& shop_file, const std::filesystem::path& errors, std::uint64_t seed) {
        int fds[2];
        if (pipe2(fds, O_CLOEXEC) != 0) throw std::runtime_error("pipe failed");
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_adddup2(&actions, fds[1], STDOUT_FILENO);
        posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, errors.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        const std::string program = ZPOS_CRASH_CHILD;
        const std::string file = shop_file.string();
        const std::string seed_text = std::to_string(seed);
        char* argv[] = {const_cast<char*>(program.c_str()), const_cast<char*>(file.c_str()),
                        const_cast<char*>(seed_text.c_str()), nullptr};
        const int rc = posix_spawn(&pid_, program.c_str(), &actions, nullptr, argv, environ);
        posix_spawn_file_actions_destroy(&actions);
        close(fds[1]);
        out_ = fds[0];
        if (rc != 0) {
            pid_ = -1;
            throw std::runtime_error(fmt::format("cannot start {}: error {}", program, rc));
        }
    }
    ~Till() {
        if (pid_ > 0) {
            kill(pid_, SIGKILL);
            waitpid(pid_, nullptr, 0);
        }
        if (out_ >= 0) close(out_);
    }
    Till(const Till&) = delete;
    Till& operator=(const Till&) = delete;

    // True once the till said it is selling; false when it ended or hung.
    bool wait_until_ready() {
        std::string said;
        while (said.find('\n') == std::string::npos) {
            pollfd p{out_, POLLIN, 0};
            if (poll(&p, 1, kReadyTimeoutMs) != 1) return false;
            char buffer[64];
            const ssize_t n = ::read(out_, buffer, sizeof buffer);
            if (n <= 0) return false;
            said.append(buffer, static_cast<std::size_t>(n));
        }
        return said == std::string(kReady) + "\n";
    }

    // Kills the till and answers how it ended: "killed" when by SIGKILL.
    std::string kill_now() {
        kill(pid_, SIGKILL);
        int status = 0;
        waitpid(pid_, &status, 0);
        pid_ = -1;
        if (WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL) return "killed";
        if (WIFSIGNALED(status)) return fmt::format("died of signal {}", WTERMSIG(status));
        return fmt::format("ended with status {}", WEXITSTATUS(status));
    }

private:
    pid_t pid_ = -1;
    int out_ = -1;
};

TEST(FinaliseCrash, AKilledTillLeavesEverySaleWholeAndEveryNumberOnce) {
    test::TempDir dir;
    const auto file = dir.file("shop.zpos");
    const auto errors = dir.file("child.err");
    const Before before = lay_out_shop(file);
    FileCheck check(before);

    std::mt19937_64 dice(13);
    std::uniform_int_distribution<int> life_ms(kShortestLifeMs, kLongestLifeMs);
    const auto started = std::chrono::steady_clock::now();
    int kills = 0;
    std::int64_t sales = 0;
    for (; kills < kKills && std::chrono::steady_clock::now() - started < kBudget; ++kills) {
        {
            Till till(file, errors, static_cast<std::uint64_t>(kills) + 1);
            ASSERT_TRUE(till.wait_until_ready()) << "round " << kills << ": " << file_text(errors);
            std::this_thread::sleep_for(std::chrono::milliseconds(life_ms(dice)));
            const auto end = till.kill_now();
            ASSERT_EQ(end, "killed") << "round " << kills << ": " << file_text(errors);
        }
        const auto faults = check.faults(file, sales);
        ASSERT_TRUE(faults.empty()) << "after kill " << kills + 1 << " with " << sales << " sales:\n"
                                    << fmt::format("{}", fmt::join(faults, "\n"));
    }
    EXPECT_GE(kills, kFewestKills);
    // The tills sold between the kills, or the checks saw nothing.
    EXPECT_GE(sales, kFewestKills);
    RecordProperty("kills", kills);
    RecordProperty("sales", static_cast<int>(sales));
}

}  // namespace
}  // namespace zpos
