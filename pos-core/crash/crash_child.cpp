// The till that the crash suite kills: it opens the shop file named on its
// command line as the program does, logs the owner in and saves document
// after document until it is killed. The documents mix a day at the counter
// and in the back office: sales (both outlets, both sides of the year's
// end, walk-ins and customers, cash with change, split payments, credit,
// points, store credit, units, batches, variants, loose goods, a service,
// discounts), bills held and recalled, returns and cancellations, money
// received from customers, purchases and purchase returns, pay-ins and
// pay-outs, and days closed and opened again, so a kill can land in the
// middle of any kind of write any of them makes.
//
//   crash_child SHOP_FILE SEED
//
// It tells the suite on standard output what it saved (crash_shop.h), and
// nothing else. It only asks for what the shop can do, so a refusal is a
// fault of the program or of the suite: the till says why on standard
// error and stops with status 1.
#include <sys/prctl.h>
#include <unistd.h>

#include <algorithm>
#include <charconv>
#include <csignal>
#include <cstdint>
#include <cstdio>
#include <optional>
#include <random>
#include <string>
#include <string_view>
#include <vector>

#include <fmt/format.h>

#include "billing/bill.h"
#include "billing/cancel.h"
#include "billing/draft.h"
#include "billing/finalise.h"
#include "billing/held_bills.h"
#include "billing/quote.h"
#include "billing/returns.h"
#include "crash/crash_shop.h"
#include "parties/accounts.h"
#include "purchase/purchases.h"
#include "shop/counter_day.h"
#include "shop/shop_file.h"
#include "shop/users.h"

namespace zpos {
namespace {

using namespace crash_shop;

// Far more cash than any bill here: the rest comes back as change.
constexpr std::int64_t kBigNote = 10'000'000;

class Dice {
public:
    explicit Dice(std::uint64_t seed) : engine_(seed) {}
    std::int64_t below(std::int64_t n) { return std::uniform_int_distribution<std::int64_t>(0, n - 1)(engine_); }
    bool one_in(std::int64_t n) { return below(n) == 0; }
    template <typename T>
    const T& of(const std::vector<T>& list) {
        return list[static_cast<std::size_t>(below(static_cast<std::int64_t>(list.size())))];
    }
    const char* date() { return kDates[static_cast<std::size_t>(below(2))]; }
    std::int64_t outlet() { return kOutlets[static_cast<std::size_t>(below(2))]; }

private:
    std::mt19937_64 engine_;
};

// Why a step could not go on: a refusal of the program, or a failure of
// the suite's own reads.
struct Stop {
    std::string why;
};

template <typename T>
T must(Result<T> result, std::string_view doing) {
    if (!result) throw Stop{fmt::format("{} was refused: {}", doing, result.error().text())};
    if constexpr (!std::is_void_v<T>) return std::move(*result);
}
template <typename T>
T must(sql::Result<T> result, std::string_view doing) {
    return must(Result<T>(std::move(result)), doing);
}

// The first column of each row of the query, its parameters bound in turn.
template <typename... Params>
std::vector<std::int64_t> ids_of(Shop& shop, std::string_view sql, const Params&... params) {
    auto st = must(shop.db.prepare(sql), "a read");
    int n = 0;
    (st.bind(++n, params), ...);
    std::vector<std::int64_t> ids;
    while (must(st.step(), "a read")) ids.push_back(must(st.int64(0), "a read"));
    return ids;
}

// Tells the suite, in one write: a line this short reaches the pipe whole
// or not at all, whenever the kill comes.
void say(std::string_view word, std::int64_t id, std::string_view mark = "") {
    const std::string line =
        mark.empty() ? fmt::format("{} {}\n", word, id) : fmt::format("{} {} {}\n", word, id, mark);
    if (write(STDOUT_FILENO, line.data(), line.size()) != static_cast<ssize_t>(line.size()))
        throw Stop{"cannot tell the suite"};
}

DraftLine line_of(Dice& dice) {
    DraftLine l;
    switch (dice.below(6)) {
        case 0:
            l.item_id = kSoap;
            l.qty = 1000 * (1 + dice.below(4));
            break;
        case 1:
            l.item_id = kSoap;
            l.unit = "box";
            l.qty = 1000;
            break;
        case 2:
            l.item_id = kTea;
            l.qty = 250 * (1 + dice.below(6));
            break;
        case 3:
            // A named batch, or the one pricing picks.
            l.item_id = kPill;
            l.qty = 1000 * (1 + dice.below(3));
            if (!dice.one_in(3)) l.batch_id = kPillBatches[static_cast<std::size_t>(dice.below(2))];
            break;
        case 4:
            l.item_id = kShirt;
            l.qty = 1000;
            l.variant_id = kShirtVariants[static_cast<std::size_t>(dice.below(2))];
            break;
        default:
            l.item_id = kRepair;
            l.qty = 1000;
            l.serial = "JOB-7";
            break;
    }
    if (dice.one_in(4)) l.discount_bp = 500;
    return l;
}

class Till {
public:
    Till(Shop& shop, std::uint64_t seed) : shop_(shop), dice_(seed) {}

