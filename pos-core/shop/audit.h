// The append-only audit log: writing a row, and reading the newest.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "base/db.h"
#include "base/describe.h"
#include "shop/shop.h"

namespace zpos {

// Appends one row to the append-only audit log for the current user.
Result<void> write_audit(Shop& shop, std::string_view action, std::string_view entity,
                         std::optional<std::int64_t> entity_id, std::string_view detail);

// One row of the append-only audit log.
struct AuditEntry {
    std::string at;  // local date and time
    std::string user;
    std::string action;
    std::string entity;
    std::optional<std::int64_t> entity_id;
    std::string detail;
};

// The newest 300 rows, newest first. Owners and managers only.
Result<std::vector<AuditEntry>> audit_log(Shop& shop);

}  // namespace zpos

template <>
struct zpos::rec::Describe<zpos::AuditEntry> {
    using A = zpos::AuditEntry;
    static constexpr std::string_view name = "AuditEntry";
    static constexpr auto fields =
        std::make_tuple(field("at", &A::at), field("user", &A::user), field("action", &A::action),
                        field("entity", &A::entity), field("entity_id", &A::entity_id), field("detail", &A::detail));
};
