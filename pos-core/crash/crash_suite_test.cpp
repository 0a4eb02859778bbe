// A till that dies in the middle of a save must leave the shop file as if
// the save had never started or had finished: a power cut or a killed
// program may not leave a bill without its payments, stock gone without a
// bill, a customer charged twice, a return without its refund, a purchase
// without its supplier's row, a day closed on figures it does not hold or
// a gap in the bill numbers, which the tax office asks about. A till in a
// process of its own (crash_child.cpp) saves document after document and is
// killed with SIGKILL at random moments; after each kill the file is opened
// afresh as the program opens it and checked (file_check.h), and every
// document the till said it saved must be in it.
//
// A run picks a seed and prints it; ZPOS_CRASH_SEED=N replays that run's
// documents and kill delays (the moments themselves fall where the machine's
// speed puts them).
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <charconv>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <optional>
#include <random>
#include <sstream>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include <fmt/format.h>
#include <fmt/ranges.h>
#include <gtest/gtest.h>

#include "crash/crash_shop.h"
#include "crash/file_check.h"
#include "parties/parties.h"
#include "shop/counter_day.h"
#include "shop/settings.h"
#include "shop/shop_file.h"
#include "shop/test_fixture.h"

extern char** environ;

namespace zpos {
namespace {

using namespace crash_shop;
using crash_check::Before;
using crash_check::Facts;
using crash_check::StockKey;
using test::must;

// A thousand kills, a hundred in a build with the sanitizers, where every
// step is many times slower and the till lives longer to save as much; and
// never more than five minutes in all, so a slow machine runs fewer rounds
// instead of timing out.
#ifdef ZPOS_SANITIZED_BUILD
constexpr int kKills = 100;
constexpr int kLongestLifeMs = 200;
#else
constexpr int kKills = 1000;
constexpr int kLongestLifeMs = 60;
#endif
constexpr auto kBudget = std::chrono::minutes(5);
// The file starts again from the laid-out shop after this many kills: each
// check reads the whole file, and ten thousand documents would only make
// the later checks slow, not the kills land anywhere new (the till
// checkpoints its journal into the file many times over in a hundred
// kills).
constexpr int kKillsPerFile = 100;
// Fewer rounds than this prove too little to pass.
constexpr int kFewestKills = 10;
// How long the till may live after it said it is ready.
constexpr int kShortestLifeMs = 5;
// Only a till that hangs on its way up waits this long.
constexpr int kReadyTimeoutMs = 30000;

void exec(Shop& shop, std::string_view sql) {
    if (auto r = Result<void>(shop.db.exec(sql)); !r)
        throw std::runtime_error(r.error().text() + " in " + std::string(sql));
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
    Before before;
    for (const auto outlet : kOutlets) {
        const StockKey keys[] = {{outlet, kSoap, 0, 0},
                                 {outlet, kTea, 0, 0},
                                 {outlet, kPill, 0, kPillBatches[0]},
                                 {outlet, kPill, 0, kPillBatches[1]},
                                 {outlet, kShirt, kShirtVariants[0], 0},
                                 {outlet, kShirt, kShirtVariants[1], 0}};
        for (const auto& [o, item, variant, batch] : keys) {
            exec(shop, fmt::format("INSERT INTO stock_moves(outlet_id,item_id,variant_id,batch_id,qty,cost,kind,date) "
                                   "VALUES({},{},{},{},1000000000,0,'adjust','2026-03-01')",
                                   o, item, variant, batch));
            before.stock[{o, item, variant, batch}] = 1'000'000'000;
            ++before.adjust_moves;
        }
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
        if (c.due != 0) ++before.opening_rows;
    }
    exec(shop, fmt::format("UPDATE customers SET points={} WHERE id={}", kKiranPoints, kKiran));
    const struct {
        std::int64_t id;
        const char* name;
        const char* state;
    } suppliers[] = {{kLocalSupplier, "Mehta Traders", "27"}, {kFarSupplier, "Karnataka Agencies", "29"}};
    for (const auto& s : suppliers) {
        Supplier in;
        in.name = s.name;
        in.state_code = s.state;
        in.active = true;
        if (must(save_supplier(shop, in)) != s.id)
            throw std::runtime_error(fmt::format("{} is not supplier {}", s.name, s.id));
    }

    auto settings = must(load_settings(shop));
    settings.round_to = kRoundTo;
    settings.points_per_100 = kPointsPer100;
    settings.point_value = kPointValue;
    settings.require_day_open = true;
    must(save_settings(shop, settings));

    // The return that issued the store credit.
    exec(shop, fmt::format("INSERT INTO bills(kind,outlet_id,counter,number,fy,seq,date,user,tax_mode,gross,discount,"
                           "taxable,cgst,sgst,igst,cess,round_off,total) VALUES('return',{},'1','{}','2526',1,"
                           "'2026-03-01','{}','intra_state',0,0,0,0,0,0,0,0,100000000000)",
                           kMain, kStoreCredit, kOwner));
    before.bills.insert(shop.db.last_insert_rowid());
    exec(shop, fmt::format("INSERT INTO store_credits(code,bill_id,amount,used) VALUES('{}',{},100000000000,0)",
                           kStoreCredit, shop.db.last_insert_rowid()));

    for (const auto outlet : kOutlets) must(open_day(shop, outlet, kCounter, kDates[0], 0));
    must(start_using(shop));
    for (const auto& c : customers)
        before.points[c.id] = test::int_of(shop.db, fmt::format("SELECT points FROM customers WHERE id={}", c.id));
    return before;
}

std::string file_text(const std::filesystem::path& file) {
    std::ifstream in(file);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

// One line of the till: what it saved, and a held bill's mark.
struct Said {
    std::string word;
    std::int64_t id = 0;
    std::string mark;
};

// A saving till in a process of its own, its standard error in a file and
// what it says on its standard output kept.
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

    // True once the till said it is ready; false when it ended or hung.
    bool wait_until_ready() {
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(kReadyTimeoutMs);
        while (said_.find('\n') == std::string::npos)
            if (!listen_until(deadline)) return false;
        const auto first = said_.find('\n');
        const bool ready = said_.substr(0, first) == kReady;
        said_.erase(0, first + 1);
        return ready;
    }

    // Keeps what the till says until the moment comes.
    void live_for(std::chrono::milliseconds life) {
        const auto deadline = std::chrono::steady_clock::now() + life;
        while (std::chrono::steady_clock::now() < deadline && listen_until(deadline)) {}
    }

    // Kills the till and answers how it ended: "killed" when by SIGKILL.
    std::string kill_now() {
        kill(pid_, SIGKILL);
        int status = 0;
        waitpid(pid_, &status, 0);
        pid_ = -1;
        // The lines still in the pipe are all the till said.
        while (listen_until(std::chrono::steady_clock::now() + std::chrono::seconds(5))) {}
        if (WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL) return "killed";
        if (WIFSIGNALED(status)) return fmt::format("died of signal {}", WTERMSIG(status));
        return fmt::format("ended with status {}", WEXITSTATUS(status));
    }

    // The whole lines the till said after it was ready.
    std::vector<Said> lines() const {
        std::vector<Said> out;
        std::istringstream in(said_.substr(0, said_.rfind('\n') + 1));
        for (std::string line; std::getline(in, line);) {
            std::istringstream words(line);
            Said said;
            words >> said.word >> said.id >> said.mark;
            out.push_back(std::move(said));
        }
        return out;
    }

private:
    // Reads what is there by the deadline; false once the till's output
    // has ended or nothing came.
    bool listen_until(std::chrono::steady_clock::time_point deadline) {
        const auto left =
            std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
        pollfd p{out_, POLLIN, 0};
        if (poll(&p, 1, static_cast<int>(std::max<std::int64_t>(left.count(), 0))) != 1) return false;
        char buffer[4096];
        const ssize_t n = ::read(out_, buffer, sizeof buffer);
        if (n <= 0) return false;
        said_.append(buffer, static_cast<std::size_t>(n));
        return true;
    }

    pid_t pid_ = -1;
    int out_ = -1;
    std::string said_;
};

// What the till said it saved, held against what the file has after each
// kill. A kill can fall between a save's commit and its line to the suite,
// so the file may hold one change, the one in flight, that the till never
// named; never more, and never less than everything it named.
class Journal {
public:
    explicit Journal(Facts laid_out) : known_(std::move(laid_out)) {}

