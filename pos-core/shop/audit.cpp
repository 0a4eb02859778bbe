#include "shop/audit.h"

#include "shop/rights.h"
#include "shop/users.h"

namespace zpos {

namespace {

constexpr std::int64_t kAuditListLimit = 300;

}  // namespace

Result<void> write_audit(Shop& shop, std::string_view action, std::string_view entity,
                         std::optional<std::int64_t> entity_id, std::string_view detail) {
    ZPOS_LET(auto st, shop.db.prepare("INSERT INTO audit_log(user,action,entity,entity_id,detail) VALUES(?1,?2,?3,?4,?5)"));
    st.bind(1, current_user_name(shop)).bind(2, action).bind(3, entity).bind(4, entity_id).bind(5, detail);
    return st.run();
}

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

}  // namespace zpos
