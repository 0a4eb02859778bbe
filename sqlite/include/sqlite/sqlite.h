// A thin layer over SQLite's C API: a connection that owns a cache of
// prepared statements, strict typed column reads and a transaction guard.
#pragma once

#include <cstdint>
#include <expected>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

struct sqlite3;
struct sqlite3_stmt;

namespace sql {

// A failure of SQLite: its primary result code (0 for the layer's own
// refusals, such as a column of the wrong type) and its description.
struct Error {
    int code = 0;
    std::string description;

    // A unique, check, not-null or foreign-key failure, or a trigger's abort.
    bool is_constraint() const;
    bool operator==(const Error&) const = default;
};

// Every result of the layer must be looked at: a forgotten step or run is a
// compile-time warning, never a silently ignored failure.
template <typename T>
class [[nodiscard]] Result : public std::expected<T, Error> {
public:
    using Base = std::expected<T, Error>;
    using Base::Base;
    Result(Base base) : Base(std::move(base)) {}
};

// SQLite's own refusal of a database file it cannot open or make, as it
// answers when the folder is missing or not writable.
Error cannot_open_error();

class Connection;

// A borrowed, prepared statement. Binding is by number (?1 is 1). When the
// handle goes away the statement is reset and its bindings cleared, so the
// cached statement is ready for its next use.
class Stmt {
public:
    Stmt(Stmt&& other) noexcept;
    Stmt& operator=(Stmt&&) = delete;
    Stmt(const Stmt&) = delete;
    ~Stmt();

    Stmt& bind(int index, std::int64_t value);
    Stmt& bind(int index, int value) { return bind(index, static_cast<std::int64_t>(value)); }
    Stmt& bind(int index, bool value) { return bind(index, static_cast<std::int64_t>(value ? 1 : 0)); }
    Stmt& bind(int index, std::string_view value);
    Stmt& bind(int index, const std::string& value) { return bind(index, std::string_view(value)); }
    Stmt& bind(int index, const char* value) { return bind(index, std::string_view(value)); }
    Stmt& bind(int index, std::optional<std::int64_t> value);
    Stmt& bind_null(int index);
    // How many parameters (?1, ?2 ...) the statement takes.
    int parameter_count() const;

    // Advances to the next row: true when a row is there, false when done.
    Result<bool> step();
    // Runs a statement that returns no rows to completion.
    Result<void> run();

    // Strict reads of the current row: a value of another type is an error,
    // never a silent conversion.
    Result<std::int64_t> int64(int column) const;
    Result<std::optional<std::int64_t>> opt_int64(int column) const;
    Result<std::string> text(int column) const;
    Result<std::optional<std::string>> opt_text(int column) const;
    // A flag column is true only when it holds exactly 1.
    Result<bool> flag(int column) const;
    bool is_null(int column) const;

    // Steps once and reads column 0 of the one row that must be there.
    Result<std::int64_t> one_int64();
    Result<std::string> one_text();
    // Steps once: column 0 of the row, or nothing when there is no row.
    Result<std::optional<std::int64_t>> maybe_int64();
    Result<std::optional<std::string>> maybe_text();

private:
    friend class Connection;
    // in_use is the cache entry's flag, or null for an uncached copy.
    Stmt(Connection* owner, sqlite3_stmt* stmt, bool* in_use);
    Connection* owner_;
    sqlite3_stmt* stmt_;
    bool* in_use_;
    int bind_rc_ = 0;
};

// The environment variable naming the file to which every distinct SQL text
// the process compiles or runs is appended, each text once and followed by a
// NUL byte. Unset in use; the tests set it to show afterwards that no text
// they sent ever became part of a statement.
inline constexpr const char* kSqlLogVariable = "ZPOS_SQL_LOG";

// One SQLite connection. Statements are compiled once per distinct SQL text
// and reused; a statement still in use when the same text is asked for again
// (a nested query) gets a fresh, uncached copy.
class Connection {
public:
    // Opens (or, with create, creates) the database at path.
    static Result<Connection> open(const std::string& path, bool create);
    static Result<Connection> open_memory();

    Connection(Connection&& other) noexcept;
    Connection& operator=(Connection&& other) noexcept;
    Connection(const Connection&) = delete;
    ~Connection();

    // Runs a batch of statements with no parameters.
    Result<void> exec(std::string_view sql);
    // A statement from the cache, compiled on first use.
    Result<Stmt> prepare(std::string_view sql);

    std::int64_t last_insert_rowid() const;
    int changes() const;
    bool in_transaction() const;
    // The underlying handle, for tests that hook into SQLite itself.
    sqlite3* raw() const { return db_; }

    // The connection's last message and primary code.
    Error last_error() const;

private:
    friend class Stmt;
    explicit Connection(sqlite3* db) : db_(db) {}
    void finalize_all();
    struct Cached {
        sqlite3_stmt* stmt;
        bool in_use;
    };
    sqlite3* db_ = nullptr;
    std::unordered_map<std::string, Cached> cache_;
};

// BEGIN IMMEDIATE on construction through `begin`; rolls back when it goes
// away unless `commit` succeeded.
class Transaction {
public:
    static Result<Transaction> begin(Connection& conn);
    Transaction(Transaction&& other) noexcept : conn_(other.conn_) { other.conn_ = nullptr; }
    Transaction& operator=(Transaction&&) = delete;
    ~Transaction();
    Result<void> commit();

private:
    explicit Transaction(Connection* conn) : conn_(conn) {}
    Connection* conn_;
};

}  // namespace sql