    void heard(Said said) { said_.push_back(std::move(said)); }

    std::vector<std::string> compare(const Facts& file) {
        std::vector<std::string> faults;
        std::vector<std::string> unnamed;
        auto named = known_.ids;
        for (const auto& s : said_)
            if (s.word != kHeld && s.word != kRecalling && s.word != kRecalled) named[s.word].insert(s.id);
        for (const auto& [word, ids] : named) {
            if (word == kHeld) continue;
            const auto& there = at(file, word);
            for (const auto id : ids)
                if (!there.contains(id))
                    faults.push_back(fmt::format("the till saved {} {}; the file lost it", word, id));
        }
        for (const auto& [word, ids] : file.ids) {
            if (word == kHeld) continue;
            for (const auto id : ids)
                if (!named[word].contains(id)) unnamed.push_back(fmt::format("{} {}", word, id));
        }
        held_bills(file, faults, unnamed);
        if (unnamed.size() > 1)
            faults.push_back(
                fmt::format("{} changes the till never said it made: {}", unnamed.size(), fmt::join(unnamed, ", ")));
        known_ = file;
        said_.clear();
        return faults;
    }

private:
    // A held bill stays until it is recalled, and once recalled it is gone:
    // its id may be held again, but never with its mark.
    void held_bills(const Facts& file, std::vector<std::string>& faults, std::vector<std::string>& unnamed) {
        enum class State { Kept, Recalling, Recalled };
        std::map<std::int64_t, std::pair<State, std::string>> held;
        for (const auto& [id, mark] : known_.held_marks) held[id] = {State::Kept, mark};
        for (const auto& s : said_) {
            if (s.word == kHeld) held[s.id] = {State::Kept, s.mark};
            if (s.word == kRecalling) held[s.id] = {State::Recalling, ""};
            if (s.word == kRecalled) held[s.id] = {State::Recalled, s.mark};
        }
        for (const auto& [id, state] : held) {
            const auto now = file.held_marks.find(id);
            const bool there = now != file.held_marks.end();
            const auto& [what, mark] = state;
            if (what == State::Kept && (!there || now->second != mark))
                faults.push_back(fmt::format("held bill {} ({}) is gone, never recalled", id, mark));
            if (what == State::Recalled && there && now->second == mark)
                faults.push_back(fmt::format("held bill {} ({}) was recalled and is still held", id, mark));
            // A recall that went through unsaid, or a bill held unsaid in
            // the place of one recalled.
            if ((what == State::Recalling && !there) || (what == State::Recalled && there && now->second != mark))
                unnamed.push_back(fmt::format("held bill {}", id));
        }
        for (const auto& [id, mark] : file.held_marks)
            if (!held.contains(id)) unnamed.push_back(fmt::format("held {}", id));
    }

