// The text every suite that can puts into the texts it sends, so that the
// SQL texts the run compiled (sqlite/, kSqlLogVariable) show whether any
// text sent ever became part of a statement: `sql_literals` fails when one
// holds it, in any letter case, as the shop upper-cases some texts.
#pragma once

#include <string_view>

namespace zpos::hardening {

inline constexpr std::string_view kSqlMarker = "zposSqlMarker7f3a";

}  // namespace zpos::hardening
