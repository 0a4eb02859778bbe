// Text helpers shared by every area: trimming, ASCII case folding and the
// decimal text of thousandths.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace zpos {

// Removes leading and trailing Unicode white space (U+00A0, U+3000 and the
// rest of the White_Space property), not just ASCII blanks.
std::string_view trim_view(std::string_view text);
std::string trim(std::string_view text);

// ASCII letters only; every other byte stays as it is.
std::string ascii_lower(std::string_view text);
std::string ascii_upper(std::string_view text);
bool ascii_iequals(std::string_view a, std::string_view b);

// The shortest decimal text of a count of thousandths: 1250 gives "1.25",
// -7 gives "-0.007", 2000 gives "2".
std::string qty_text(std::int64_t thousandths);

// True when the bytes form valid UTF-8.
bool valid_utf8(std::string_view text);

}  // namespace zpos