    static const std::set<std::int64_t>& at(const Facts& facts, std::string_view word) {
        static const std::set<std::int64_t> none;
        const auto found = facts.ids.find(word);
        return found == facts.ids.end() ? none : found->second;
    }

    Facts known_;
    std::vector<Said> said_;
};

std::uint64_t run_seed() {
    if (const char* text = std::getenv("ZPOS_CRASH_SEED")) {
        std::uint64_t seed = 0;
        const std::string_view t(text);
        auto [end, ec] = std::from_chars(t.data(), t.data() + t.size(), seed);
        if (ec == std::errc() && end == t.data() + t.size() && !t.empty()) return seed;
        throw std::runtime_error(fmt::format("ZPOS_CRASH_SEED '{}' is not a number", t));
    }
    return std::random_device{}();
}

std::string counts(const Facts& facts) {
    std::vector<std::string> parts;
    for (const auto& [word, ids] : facts.ids) parts.push_back(fmt::format("{} {}", ids.size(), word));
    return fmt::format("{}", fmt::join(parts, ", "));
}

// Puts a fresh copy of the laid-out shop at `file`, with no journal of an
// earlier file beside it.
void start_afresh(const std::filesystem::path& laid_out, const std::filesystem::path& file) {
    for (const auto* end : {"", "-wal", "-shm"}) std::filesystem::remove(file.string() + end);
    std::filesystem::copy_file(laid_out, file);
}

TEST(CrashSuite, AKilledTillLeavesEveryDocumentWholeAndEveryNumberOnce) {
    const std::uint64_t seed = run_seed();
    std::printf("crash_suite: seed %llu (replay with ZPOS_CRASH_SEED=%llu)\n", static_cast<unsigned long long>(seed),
                static_cast<unsigned long long>(seed));
    std::fflush(stdout);
    test::TempDir dir;
    const auto laid_out = dir.file("laid-out.zpos");
    const auto file = dir.file("shop.zpos");
    const auto errors = dir.file("child.err");
    crash_check::FileCheck check(lay_out_shop(laid_out));
    if (std::filesystem::exists(laid_out.string() + "-wal")) FAIL() << "the laid-out shop kept its journal";

    std::mt19937_64 dice(seed);
    std::uniform_int_distribution<int> life_ms(kShortestLifeMs, kLongestLifeMs);
    const auto started = std::chrono::steady_clock::now();
    int kills = 0;
    std::map<std::string, std::size_t> saved;  // by word, over every file
    Facts facts;
    std::optional<Journal> journal;
    for (; kills < kKills && std::chrono::steady_clock::now() - started < kBudget; ++kills) {
        const auto round = fmt::format("seed {}, kill {}", seed, kills + 1);
        if (kills % kKillsPerFile == 0) {
            for (const auto& [word, ids] : facts.ids) saved[word] += ids.size();
            start_afresh(laid_out, file);
            const auto faults = check.faults(file, facts);
            ASSERT_TRUE(faults.empty()) << "the laid-out shop:\n" << fmt::format("{}", fmt::join(faults, "\n"));
            journal.emplace(facts);
        }
        {
            Till till(file, errors, dice());
            ASSERT_TRUE(till.wait_until_ready()) << round << ": " << file_text(errors);
            till.live_for(std::chrono::milliseconds(life_ms(dice)));
            const auto end = till.kill_now();
            ASSERT_EQ(end, "killed") << round << ": " << file_text(errors);
            for (auto& said : till.lines()) journal->heard(std::move(said));
        }
        auto faults = check.faults(file, facts);
        for (auto& f : journal->compare(facts)) faults.push_back(std::move(f));
        ASSERT_TRUE(faults.empty()) << round << ", the file holding " << counts(facts) << ":\n"
                                    << fmt::format("{}", fmt::join(faults, "\n"));
    }
    for (const auto& [word, ids] : facts.ids) saved[word] += ids.size();
    const auto seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
    std::vector<std::string> documents;
    for (const auto& [word, n] : saved) documents.push_back(fmt::format("{} {}", n, word));
    std::printf("crash_suite: %d kills in %.1f s, seed %llu; the files held %s\n", kills, seconds,
                static_cast<unsigned long long>(seed), fmt::format("{}", fmt::join(documents, ", ")).c_str());
    EXPECT_GE(kills, kFewestKills);
    // The tills saved between the kills, or the checks saw nothing.
    EXPECT_GE(saved[std::string(kSale)], static_cast<std::size_t>(kFewestKills));
    RecordProperty("kills", kills);
}

}  // namespace
}  // namespace zpos
