// What saving a sale costs beyond the writes it must make: finalise_bill of
// an 8-line draft paid in cash, against a bare SQLite transaction writing
// the same rows (the bill, its lines, their stock moves, the payment and
// the audit row) to the same file on the same connection, the two taken in
// turns in one run. The benchmark's time is finalise_bill's; the counters
// give the median of each per bill and the ratio of the medians
// (finalise_us / bare_us).
//
// The shop holds the sales history of bill_history.h: ZPOS_BENCH_BILLS
// earlier bills (1,000 unless set; bench_smoke sets it small, and from
// 100,000 the file is kept under the build folder and reused). The sales
// are made in a day of their own at counter 1 of the main outlet, the day
// after the history.
#include <benchmark/benchmark.h>

#include <sqlite3.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <initializer_list>
#include <optional>
#include <string>
#include <vector>

#include <fmt/format.h>

#include "base/error.h"
#include "bill_history.h"
#include "billing/draft.h"
#include "billing/finalise.h"
#include "shop/counter_day.h"

namespace {

constexpr std::int64_t kLines = 8;

[[noreturn]] void give_up(const std::string& why) {
    std::fprintf(stderr, "finalise bench: %s\n", why.c_str());
    std::abort();
}

template <typename T>
T must(zpos::Result<T> result) {
    if (!result) give_up(result.error().text());
    return std::move(*result);
}

// The history's shop with a day of its own open at counter 1 of the main
// outlet, on the day after the history: a kept file's day left open by an
// earlier run is closed first, so each run sells into a day as new as it
// would be on a fresh file.
struct FinaliseShop {
    zpos::bench::HistoryShop& history = zpos::bench::history_shop();
    zpos::Shop& shop = *history.shop;
    std::int64_t session_id = 0;
    // Sales made so far over every run of the benchmark: the bare series
    // is numbered from it, so a later run never repeats a number.
    std::int64_t turn = 0;

    FinaliseShop() {
        if (auto open = must(zpos::current_session(shop, 1, "1"))) {
            const auto day = must(zpos::day_summary(shop, open->id));
            must(zpos::close_day(shop, open->id, day.expected_cash, "", ""));
        }
        session_id = must(zpos::open_day(shop, 1, "1", history.history.first_open_day, 0));
        auto st = must(zpos::Result<zpos::db::Stmt>(
            shop.db.prepare("SELECT COALESCE(MAX(seq),0) FROM bills WHERE outlet_id=1 AND kind='sale' AND fy='bare'")));
        turn = must(zpos::Result<std::int64_t>(st.one_int64()));
    }
};

// The 8 lines of sale number `turn`, spread over the catalogue as the
// history's are, so the stock sums read different ledgers from one bill
// to the next.
zpos::Draft draft_for(const zpos::bench::History& h, std::int64_t turn) {
    zpos::Draft d;
    d.outlet_id = 1;
    d.counter = std::string("1");  // GCC 12 warns falsely of overlap on assigning the literal
    d.date = h.first_open_day;
    for (std::int64_t k = 0; k < kLines; ++k) {
        zpos::DraftLine l;
        l.item_id = 1 + ((turn * kLines + k) * 7919) % h.items;
        l.qty = 1000 + 1000 * (k % 3);
        d.lines.push_back(std::move(l));
    }
    d.payments.push_back(zpos::PaymentIn{.mode = "cash", .amount = 1000000, .reference = ""});
    return d;
}

// The rows one sale writes, straight through SQLite's own interface with
// statements prepared once, with the column lists finalise_bill uses and
// the draft's items and quantities (which decide where the rows go in the
// ledger's indexes).
class BareWriter : zpos::bench::BareWriter {
public:
    explicit BareWriter(sqlite3* db) : zpos::bench::BareWriter(db) {
        bill_ = prepare(
            "INSERT INTO bills(kind,outlet_id,counter,session_id,number,fy,seq,date,user,customer_id,customer_name,"
            "customer_phone,customer_gstin,place_of_supply,tax_mode,gross,discount,taxable,cgst,sgst,igst,cess,"
            "round_off,total,tendered,change_due,cost,points_earned,points_used,note,rx_ref) VALUES('sale',1,'1',?1,"
            "?2,'bare',?3,'2024-03-10','Owner',NULL,'','','','27','intra_state',80000,0,80000,2000,2000,0,0,0,"
            "84000,1000000,916000,56000,0,0,'','')");
        line_ = prepare(
            "INSERT INTO bill_lines(bill_id,line_no,item_id,variant_id,batch_id,name,hsn,unit,qty,factor,base_qty,"
            "price,mrp,gross,discount,taxable,tax_bp,cess_bp,cgst,sgst,igst,cess,total,cost,serial) VALUES(?1,?2,?3,"
            "0,0,'Item','3004','pcs',?4,1000,?4,10000,0,10000,0,10000,500,0,250,250,0,0,10500,7000,'')");
        move_ = prepare(
            "INSERT INTO stock_moves(outlet_id,item_id,variant_id,batch_id,qty,cost,kind,ref_id,date,note) "
            "VALUES(1,?1,0,0,?3,7000,'sale',?2,'2024-03-10','')");
        payment_ = prepare("INSERT INTO payments(bill_id,mode,amount,reference) VALUES(?1,'cash',84000,'')");
        audit_ = prepare(
            "INSERT INTO audit_log(user,action,entity,entity_id,detail) VALUES('Owner','create','bill',?1,"
            "'BARE/00001 total 84000')");
    }

