// The till that the finalising crash test kills: it opens the shop file
// named on its command line as the program does, logs the owner in and
// sells bill after bill until it is killed. The drafts vary the way a day at
// the counter does (both outlets, both sides of the year's end, walk-ins and
// customers, cash with change, split payments, credit, points, store credit,
// units, batches, variants, loose goods, a service, discounts), so a kill
// can land in the middle of any kind of write a sale makes.
//
//   finalise_crash_child SHOP_FILE SEED
//
// It prints one line, "ready", when it starts selling, and nothing else on
// standard output. A sale that is refused is a fault of the test's shop: the
// child says why on standard error and stops with status 1.
#include <sys/prctl.h>
#include <unistd.h>

#include <charconv>
#include <csignal>
#include <cstdint>
#include <cstdio>
#include <random>
#include <string>
#include <string_view>

#include "crash/crash_shop.h"
#include "billing/draft.h"
#include "billing/finalise.h"
#include "billing/quote.h"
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

private:
    std::mt19937_64 engine_;
};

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

// The payments of the draft. Whatever is not cash stays within 1500 paise,
// below the smallest bill the lines can make, except a bill put wholly on
// Ravi's account, which asks the quote for its total first.
Result<void> pay(Shop& shop, Dice& dice, Draft& d) {
    auto cash = [&](std::int64_t amount) { d.payments.push_back(PaymentIn{"cash", amount, ""}); };
    auto other = [&](const char* mode, std::int64_t amount, const char* reference = "") {
        d.payments.push_back(PaymentIn{mode, amount, reference});
    };
    if (d.customer_id == kRavi && dice.one_in(3)) {
        ZPOS_LET(const auto q, quote(shop, d));
        other("credit", q.total);
        return {};
    }
    if (d.customer_id == kRavi) {
        other("credit", 1500, " udhaar ");
        cash(kBigNote);
        return {};
    }
    if (d.customer_id == kKiran && !dice.one_in(4)) {
        other("points", 500);
        cash(kBigNote);
        return {};
    }
    switch (dice.below(6)) {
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
        default:
            other("card", 0);
            cash(kBigNote);
            break;
    }
    return {};
}

Result<Draft> next_draft(Shop& shop, Dice& dice) {
    Draft d;
    d.outlet_id = dice.one_in(2) ? kMain : kBranch;
    d.counter = kCounter;
    d.date = kDates[static_cast<std::size_t>(dice.below(2))];
    switch (dice.below(5)) {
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
    for (std::int64_t n = dice.below(6); n > 0; --n) d.lines.push_back(line_of(dice));
    switch (dice.below(4)) {
        case 0: d.bill_discount_bp = 250; break;
        case 1: d.bill_discount = 100; break;
        default: break;
    }
    ZPOS_TRY(pay(shop, dice, d));
    return d;
}

Result<Shop> open_till(const std::string& path) {
    ZPOS_LET(auto shop, open_shop_file(path));
    ZPOS_TRY(start_using(shop));
    ZPOS_LET(shop.user, check_login(shop, kOwner, kOwnerPin));
    return shop;
}

int run(const std::string& path, std::uint64_t seed) {
    // A test that dies itself must not leave its till selling for ever.
    const pid_t parent = getppid();
    prctl(PR_SET_PDEATHSIG, SIGKILL);
    if (getppid() != parent) return 1;
    auto shop = open_till(path);
    if (!shop) {
        std::fprintf(stderr, "cannot open the shop: %s\n", shop.error().text().c_str());
        return 1;
    }
    Dice dice(seed);
    const std::string ready = std::string(kReady) + "\n";
    if (write(STDOUT_FILENO, ready.data(), ready.size()) != static_cast<ssize_t>(ready.size())) return 1;
    for (std::int64_t n = 1;; ++n) {
        auto draft = next_draft(*shop, dice);
        auto bill = draft ? finalise_bill(*shop, *draft) : Result<Bill>(std::unexpected(draft.error()));
        if (!bill) {
            std::fprintf(stderr, "sale %lld was refused: %s\n", static_cast<long long>(n), bill.error().text().c_str());
            if (draft) std::fprintf(stderr, "draft: %s\n", draft_to_json(*draft).c_str());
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
        std::fprintf(stderr, "usage: finalise_crash_child SHOP_FILE SEED\n");
        return 2;
    }
    return zpos::run(argv[1], seed);
}
