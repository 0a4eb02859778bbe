// Text helpers of the Books core: trimming and ASCII case folding, as every
// lookup by name uses them.
#pragma once

#include <string>
#include <string_view>

namespace tq {

// Removes leading and trailing Unicode white space (U+00A0, U+3000 and the
// rest of the White_Space property), not just ASCII blanks.
std::string_view trim_view(std::string_view text);
std::string trim(std::string_view text);

// ASCII letters only; every other byte stays as it is.
std::string ascii_lower(std::string_view text);
std::string ascii_upper(std::string_view text);

}  // namespace tq
