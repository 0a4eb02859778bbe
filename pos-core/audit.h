// Reading the audit log, and backing the shop file up.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "db.h"
#include "record.h"
#include "shop.h"

namespace zpos {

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

// Runs one cached statement with its single parameter ?1 bound to text; a
// statement with any other number of parameters is refused.
Result<void> execute_with_path(db::Connection& db, std::string_view sql, std::string_view text);

// Writes a consistent copy of the open shop file to a new file at
// destination; refuses a path where anything exists and a name SQLite would
// not take as a plain file (empty, ":memory:", a "file:" URI). Owners and
// managers only.
Result<void> backup(Shop& shop, std::string_view destination);

}  // namespace zpos

template <>
struct zpos::rec::Describe<zpos::AuditEntry> {
    using A = zpos::AuditEntry;
    static constexpr std::string_view name = "AuditEntry";
    static constexpr auto fields =
        std::make_tuple(field("at", &A::at), field("user", &A::user), field("action", &A::action),
                        field("entity", &A::entity), field("entity_id", &A::entity_id), field("detail", &A::detail));
};
