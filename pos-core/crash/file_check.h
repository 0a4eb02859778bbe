// The crash suite's reading of a shop file after a kill: every document in
// it must be whole, as if its save had never started or had finished. A
// sale has all its lines, payments, stock moves, account rows, points and
// store credit; a return mirrors its share of the sale; a cancellation
// undoes exactly what its bill did; a purchase has its lines, stock and
// supplier rows; a receipt, a pay-in or pay-out and a day's opening and
// close their rows and their day; every document its audit row; the
// balances and stock levels kept beside the ledgers their sums; and every
// series of numbers runs 1, 2, 3 … with none missing or given twice.
#pragma once

#include <cstdint>
#include <filesystem>
#include <map>
#include <set>
#include <string>
#include <string_view>
#include <tuple>
#include <vector>

namespace zpos::crash_check {

// A stock: outlet, item, variant, batch.
using StockKey = std::tuple<std::int64_t, std::int64_t, std::int64_t, std::int64_t>;

// What the laid-out file held before the till's first document.
struct Before {
    std::map<StockKey, std::int64_t> stock;
    std::map<std::int64_t, std::int64_t> points;  // by customer
    std::int64_t store_credit_used = 0;           // of the laid-out store credit
    std::set<std::int64_t> bills;                 // laid out by hand, without the rows a save writes
    std::int64_t adjust_moves = 0;                // the laid-out stock
    std::int64_t opening_rows = 0;                // opening balances of the parties
};

// The documents a file holds, by the words the till names them with
// (crash_shop.h): the ids of its sales, returns, cancelled bills, held
// bills, receipts, purchases, cash moves, closed days and days; and the
// mark of each held bill.
struct Facts {
    std::map<std::string, std::set<std::int64_t>, std::less<>> ids;
    std::map<std::int64_t, std::string> held_marks;
};

class FileCheck {
public:
    explicit FileCheck(Before before) : before_(std::move(before)) {}

    // Opens the file as the program opens it and answers everything wrong
    // with it, at most a screenful; `facts` gets what it holds.
    std::vector<std::string> faults(const std::filesystem::path& file, Facts& facts);

private:
    Before before_;
};

}  // namespace zpos::crash_check
