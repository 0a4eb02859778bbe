// What a purchase costs beyond the writes it must make: save_purchase of a
// 20-line invoice (batches, variants, boxes and plain lines, paid in part)
// on a large shop, against a bare SQLite transaction writing the same rows
// to the same file on the same connection, the two taken in turns in one
// run, each purchase buying other items than the last. The benchmark's
// time is save_purchase's; the counters give both per purchase and their
// ratio (save_us / bare_us).
//
// The shop is generated once: ZPOS_BENCH_PURCHASE_ITEMS items (100,000
// unless set) with their opening stock, and 1,000 suppliers holding
// ZPOS_BENCH_SUPPLIER_TXNS account rows (200,000 unless set); bench_smoke
// sets both small.
#include <benchmark/benchmark.h>

#include <sqlite3.h>
#include <stdlib.h>
#include "bench_shop.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include <fmt/format.h>

#include "base/error.h"
#include "purchase/purchases.h"
#include "shop/create_shop.h"
#include "shop/users.h"

namespace {

constexpr std::int64_t kSuppliers = 1000;
constexpr std::int64_t kLines = 20;
constexpr std::int64_t kSupplierId = kSuppliers / 2;

std::int64_t size_from(const char* name, std::int64_t otherwise) {
    const char* set = std::getenv(name);
    if (!set || !*set) return otherwise;
    return std::max<std::int64_t>(1, std::atoll(set));
}

[[noreturn]] void give_up(const zpos::PosError& error) {
    std::fprintf(stderr, "purchase bench: %s\n", error.text().c_str());
    std::abort();
}

template <typename T>
T must(zpos::Result<T> result) {
    if (!result) give_up(result.error());
    return std::move(*result);
}
void must(zpos::Result<void> result) {
    if (!result) give_up(result.error());
}

// The kind of item number i is by its last digit: 0 tracks batches (one
// batch "LOT-1", id i), 3 comes in two sizes (variants 2i and 2i+1), 5 is
// also sold by the box of 12; the rest are plain. Each has opening stock at
// outlet 1, and rates cycle through the GST slabs.
enum class Kind { Batches, Variants, Boxes, Plain };
Kind kind_of(std::int64_t i) {
    switch (i % 10) {
        case 0: return Kind::Batches;
        case 3: return Kind::Variants;
        case 5: return Kind::Boxes;
        default: return Kind::Plain;
    }
}

zpos::Result<void> generate(zpos::Shop& shop, std::int64_t items, std::int64_t supplier_rows) {
    constexpr std::int64_t kRates[] = {0, 500, 1200, 1800, 2800};
    ZPOS_LET(auto tx, zpos::db::Transaction::begin(shop.db));
    for (std::int64_t i = 1; i <= items; ++i) {
        const Kind kind = kind_of(i);
        {
            ZPOS_LET(auto st, shop.db.prepare("INSERT INTO items(id,code,name,hsn,unit,tax_bp,cess_bp,price,cost,"
                                              "track_batches,active) VALUES(?1,?2,?3,'3004','pcs',?4,?5,?6,?7,?8,1)"));
            st.bind(1, i).bind(2, fmt::format("I{:06}", i)).bind(3, fmt::format("Item {}", i));
            st.bind(4, kRates[i % 5]).bind(5, i % 50 == 7 ? 1200 : 0).bind(6, 2000 + i % 700).bind(7, 1500 + i % 500);
            st.bind(8, kind == Kind::Batches);
            ZPOS_TRY(st.run());
        }
        std::vector<std::pair<std::int64_t, std::int64_t>> stock;  // (variant, batch)
        if (kind == Kind::Variants) {
            for (std::int64_t v : {2 * i, 2 * i + 1}) {
                ZPOS_LET(auto st, shop.db.prepare("INSERT INTO variants(id,item_id,size,active) VALUES(?1,?2,?3,1)"));
                st.bind(1, v).bind(2, i).bind(3, v == 2 * i ? "M" : "L");
                ZPOS_TRY(st.run());
                stock.emplace_back(v, 0);
            }
        } else if (kind == Kind::Batches) {
            ZPOS_LET(auto st, shop.db.prepare("INSERT INTO batches(id,item_id,batch_no,expiry,mrp,cost) "
                                              "VALUES(?1,?1,'LOT-1','2026-12-31',3000,1500)"));
            st.bind(1, i);
            ZPOS_TRY(st.run());
            stock.emplace_back(0, i);
        } else {
            if (kind == Kind::Boxes) {
                ZPOS_LET(auto st, shop.db.prepare("INSERT INTO units(item_id,unit,factor) VALUES(?1,'box',12000)"));
                st.bind(1, i);
                ZPOS_TRY(st.run());
            }
            stock.emplace_back(0, 0);
        }
        for (auto [variant, batch] : stock) {
            ZPOS_LET(auto st, shop.db.prepare("INSERT INTO stock_moves(outlet_id,item_id,variant_id,batch_id,qty,"
                                              "cost,kind,date) VALUES(1,?1,?2,?3,50000,1500,'adjust','2024-01-01')"));
            st.bind(1, i).bind(2, variant).bind(3, batch);
            ZPOS_TRY(st.run());
        }
    }
    for (std::int64_t s = 1; s <= kSuppliers; ++s) {
        ZPOS_LET(auto st, shop.db.prepare("INSERT INTO suppliers(id,code,name,state_code) VALUES(?1,?2,?3,?4)"));
        st.bind(1, s).bind(2, fmt::format("V{:04}", s)).bind(3, fmt::format("Supplier {}", s));
        st.bind(4, s % 3 == 0 ? "07" : "27");
        ZPOS_TRY(st.run());
    }
    for (std::int64_t r = 0; r < supplier_rows; ++r) {
        ZPOS_LET(auto st, shop.db.prepare("INSERT INTO supplier_txns(supplier_id,date,kind,amount,ref_id,note) "
                                          "VALUES(?1,?2,?3,?4,0,'')"));
        const bool payment = r % 4 == 3;
        st.bind(1, 1 + r % kSuppliers).bind(2, fmt::format("2023-{:02}-{:02}", 1 + r % 12, 1 + r % 28));
        st.bind(3, payment ? "payment" : "purchase").bind(4, payment ? -(5000 + r % 900) : 4000 + r % 700);
        ZPOS_TRY(st.run());
    }
    return tx.commit();
}

// The first item of each kind in turn from each twentieth of the
// catalogue, moved on by `turn` items, so the lines touch all of it and
// each purchase buys other items than the one before: an item's stock is
// the sum of its moves, and buying the same twenty items again and again
// would measure a ledger no shop has.
std::vector<zpos::PurchaseLineIn> invoice_lines(std::int64_t items, std::int64_t turn) {
    constexpr Kind kTurns[] = {Kind::Batches, Kind::Variants, Kind::Boxes, Kind::Plain};
    const std::int64_t stride = std::max<std::int64_t>(items / kLines, 1);
    std::vector<zpos::PurchaseLineIn> out;
    for (std::int64_t k = 0; k < kLines; ++k) {
        const Kind want = kTurns[k % 4];
        std::int64_t i = 1 + (k * stride + turn * 10) % std::max<std::int64_t>(items - 10, 1);
        while (kind_of(i) != want) ++i;
        zpos::PurchaseLineIn l;
        l.item_id = i;
        l.qty = 12000;
        l.rate = 1400 + 10 * k;
        l.discount = k % 3 == 0 ? 500 : 0;
        if (want == Kind::Batches) {
            l.batch_no = "LOT-1";
            l.expiry = "2027-03";
        } else if (want == Kind::Variants) {
            l.variant_id = 2 * i;
        } else if (want == Kind::Boxes) {
            l.unit = "box";
            l.qty = 1000;
            l.rate = 16000;
        }
        out.push_back(std::move(l));
    }
    return out;
}

struct PurchaseShop : zpos::bench::BenchShop {
    PurchaseShop() : BenchShop("purchases.zpos") {
        {
            auto st = must(zpos::Result<zpos::db::Stmt>(shop->db.prepare("SELECT id FROM users WHERE name='Owner'")));
            auto owner = must(zpos::Result<std::optional<std::int64_t>>(st.maybe_int64()));
            shop->user = must(zpos::get_user(*shop, owner.value_or(0)));
        }
        items = std::max<std::int64_t>(100, size_from("ZPOS_BENCH_PURCHASE_ITEMS", 100000));
        must(generate(*shop, items, size_from("ZPOS_BENCH_SUPPLIER_TXNS", 200000)));
    }
    std::int64_t items = 0;
    std::int64_t turn = 0;  // purchases made so far
};

// The rows one purchase writes, written straight through SQLite's own
// interface with statements prepared once: the header, and per line its
// row, the item's cost, its batch (for a batch line) and its stock move,
// then the two supplier rows and the audit row.
class BareWriter : zpos::bench::BareWriter {
public:
    explicit BareWriter(sqlite3* db) : zpos::bench::BareWriter(db) {
        header_ = prepare(
            "INSERT INTO purchases(kind,outlet_id,supplier_id,supplier_invoice,date,tax_mode,gross,discount,taxable,"
            "cgst,sgst,igst,cess,round_off,total,paid,paid_mode,user) VALUES('purchase',1,?1,?2,'2024-03-10',"
            "'intra_state',300000,3500,296500,20000,20000,0,0,0,336500,100000,'bank','Owner')");
        line_ = prepare(
            "INSERT INTO purchase_lines(purchase_id,item_id,variant_id,batch_id,unit,qty,factor,base_qty,rate,"
            "discount,taxable,tax_bp,cess_bp,cgst,sgst,igst,cess,total) VALUES(?1,?2,?3,?4,'pcs',12000,1000,12000,"
            "1400,0,16800,500,0,420,420,0,0,17640)");
        cost_ = prepare("UPDATE items SET cost=?1 WHERE id=?2");
        batch_ = prepare(
            "UPDATE batches SET expiry=CASE WHEN ?2<>'' THEN ?2 ELSE expiry END, mrp=CASE WHEN ?3>0 THEN ?3 "
            "ELSE mrp END, cost=CASE WHEN ?4>0 THEN ?4 ELSE cost END WHERE id=?1");
        move_ = prepare(
            "INSERT INTO stock_moves(outlet_id,item_id,variant_id,batch_id,qty,cost,kind,ref_id,date,note) "
            "VALUES(1,?1,?2,?3,12000,1400,'purchase',?4,'2024-03-10','')");
        account_ = prepare(
            "INSERT INTO supplier_txns(supplier_id,date,kind,amount,ref_id,note) VALUES(?1,'2024-03-10',"
            "'purchase',336500,?2,'Invoice B')");
        paid_ = prepare(
            "INSERT INTO supplier_txns(supplier_id,date,kind,amount,mode,ref_id,session_id,note) VALUES(?1,"
            "'2024-03-10','purchase_paid',-100000,'bank',?2,0,'Paid with purchase')");
        audit_ = prepare(
            "INSERT INTO audit_log(user,action,entity,entity_id,detail) VALUES('Owner','create','purchase',?1,"
            "'Supplier 500 B total 336500')");
    }
    bool write(const std::vector<zpos::PurchaseLineIn>& lines, std::int64_t invoice) {
        if (!begin()) return false;
        bool ok = true;
        sqlite3_bind_int64(header_, 1, kSupplierId);
        const std::string number = fmt::format("B-{}", invoice);
        sqlite3_bind_text(header_, 2, number.c_str(), -1, SQLITE_TRANSIENT);
        ok = ok && run(header_);
        const sqlite3_int64 id = sqlite3_last_insert_rowid(db_);
        for (const auto& l : lines) {
            const bool batch = !l.batch_no.empty();
            const std::int64_t batch_id = batch ? l.item_id : 0;
            bind(line_, {id, l.item_id, l.variant_id.value_or(0), batch_id});
            ok = ok && run(line_);
            bind(cost_, {1450, l.item_id});
            ok = ok && run(cost_);
            if (batch) {
                sqlite3_bind_int64(batch_, 1, batch_id);
                sqlite3_bind_text(batch_, 2, "2027-03-31", -1, SQLITE_STATIC);
                sqlite3_bind_int64(batch_, 3, 0);
                sqlite3_bind_int64(batch_, 4, 1400);
                ok = ok && run(batch_);
            }
            bind(move_, {l.item_id, l.variant_id.value_or(0), batch_id, id});
            ok = ok && run(move_);
        }
        bind(account_, {kSupplierId, id});
        ok = ok && run(account_);
        bind(paid_, {kSupplierId, id});
        ok = ok && run(paid_);
        bind(audit_, {id});
        ok = ok && run(audit_);
        return finish(ok);
    }

private:
    sqlite3_stmt* header_;
    sqlite3_stmt* line_;
    sqlite3_stmt* cost_;
    sqlite3_stmt* batch_;
    sqlite3_stmt* move_;
    sqlite3_stmt* account_;
    sqlite3_stmt* paid_;
    sqlite3_stmt* audit_;
};

// Generated once for the whole run.
PurchaseShop& purchase_shop() {
    static PurchaseShop b;
    return b;
}

void BM_SavePurchaseAgainstBareWrites(benchmark::State& state) {
    PurchaseShop& b = purchase_shop();
    zpos::PurchaseInput in;
    in.outlet_id = 1;
    in.supplier_id = kSupplierId;
    in.date = "2024-03-10";
    in.paid = 100000;
    in.paid_mode = "bank";
    BareWriter bare(b.shop->db.raw());

    using Clock = std::chrono::steady_clock;
    std::chrono::duration<double> saving{0};
    std::chrono::duration<double> writing{0};
    std::int64_t invoice = 0;
    std::string failure;
    for (auto _ : state) {
        in.supplier_invoice = fmt::format("A-{}", ++invoice);
        in.lines = invoice_lines(b.items, b.turn++);
        const auto t0 = Clock::now();
        auto saved = zpos::save_purchase(*b.shop, in);
        const auto t1 = Clock::now();
        const bool written = bare.write(in.lines, invoice);
        const auto t2 = Clock::now();
        if (!saved || !written) {
            failure = saved ? "the bare transaction failed" : saved.error().text();
            state.SkipWithError(failure.c_str());
            break;
        }
        saving += t1 - t0;
        writing += t2 - t1;
        state.SetIterationTime(std::chrono::duration<double>(t1 - t0).count());
    }
    if (invoice == 0 || writing.count() <= 0) return;
    state.counters["save_us"] = saving.count() * 1e6 / static_cast<double>(invoice);
    state.counters["bare_us"] = writing.count() * 1e6 / static_cast<double>(invoice);
    state.counters["ratio"] = saving.count() / writing.count();
}
BENCHMARK(BM_SavePurchaseAgainstBareWrites)->UseManualTime()->Unit(benchmark::kMicrosecond);

}  // namespace
