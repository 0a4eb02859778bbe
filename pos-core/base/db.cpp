/*
 * Carries a SQLite failure's description and code into PosError, so that a constraint failure can
 * still be recognised by code and reworded.
 */
#include "base/db.h"

namespace zpos {

PosError::PosError(const sql::Error& error) : PosError(Kind::Db, error.description, error.code) {}

PosError map_constraint_error(PosError error, std::string_view message) {
    if (error.kind() == PosError::Kind::Db && sql::Error{error.sqlite_code(), {}}.is_constraint())
        return PosError::message(std::string(message));
    return error;
}

}  // namespace zpos
