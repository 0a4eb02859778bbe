/*
 * Writes audit rows under the current user's name and reads back the newest ones; only the reading
 * checks the role.
 */
#include "shop/audit.h"

#include "base/rows.h"
#include "shop/rights.h"
#include "shop/users.h"

namespace zpos {

namespace {

constexpr std::int64_t kAuditListLimit = 300;

}  // namespace

Result<void> write_audit(Shop& shop, std::string_view action, std::string_view entity,
                         std::optional<std::int64_t> entity_id, std::string_view detail) {
    // Uses the shop's own connection, so inside an open transaction the row commits or rolls back
    // with the rest. `at` is not named here and is left to the table.
    ZPOS_LET(auto st,
             shop.db.prepare("INSERT INTO audit_log(user,action,entity,entity_id,detail) VALUES(?1,?2,?3,?4,?5)"));
    st.bind(1, current_user_name(shop)).bind(2, action).bind(3, entity).bind(4, entity_id).bind(5, detail);
    return st.run();
}

Result<std::vector<AuditEntry>> audit_log(Shop& shop) {
    // The log names who did what to which record: not for the counter.
    ZPOS_TRY(require_role(shop, Action::Reports));
    // Built once, on the first permitted call. The columns come from AuditEntry's description, so
    // a field added there must exist in the table too.
    static const std::string sql =
        fmt::format("SELECT {} FROM audit_log ORDER BY id DESC LIMIT ?1", db::columns<AuditEntry>());
    ZPOS_LET(auto st, shop.db.prepare(sql));
    st.bind(1, kAuditListLimit);
    return db::read_all<AuditEntry>(st);
}

}  // namespace zpos