    // One document, or a few that belong together (a recalled bill and its
    // sale; the held bills finished before a day is closed).
    void step() {
        const std::int64_t roll = dice_.below(100);
        if (roll < 34) return sell(draft_at(open_outlet(), true));
        if (roll < 42) return hold();
        if (roll < 48) return recall_one(std::nullopt);
        if (roll < 60) return take_back();
        if (roll < 66) return cancel();
        if (roll < 74) return receive();
        if (roll < 82) return buy();
        if (roll < 90) return move_cash();
        if (roll < 95) return close();
        open(closed_outlet());
    }

private:
    // ---- the counter days ----

    std::optional<std::int64_t> day_of(std::int64_t outlet) {
        auto day = must(current_session(shop_, outlet, kCounter), "current_session");
        if (!day) return std::nullopt;
        return day->id;
    }

    // An outlet whose day is open, opening one when neither is.
    std::int64_t open_outlet() {
        const auto serving = open_outlets();
        if (serving.empty()) return open(dice_.outlet());
        return dice_.of(serving);
    }

    std::vector<std::int64_t> open_outlets() {
        std::vector<std::int64_t> serving;
        for (const auto outlet : kOutlets)
            if (day_of(outlet)) serving.push_back(outlet);
        return serving;
    }

    void ensure_open(std::int64_t outlet) {
        if (!day_of(outlet)) open(outlet);
    }

    std::optional<std::int64_t> closed_outlet() {
        std::vector<std::int64_t> closed;
        for (const auto outlet : kOutlets)
            if (!day_of(outlet)) closed.push_back(outlet);
        if (closed.empty()) return std::nullopt;
        return dice_.of(closed);
    }

    // Opens the day at the outlet's counter, when there is one to open.
    std::int64_t open(std::optional<std::int64_t> outlet) {
        if (!outlet) return 0;
        const auto id = must(open_day(shop_, *outlet, kCounter, dice_.date(), 1000 * dice_.below(500)), "open_day");
        say(kOpen, id);
        return *outlet;
    }

    void close() {
        const auto serving = open_outlets();
        if (serving.empty()) return;
        const auto outlet = dice_.of(serving);
        // A day does not close over bills still on hold at its counter.
        for (const auto held : ids_of(shop_, "SELECT id FROM held_bills WHERE outlet_id=?1 AND counter=?2", outlet,
                                      std::string_view(kCounter)))
            recall_one(held);
        const auto day = *day_of(outlet);
        const auto expected = must(day_summary(shop_, day), "day_summary").expected_cash;
        const std::int64_t counted = std::max<std::int64_t>(0, expected + 100 * (dice_.below(5) - 2));
        must(close_day(shop_, day, counted, dice_.one_in(2) ? "500x4, 100x3" : "", "end of day"), "close_day");
        say(kClose, day);
    }

    // ---- sales ----

