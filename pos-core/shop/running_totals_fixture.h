// Checks the running totals of the accounts and the stock against their
// ledgers, for tests that change the ledgers in every way the shop does.
#pragma once

#include <string>

#include <fmt/format.h>

#include "base/db.h"
#include "shop/test_fixture.h"

namespace zpos::test {

// Compares every total with the sums of its ledger's positive and negative
// amounts and answers each key where they differ, as "key: up/down" of the
// total ("" when none does). A ledger's key must have a total; the total is
// known, and exactly those sums, where the amounts are whole numbers summing
// well within 64 bits, and unknown (NULL) where any is not a whole number or
// either sum is plainly past 64 bits. A total of a key without ledger rows
// is 0/0 or unknown.
inline std::string totals_disagreeing(db::Connection& db) {
    struct Ledger {
        const char* table;
        const char* ledger;
        std::string keys;
        const char* amount;
    };
    const Ledger ledgers[] = {
        {"customer_balances", "customer_txns", "customer_id", "amount"},
        {"supplier_balances", "supplier_txns", "supplier_id", "amount"},
        {"stock_levels", "stock_moves", "item_id,variant_id,outlet_id", "qty"},
    };
    std::string out;
    for (const auto& l : ledgers) {
        std::string key_text;
        std::string same_key;
        for (std::size_t at = 0; at <= l.keys.size();) {
            auto comma = l.keys.find(',', at);
            if (comma == std::string::npos) comma = l.keys.size();
            const std::string key = l.keys.substr(at, comma - at);
            key_text += (key_text.empty() ? "" : "||'/'||") + key;
            same_key += fmt::format("{0}x.{1}=g.{1}", same_key.empty() ? "" : " AND ", key);
            at = comma + 1;
        }
        // total() sums in floating point, so a ledger past 64 bits is told
        // apart without failing; the exact sums are taken only where they
        // cannot fail.
        const std::string sql = fmt::format(
            "WITH g AS (SELECT {1},total(max({2},0)) AS fu,total(min({2},0)) AS fd,"
            "SUM(typeof({2})<>'integer') AS odd FROM {0} GROUP BY {1}), "
            "c AS (SELECT g.*,t.up,t.down,t.{5} IS NOT NULL AS kept,CASE WHEN odd=0 AND fu<4.0e18 AND fd>-4.0e18 THEN "
            "(SELECT SUM(max({2},0))||'/'||SUM(min({2},0)) FROM {0} x WHERE {6}) END AS exact "
            "FROM g LEFT JOIN {3} t USING({1})) "
            "SELECT COALESCE(group_concat(key||': '||COALESCE(up,'null')||'/'||COALESCE(down,'null'),'; '),'') FROM "
            "(SELECT {4} AS key,up,down FROM c WHERE NOT kept OR (exact IS NOT NULL AND "
            "COALESCE(up||'/'||down,'') IS NOT exact) OR ((odd>0 OR fu>9.3e18 OR fd<-9.3e18) AND up IS NOT NULL) "
            "UNION ALL SELECT {4},up,down FROM {3} t WHERE NOT EXISTS(SELECT 1 FROM g WHERE {7}) AND "
            "COALESCE(up||'/'||down,'0/0')<>'0/0')",
            l.ledger, l.keys, l.amount, l.table, key_text, l.keys.substr(0, l.keys.find(',')), same_key, [&] {
                std::string s = same_key;
                for (std::size_t p; (p = s.find("x.")) != std::string::npos;) s.replace(p, 2, "t.");
                return s;
            }());
        const std::string wrong = text_of(db, sql);
        if (!wrong.empty()) out += fmt::format("{}{} {}", out.empty() ? "" : "; ", l.table, wrong);
    }
    return out;
}

}  // namespace zpos::test
