// A company made through the real create_company, in memory or in a fresh
// folder, for the tests of the Books core.
#pragma once

#include <stdlib.h>

#include <cstdint>
#include <filesystem>
#include <stdexcept>
#include <string>
#include <string_view>

#include <gtest/gtest.h>

#include "tq/company.h"

namespace tq::test {

inline constexpr const char* kPrefix = "tqk-test";
inline constexpr const char* kBooksFrom = "2024-04-01";

// The value, or an exception carrying the error's display text (which the
// test framework reports as the failure).
template <typename T>
T must(Result<T> result) {
    if (!result) throw std::runtime_error(result.error().text());
    if constexpr (!std::is_void_v<T>) return std::move(*result);
}
template <typename T>
T must(sql::Result<T> result) {
    return must(Result<T>(std::move(result)));
}

// A new company in memory, as the Tally export makes its scratch company.
inline BookHandle memory_company(std::string_view name = "Corner Store", std::string_view books_from = kBooksFrom) {
    return must(create_company(must(sql::Connection::open_memory()), name, books_from, "", "", kPrefix));
}

// Column 0 of the one row of a query.
inline std::int64_t int_of(BookHandle& book, std::string_view query) {
    return must(must(book.db.prepare(query)).one_int64());
}
inline std::string text_of(BookHandle& book, std::string_view query) {
    return must(must(book.db.prepare(query)).one_text());
}

// A user group under `parent` (none for a primary group), straight into the
// file as the companion product would make it; answers its id.
inline std::int64_t add_group(BookHandle& book, std::string_view name, std::string_view parent,
                              std::string_view nature = "asset") {
    auto st =
        must(book.db.prepare("INSERT INTO groups(name,parent_id,nature) "
                             "VALUES(?1,(SELECT id FROM groups WHERE name=?2),?3)"));
    st.bind(1, name).bind(2, parent).bind(3, nature);
    must(st.run());
    return book.db.last_insert_rowid();
}

// A ledger in the group `group`, straight into the file; answers its id.
inline std::int64_t add_ledger(BookHandle& book, std::string_view name, std::string_view group) {
    auto st =
        must(book.db.prepare("INSERT INTO ledgers(name,group_id) VALUES(?1,(SELECT id FROM groups WHERE name=?2))"));
    st.bind(1, name).bind(2, group);
    must(st.run());
    return book.db.last_insert_rowid();
}

// A new folder under the system's temporary directory, removed with all it
// holds when the object goes.
class TempDir {
public:
    TempDir() {
        std::string pattern = (std::filesystem::temp_directory_path() / "tq-test-XXXXXX").string();
        if (!mkdtemp(pattern.data())) throw std::runtime_error("cannot make a temporary folder");
        path_ = pattern;
    }
    ~TempDir() {
        std::error_code ec;
        std::filesystem::remove_all(path_, ec);
    }
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;

    std::string file(std::string_view name) const { return (path_ / name).string(); }

private:
    std::filesystem::path path_;
};

}  // namespace tq::test