    // Payments of the draft. Whatever is not cash stays within 1500 paise,
    // below the smallest bill the lines can make, except a bill put wholly
    // on Ravi's account, which asks the quote for its total first. A draft
    // to be held pays no store credit that might be spent or cancelled
    // before it is recalled.
    void pay(Draft& d, bool sold_now) {
        auto cash = [&](std::int64_t amount) { d.payments.push_back(PaymentIn{"cash", amount, ""}); };
        auto other = [&](const char* mode, std::int64_t amount, std::string reference = "") {
            d.payments.push_back(PaymentIn{mode, amount, std::move(reference)});
        };
        if (d.customer_id == kRavi && dice_.one_in(3)) {
            other("credit", must(quote(shop_, d), "quote").total);
            return;
        }
        if (d.customer_id == kRavi) {
            other("credit", 1500, " udhaar ");
            cash(kBigNote);
            return;
        }
        if (d.customer_id == kKiran && !dice_.one_in(4)) {
            other("points", 500);
            cash(kBigNote);
            return;
        }
        switch (dice_.below(7)) {
            case 0: break;  // none: the bill is paid in cash, exactly
            case 1: cash(kBigNote); break;
            case 2:
                other("upi", 1000, "UPI-REF");
                cash(kBigNote);
                break;
            case 3:
                other("voucher", 700, kStoreCredit);
                other("card", 300, " 4321 ");
                cash(kBigNote);
                break;
            case 4:
                // Two cash payments: together they keep only the bill's cash.
                cash(1000);
                cash(kBigNote);
                break;
            case 5: {
                // What is left of a credit a return issued.
                const auto credits = sold_now ? codes_with_credit_left() : std::vector<std::string>{};
                if (!credits.empty()) {
                    const auto& code = dice_.of(credits);
                    other("voucher", std::min<std::int64_t>(must(store_credit_left(shop_, code), "credit left"), 1500),
                          code);
                }
                cash(kBigNote);
                break;
            }
            default:
                other("card", 0);
                cash(kBigNote);
                break;
        }
    }

    std::vector<std::string> codes_with_credit_left() {
        auto st = must(shop_.db.prepare("SELECT code FROM store_credits sc JOIN bills b ON b.id=sc.bill_id "
                                        "WHERE b.status='final' AND sc.amount>sc.used AND sc.code<>?1 ORDER BY code"),
                       "a read");
        st.bind(1, kStoreCredit);
        std::vector<std::string> codes;
        while (must(st.step(), "a read")) codes.push_back(must(st.text(0), "a read"));
        return codes;
    }

    Draft draft_at(std::int64_t outlet, bool sold_now) {
        Draft d;
        d.outlet_id = outlet;
        d.counter = kCounter;
        d.date = dice_.date();
        switch (dice_.below(5)) {
            case 0: d.customer_id = kRavi; break;
            case 1: d.customer_id = kKiran; break;
            case 2: d.customer_id = kMeera; break;
            case 3: d.customer_name = "Walk-in"; break;
            default: break;
        }
        // Every bill has soap, so it is never smaller than what the other
        // payments offer.
        DraftLine soap;
        soap.item_id = kSoap;
        soap.qty = 1000;
        d.lines.push_back(soap);
        for (std::int64_t n = dice_.below(6); n > 0; --n) d.lines.push_back(line_of(dice_));
        switch (dice_.below(4)) {
            case 0: d.bill_discount_bp = 250; break;
            case 1: d.bill_discount = 100; break;
            default: break;
        }
        pay(d, sold_now);
        return d;
    }

    void sell(const Draft& d) {
        auto bill = finalise_bill(shop_, d);
        if (!bill) throw Stop{fmt::format("a sale was refused: {}\ndraft: {}", bill.error().text(), draft_to_json(d))};
        say(kSale, bill->id);
    }

    void hold() {
        auto draft = draft_at(dice_.outlet(), false);
        draft.note = fmt::format("held-{}", dice_.below(std::int64_t{1} << 62));
        const auto id = must(hold_bill(shop_, draft, dice_.one_in(2) ? "" : " Table 4 "), "hold_bill");
        say(kHeld, id, draft.note);
    }

