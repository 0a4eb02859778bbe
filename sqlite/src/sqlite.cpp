/*
 * Runs SQL through SQLite and turns its return codes into Error values. A Connection hands out
 * Stmt handles from a cache keyed by the exact SQL text; a handle marks its entry in use and its
 * destructor frees it again. Values are bound, step moves to a row, and the column readers check
 * the stored type before reading. Handles point back into their Connection, so they must be gone
 * before it is moved or destroyed. Transaction is a guard that works through exec.
 */
#include "sqlite/sqlite.h"

#include <fcntl.h>
#include <sqlite3.h>
#include <unistd.h>

#include <cstdlib>
#include <mutex>
#include <unordered_set>

#include <fmt/format.h>

namespace sql {

namespace {

// The message belongs to the connection's latest call, so this must run before another call on the
// same handle. The mask keeps the primary code: a unique failure's extended 2067 becomes 2067 &
// 0xff = 19, SQLITE_CONSTRAINT.
Error sqlite_error(sqlite3* db, int rc) {
    const char* msg = db ? sqlite3_errmsg(db) : sqlite3_errstr(rc);
    return Error{rc & 0xff, msg ? msg : sqlite3_errstr(rc)};
}

// One of the layer's own refusals, with no SQLite code.
std::unexpected<Error> layer_fail(std::string description) { return std::unexpected(Error{0, std::move(description)}); }

const char* type_name(int type) {
    switch (type) {
        case SQLITE_INTEGER: return "an integer";
        case SQLITE_FLOAT: return "a real number";
        case SQLITE_TEXT: return "text";
        case SQLITE_BLOB: return "a blob";
        default: return "NULL";
    }
}

// The file named by kSqlLogVariable, opened once; each text goes in whole
// with one appending write, so the processes of a parallel test run can
// share the file.
class SqlLog {
public:
    static SqlLog& instance() {
        // Built on first use, so the environment variable is read once and later changes to it
        // have no effect in this process.
        static SqlLog log;
        return log;
    }
    void note(std::string_view sql) {
        if (fd_ < 0) return;
        std::lock_guard lock(mutex_);
        if (!seen_.emplace(sql).second) return;
        std::string record(sql);
        record += '\0';
        (void)!::write(fd_, record.data(), record.size());
    }

private:
    SqlLog() {
        const char* path = std::getenv(kSqlLogVariable);
        // An empty value counts as unset, and a failed open leaves -1, which turns note into a
        // no-op.
        if (path && *path) fd_ = ::open(path, O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, 0644);
    }
    int fd_ = -1;
    std::mutex mutex_;
    std::unordered_set<std::string> seen_;
};

void note_sql(std::string_view sql) { SqlLog::instance().note(sql); }

}  // namespace

// ---- Stmt ----

Stmt::Stmt(Connection* owner, sqlite3_stmt* stmt, bool* in_use) : owner_(owner), stmt_(stmt), in_use_(in_use) {}

Stmt::Stmt(Stmt&& other) noexcept
    : owner_(other.owner_), stmt_(other.stmt_), in_use_(other.in_use_), bind_rc_(other.bind_rc_) {
    other.stmt_ = nullptr;
}

// Three cases: a moved-from handle does nothing, an uncached copy is finalized, and a cached
// statement is reset and unbound before its flag marks it free for prepare to hand out again.
Stmt::~Stmt() {
    if (!stmt_) return;
    if (!in_use_) {
        sqlite3_finalize(stmt_);
        return;
    }
    sqlite3_reset(stmt_);
    sqlite3_clear_bindings(stmt_);
    *in_use_ = false;
}

Stmt& Stmt::bind(int index, std::int64_t value) {
    int rc = sqlite3_bind_int64(stmt_, index, value);
    // Only the first failure is kept, which lets calls be chained; step reports it instead of
    // running the statement.
    if (rc != SQLITE_OK && bind_rc_ == 0) bind_rc_ = rc;
    return *this;
}

Stmt& Stmt::bind(int index, std::string_view value) {
    // SQLite binds NULL for a null pointer, and an empty view may carry one;
    // an empty text must stay an empty text, not break a NOT NULL column.
    const char* data = value.data() ? value.data() : "";
    // SQLITE_TRANSIENT makes SQLite copy the bytes, so the view's storage may go away right after
    // the call.
    int rc = sqlite3_bind_text64(stmt_, index, data, value.size(), SQLITE_TRANSIENT, SQLITE_UTF8);
    if (rc != SQLITE_OK && bind_rc_ == 0) bind_rc_ = rc;
    return *this;
}

Stmt& Stmt::bind(int index, std::optional<std::int64_t> value) {
    return value ? bind(index, *value) : bind_null(index);
}

Stmt& Stmt::bind_null(int index) {
    int rc = sqlite3_bind_null(stmt_, index);
    if (rc != SQLITE_OK && bind_rc_ == 0) bind_rc_ = rc;
    return *this;
}

Result<bool> Stmt::step() {
    // bind_rc_ is not cleared, so a failed bind blocks this handle for good; a new handle from
    // prepare starts at 0.
    if (bind_rc_ != 0) return std::unexpected(Error{bind_rc_ & 0xff, sqlite3_errstr(bind_rc_)});
    int rc = sqlite3_step(stmt_);
    if (rc == SQLITE_ROW) return true;
    if (rc == SQLITE_DONE) return false;
    return std::unexpected(sqlite_error(owner_->db_, rc));
}

Result<void> Stmt::run() {
    for (;;) {
        auto row = step();
        if (!row) return std::unexpected(std::move(row).error());
        if (!*row) return {};
    }
}

int Stmt::parameter_count() const { return sqlite3_bind_parameter_count(stmt_); }

bool Stmt::is_null(int column) const { return sqlite3_column_type(stmt_, column) == SQLITE_NULL; }

Result<std::int64_t> Stmt::int64(int column) const {
    int type = sqlite3_column_type(stmt_, column);
    if (type != SQLITE_INTEGER)
        return layer_fail(fmt::format("column {} ({}) holds {} where an integer was expected", column,
                                      sqlite3_column_name(stmt_, column), type_name(type)));
    return sqlite3_column_int64(stmt_, column);
}

Result<std::optional<std::int64_t>> Stmt::opt_int64(int column) const {
    if (is_null(column)) return std::optional<std::int64_t>();
    auto v = int64(column);
    if (!v) return std::unexpected(std::move(v).error());
    return std::optional<std::int64_t>(*v);
}

Result<std::string> Stmt::text(int column) const {
    int type = sqlite3_column_type(stmt_, column);
    if (type != SQLITE_TEXT)
        return layer_fail(fmt::format("column {} ({}) holds {} where text was expected", column,
                                      sqlite3_column_name(stmt_, column), type_name(type)));
    const auto* p = reinterpret_cast<const char*>(sqlite3_column_text(stmt_, column));
    // Asked after sqlite3_column_text, the byte count matches the UTF-8 text just fetched, and
    // text with embedded NULs keeps its full length.
    return std::string(p, static_cast<std::size_t>(sqlite3_column_bytes(stmt_, column)));
}

Result<std::optional<std::string>> Stmt::opt_text(int column) const {
    if (is_null(column)) return std::optional<std::string>();
    auto v = text(column);
    if (!v) return std::unexpected(std::move(v).error());
    return std::optional<std::string>(std::move(*v));
}

Result<bool> Stmt::flag(int column) const {
    auto v = int64(column);
    if (!v) return std::unexpected(std::move(v).error());
    return *v == 1;
}

// Further rows are not looked for. A row holding NULL still fails, through int64: MAX(n) over an
// empty table gives one such row.
Result<std::int64_t> Stmt::one_int64() {
    auto row = step();
    if (!row) return std::unexpected(std::move(row).error());
    if (!*row) return layer_fail("query returned no rows");
    return int64(0);
}

Result<std::string> Stmt::one_text() {
    auto row = step();
    if (!row) return std::unexpected(std::move(row).error());
    if (!*row) return layer_fail("query returned no rows");
    return text(0);
}

// Nothing means no row at all; a row whose column 0 is NULL is an error here, unlike in opt_int64.
Result<std::optional<std::int64_t>> Stmt::maybe_int64() {
    auto row = step();
    if (!row) return std::unexpected(std::move(row).error());
    if (!*row) return std::optional<std::int64_t>();
    auto v = int64(0);
    if (!v) return std::unexpected(std::move(v).error());
    return std::optional<std::int64_t>(*v);
}

Result<std::optional<std::string>> Stmt::maybe_text() {
    auto row = step();
    if (!row) return std::unexpected(std::move(row).error());
    if (!*row) return std::optional<std::string>();
    auto v = text(0);
    if (!v) return std::unexpected(std::move(v).error());
    return std::optional<std::string>(std::move(*v));
}

// ---- Connection ----

Result<Connection> Connection::open(const std::string& path, bool create) {
    sqlite3* db = nullptr;
    // NOMUTEX leaves out SQLite's per-connection lock, so one connection must not be used by two
    // threads at once.
    int flags = SQLITE_OPEN_READWRITE | SQLITE_OPEN_NOMUTEX | (create ? SQLITE_OPEN_CREATE : 0);
    int rc = sqlite3_open_v2(path.c_str(), &db, flags, nullptr);
    if (rc != SQLITE_OK) {
        // SQLite usually supplies a handle even when opening fails, so the message is copied out
        // before that handle is closed.
        Error err = sqlite_error(db, rc);
        sqlite3_close_v2(db);
        return std::unexpected(err);
    }
    sqlite3_extended_result_codes(db, 1);
    return Connection(db);
}

Result<Connection> Connection::open_memory() { return open(":memory:", true); }

Connection::Connection(Connection&& other) noexcept : db_(other.db_), cache_(std::move(other.cache_)) {
    other.db_ = nullptr;
    other.cache_.clear();
}

Connection& Connection::operator=(Connection&& other) noexcept {
    if (this != &other) {
        finalize_all();
        db_ = other.db_;
        cache_ = std::move(other.cache_);
        other.db_ = nullptr;
        other.cache_.clear();
    }
    return *this;
}

Connection::~Connection() { finalize_all(); }

// Cached statements go before the connection they were compiled on. Nulling db_ and emptying the
// cache makes a second call a no-op.
void Connection::finalize_all() {
    for (auto& [sql, c] : cache_) sqlite3_finalize(c.stmt);
    cache_.clear();
    if (db_) sqlite3_close_v2(db_);
    db_ = nullptr;
}

Error Connection::last_error() const { return sqlite_error(db_, sqlite3_errcode(db_)); }

Result<void> Connection::exec(std::string_view sql) {
    note_sql(sql);
    std::string text(sql);
    char* msg = nullptr;
    int rc = sqlite3_exec(db_, text.c_str(), nullptr, nullptr, &msg);
    if (rc != SQLITE_OK) {
        Error err{rc & 0xff, msg ? msg : sqlite3_errstr(rc)};
        sqlite3_free(msg);
        return std::unexpected(err);
    }
    return {};
}

Result<Stmt> Connection::prepare(std::string_view sql) {
    auto it = cache_.find(std::string(sql));
    if (it != cache_.end() && !it->second.in_use) {
        it->second.in_use = true;
        return Stmt(this, it->second.stmt, &it->second.in_use);
    }
    // Logged before compiling, so a text that fails to compile is recorded as well.
    note_sql(sql);
    sqlite3_stmt* stmt = nullptr;
    int rc = sqlite3_prepare_v3(db_, sql.data(), static_cast<int>(sql.size()),
                                it == cache_.end() ? SQLITE_PREPARE_PERSISTENT : 0, &stmt, nullptr);
    if (rc != SQLITE_OK) return std::unexpected(sqlite_error(db_, rc));
    // SQLite reports success with a null statement when the text is blank or holds just a comment.
    if (!stmt) return layer_fail("empty statement");
    if (it != cache_.end()) return Stmt(this, stmt, nullptr);
    // Map elements keep their address when the table grows, so the pointer to in_use stays valid
    // while other texts are added.
    auto pos = cache_.emplace(std::string(sql), Cached{stmt, true}).first;
    return Stmt(this, stmt, &pos->second.in_use);
}

std::int64_t Connection::last_insert_rowid() const { return sqlite3_last_insert_rowid(db_); }
int Connection::changes() const { return sqlite3_changes(db_); }
bool Connection::in_transaction() const { return sqlite3_get_autocommit(db_) == 0; }

// ---- Transaction ----

Result<Transaction> Transaction::begin(Connection& conn) {
    // IMMEDIATE takes the write lock now, so a competing writer shows up as a failure here and not
    // at the first write. SQLite does not nest BEGIN, so a second begin inside an open transaction
    // fails.
    if (auto begun = conn.exec("BEGIN IMMEDIATE"); !begun) return std::unexpected(std::move(begun).error());
    return Transaction(&conn);
}

Transaction::~Transaction() {
    // SQLite may have ended the transaction itself after some errors, and then ROLLBACK would
    // fail, hence the check.
    if (conn_ && conn_->in_transaction()) (void)conn_->exec("ROLLBACK");
}

Result<void> Transaction::commit() {
    if (!conn_) return layer_fail("transaction already finished");
    if (auto done = conn_->exec("COMMIT"); !done) return std::unexpected(std::move(done).error());
    // Cleared only on success: after a failed COMMIT the guard still holds the connection, so the
    // caller can retry or let the destructor roll back.
    conn_ = nullptr;
    return {};
}

bool Error::is_constraint() const { return code == SQLITE_CONSTRAINT; }

Error cannot_open_error() { return Error{SQLITE_CANTOPEN, sqlite3_errstr(SQLITE_CANTOPEN)}; }

}  // namespace sql
