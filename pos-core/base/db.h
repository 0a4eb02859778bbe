// The shop logic's side of the SQLite layer: its connection, statements and
// transaction guard, whose failures become PosError ("database error: {}").
#pragma once

#include <string_view>

#include "base/error.h"
#include "sqlite/sqlite.h"

namespace zpos::db {

using sql::Connection;
using sql::Stmt;
using sql::Transaction;

}  // namespace zpos::db

namespace zpos {

// A constraint failure (unique, check, foreign key, a trigger's abort)
// becomes `message`; any other error passes through unchanged.
PosError map_constraint_error(PosError error, std::string_view message);

}  // namespace zpos