    // Takes a held bill up again (the one named, or any) and sells it at
    // its counter.
    void recall_one(std::optional<std::int64_t> id) {
        if (!id) {
            const auto held = ids_of(shop_, "SELECT id FROM held_bills ORDER BY id");
            if (held.empty()) return hold();
            id = dice_.of(held);
        }
        say(kRecalling, *id);
        const auto draft = must(recall_bill(shop_, *id), "recall_bill");
        say(kRecalled, *id, draft.note);
        ensure_open(draft.outlet_id);
        sell(draft);
    }

    // ---- returns and cancellations ----

    void take_back() {
        const auto sales =
            ids_of(shop_, "SELECT id FROM bills WHERE kind='sale' AND status='final' ORDER BY id DESC LIMIT 30");
        if (sales.empty()) return;
        const auto sale = must(load_bill(shop_, dice_.of(sales)), "load_bill");
        ReturnInput in;
        in.original_bill_id = sale.id;
        // Mostly where it was sold; now and then at the other outlet.
        const std::int64_t outlet = dice_.one_in(4) ? dice_.outlet() : sale.outlet_id;
        in.outlet_id = outlet == sale.outlet_id && dice_.one_in(2) ? 0 : outlet;
        in.counter = kCounter;
        in.date = std::max<std::string>(sale.date, dice_.date());
        for (const auto& line : sale.lines) {
            const std::int64_t left = line.qty - line.returned_qty;
            if (left <= 0 || dice_.one_in(2)) continue;
            // The whole rest of the line, or a part of it.
            const std::int64_t qty = dice_.one_in(2) ? left : std::max<std::int64_t>(1, left / (2 + dice_.below(3)));
            in.lines.push_back(ReturnLineIn{.line_id = line.id, .qty = qty});
        }
        if (in.lines.empty()) return;
        static constexpr const char* kModes[] = {"cash", "upi", "card", "voucher", "credit"};
        in.refund_mode = kModes[dice_.below(sale.customer_id ? 5 : 4)];
        in.reason = " damaged ";
        ensure_open(outlet);
        const auto saved = must(create_return(shop_, in), "create_return");
        say(kReturn, saved.id);
    }

    void cancel() {
        // Only what may be cancelled: a sale with no return still standing,
        // a return whose store credit nobody has spent.
        const auto bills = ids_of(
            shop_,
            "SELECT b.id FROM bills b WHERE b.status='final' AND b.number<>?1 AND (b.kind='sale' AND "
            "NOT EXISTS(SELECT 1 FROM bills r WHERE r.original_bill_id=b.id AND r.status='final') OR b.kind='return' "
            "AND NOT EXISTS(SELECT 1 FROM store_credits sc WHERE sc.bill_id=b.id AND sc.used>0)) "
            "ORDER BY b.id DESC LIMIT 30",
            kStoreCredit);
        if (bills.empty()) return;
        const auto id = dice_.of(bills);
        must(cancel_bill(shop_, id, " keyed twice "), "cancel_bill");
        say(kCancel, id);
    }

    // ---- money and goods in the back office ----

    void receive() {
        static constexpr const char* kModes[] = {"cash", "upi", "card", "bank"};
        const char* mode = kModes[dice_.below(4)];
        // Cash needs the day open; other money may come in at a closed
        // counter and belongs to no day.
        const std::int64_t outlet = std::string_view(mode) == "cash" ? open_outlet() : dice_.outlet();
        static constexpr std::int64_t kCustomers[] = {kRavi, kRavi, kKiran, kMeera};
        const auto id = must(receive_from_customer(shop_, kCustomers[dice_.below(4)], 100 * (1 + dice_.below(50)), mode,
                                                   dice_.date(), outlet, kCounter, " part payment "),
                             "receive_from_customer");
        say(kReceipt, id);
    }

