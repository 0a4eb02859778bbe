#include "audit.h"

#include <sys/stat.h>

#include "users.h"

namespace zpos {

namespace {

constexpr std::int64_t kAuditListLimit = 300;

}  // namespace

Result<std::vector<AuditEntry>> audit_log(Shop& shop) {
    // The log names who did what to which record: not for the counter.
    ZPOS_TRY(require_role(shop, Action::Reports));
    ZPOS_LET(auto st,
             shop.db.prepare("SELECT at,user,action,entity,entity_id,detail FROM audit_log ORDER BY id DESC LIMIT ?1"));
    st.bind(1, kAuditListLimit);
    std::vector<AuditEntry> out;
    for (;;) {
        ZPOS_LET(bool row, st.step());
        if (!row) break;
        AuditEntry e;
        ZPOS_LET(e.at, st.text(0));
        ZPOS_LET(e.user, st.text(1));
        ZPOS_LET(e.action, st.text(2));
        ZPOS_LET(e.entity, st.text(3));
        ZPOS_LET(e.entity_id, st.opt_int64(4));
        ZPOS_LET(e.detail, st.text(5));
        out.push_back(std::move(e));
    }
    return out;
}

Result<void> execute_with_path(db::Connection& db, std::string_view sql, std::string_view text) {
    ZPOS_LET(auto st, db.prepare(sql));
    if (int n = st.parameter_count(); n != 1)
        return db_fail(fmt::format("wrong number of parameters: the statement takes {}, 1 was given", n));
    st.bind(1, text);
    return st.run();
}

Result<void> backup(Shop& shop, std::string_view destination) {
    // A copy of the shop file holds every bill, customer and PIN hash.
    ZPOS_TRY(require_role(shop, Action::Reports));
    std::string path(destination);
    struct stat info;
    if (::stat(path.c_str(), &info) == 0) return fail("the backup file already exists");
    // SQLite reads an empty name as a temporary database, ":memory:" as one
    // in memory and a "file:" name as a URI whose options may keep the copy
    // in memory too: each would answer success with no copy on disk.
    if (destination.empty() || destination == ":memory:" || destination.starts_with("file:"))
        return fail("the backup needs the path of a new file");
    // The path goes in as a bound value, never as SQL text, so no quote or
    // other character in it can change the statement.
    return execute_with_path(shop.db, "VACUUM INTO ?1", destination);
}

}  // namespace zpos