    bool write(const zpos::Draft& draft, std::int64_t session_id, std::int64_t seq) {
        if (!begin()) return false;
        const std::string number = fmt::format("BARE/{:05}", seq);
        sqlite3_bind_int64(bill_, 1, session_id);
        sqlite3_bind_text(bill_, 2, number.c_str(), -1, SQLITE_TRANSIENT);
        sqlite3_bind_int64(bill_, 3, seq);
        bool ok = run(bill_);
        const sqlite3_int64 id = sqlite3_last_insert_rowid(db_);
        std::int64_t line_no = 0;
        for (const auto& l : draft.lines) {
            bind(line_, {id, ++line_no, l.item_id, l.qty});
            ok = ok && run(line_);
            bind(move_, {l.item_id, id, -l.qty});
            ok = ok && run(move_);
        }
        bind(payment_, {id});
        ok = ok && run(payment_);
        bind(audit_, {id});
        ok = ok && run(audit_);
        return finish(ok);
    }

private:
    sqlite3_stmt* bill_;
    sqlite3_stmt* line_;
    sqlite3_stmt* move_;
    sqlite3_stmt* payment_;
    sqlite3_stmt* audit_;
};

double median(std::vector<double> values) {
    std::sort(values.begin(), values.end());
    const std::size_t n = values.size();
    return n % 2 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2;
}

// Generated once for the whole run.
FinaliseShop& finalise_shop() {
    static FinaliseShop b;
    return b;
}

void BM_FinaliseAgainstBareWrites(benchmark::State& state) {
    FinaliseShop& b = finalise_shop();
    BareWriter bare(b.shop.db.raw());

    using Clock = std::chrono::steady_clock;
    std::vector<double> finalising;
    std::vector<double> writing;
    std::string failure;
    for (auto _ : state) {
        const zpos::Draft draft = draft_for(b.history.history, ++b.turn);
        const auto t0 = Clock::now();
        auto saved = zpos::finalise_bill(b.shop, draft);
        const auto t1 = Clock::now();
        const bool written = bare.write(draft, b.session_id, b.turn);
        const auto t2 = Clock::now();
        if (!saved || !written) {
            failure = saved ? fmt::format("the bare transaction failed: {}", sqlite3_errmsg(b.shop.db.raw()))
                            : saved.error().text();
            state.SkipWithError(failure.c_str());
            break;
        }
        finalising.push_back(std::chrono::duration<double, std::micro>(t1 - t0).count());
        writing.push_back(std::chrono::duration<double, std::micro>(t2 - t1).count());
        state.SetIterationTime(finalising.back() / 1e6);
    }
    if (finalising.empty()) return;
    const double finalise_us = median(finalising);
    const double bare_us = median(writing);
    state.counters["finalise_us"] = finalise_us;
    state.counters["bare_us"] = bare_us;
    if (bare_us > 0) state.counters["ratio"] = finalise_us / bare_us;
}
BENCHMARK(BM_FinaliseAgainstBareWrites)->UseManualTime()->Unit(benchmark::kMicrosecond);

}  // namespace