    void buy() {
        PurchaseInput in;
        const bool back = dice_.one_in(4);
        in.kind = back ? "return" : (dice_.one_in(2) ? "" : "purchase");
        in.supplier_id = dice_.one_in(3) ? kFarSupplier : kLocalSupplier;
        in.supplier_invoice = fmt::format(" INV-{} ", dice_.below(1000));
        in.date = dice_.date();
        in.counter = kCounter;
        for (std::int64_t n = 1 + dice_.below(3); n > 0; --n) {
            PurchaseLineIn l;
            switch (dice_.below(4)) {
                case 0:
                    l.item_id = kSoap;
                    if (dice_.one_in(2)) l.unit = "box";
                    l.qty = 1000 * (1 + dice_.below(5));
                    l.rate = l.unit.empty() ? 1400 : 16000;
                    break;
                case 1:
                    l.item_id = kTea;
                    l.qty = 500 * (1 + dice_.below(8));
                    l.rate = 29000;
                    l.discount = 100 * dice_.below(3);
                    break;
                case 2:
                    // A batch the shop has, or (bought only) a new one.
                    l.item_id = kPill;
                    l.qty = 1000 * (1 + dice_.below(10));
                    l.rate = 700 + dice_.below(300);
                    l.batch_no = back || !dice_.one_in(3) ? (dice_.one_in(2) ? "B1" : "B2") : "B3";
                    l.expiry = l.batch_no == "B3" ? "2099-06" : "";
                    break;
                default:
                    l.item_id = kShirt;
                    l.variant_id = kShirtVariants[static_cast<std::size_t>(dice_.below(2))];
                    l.qty = 1000 * (1 + dice_.below(3));
                    l.rate = 28000;
                    l.tax_bp = dice_.one_in(2) ? std::optional<std::int64_t>(500) : std::nullopt;
                    break;
            }
            in.lines.push_back(l);
        }
        if (!back && dice_.one_in(2)) {
            static constexpr const char* kModes[] = {"cash", "upi", "bank"};
            in.paid_mode = kModes[dice_.below(3)];
            in.paid = 100 * (1 + dice_.below(100));
        }
        in.outlet_id = in.paid_mode == "cash" ? open_outlet() : dice_.outlet();
        const auto id = must(save_purchase(shop_, in), "save_purchase");
        say(kPurchase, id);
    }

    void move_cash() {
        const auto outlet = open_outlet();
        const auto id = must(cash_move(shop_, outlet, kCounter, dice_.one_in(2) ? "pay_in" : "pay_out",
                                       100 * (1 + dice_.below(100)), dice_.one_in(2) ? " change " : "tea"),
                             "cash_move");
        say(kCashMove, id);
    }

    Shop& shop_;
    Dice dice_;
};

Result<Shop> open_till(const std::string& path) {
    ZPOS_LET(auto shop, open_shop_file(path));
    ZPOS_TRY(start_using(shop));
    ZPOS_LET(shop.user, check_login(shop, kOwner, kOwnerPin));
    return shop;
}

int run(const std::string& path, std::uint64_t seed) {
    // A suite that dies itself must not leave its till saving for ever.
    const pid_t parent = getppid();
    prctl(PR_SET_PDEATHSIG, SIGKILL);
    if (getppid() != parent) return 1;
    auto shop = open_till(path);
    if (!shop) {
        std::fprintf(stderr, "cannot open the shop: %s\n", shop.error().text().c_str());
        return 1;
    }
    const std::string ready = std::string(kReady) + "\n";
    if (write(STDOUT_FILENO, ready.data(), ready.size()) != static_cast<ssize_t>(ready.size())) return 1;
    Till till(*shop, seed);
    for (std::int64_t n = 1;; ++n) {
        try {
            till.step();
        } catch (const Stop& stop) {
            std::fprintf(stderr, "step %lld: %s\n", static_cast<long long>(n), stop.why.c_str());
            return 1;
        }
    }
}

}  // namespace
}  // namespace zpos

int main(int argc, char** argv) {
    std::uint64_t seed = 0;
    const std::string_view seed_text = argc == 3 ? argv[2] : "";
    auto [end, ec] = std::from_chars(seed_text.data(), seed_text.data() + seed_text.size(), seed);
    if (argc != 3 || seed_text.empty() || ec != std::errc() || end != seed_text.data() + seed_text.size()) {
        std::fprintf(stderr, "usage: crash_child SHOP_FILE SEED\n");
        return 2;
    }
    return zpos::run(argv[1], seed);
}
