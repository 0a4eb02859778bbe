/*
 * Turns the shop's integer amounts, ISO dates, unit texts and names into the forms the GST
 * documents carry. The functions share nothing but a constant table, so they can be called in any
 * order. None returns an error: a date that does not fit comes back unchanged and an unlisted unit
 * gets a fallback code, so one odd value does not stop a document.
 */
#include "gst/gst_json.h"

#include <cmath>

#include <fmt/format.h>

#include "base/text.h"

namespace zpos {

namespace {

// Unit texts, trimmed and lower-cased, and the code the portals know them by.
struct UnitCode {
    std::string_view text;
    // Views a string literal, so a code returned by unit_to_uqc stays valid for the whole run;
    // HsnEntry in gstr1.cpp keeps it as a view.
    std::string_view code;
};

// Texts must be entered trimmed and in lower case: the lookup folds only the shop's text and then
// wants an exact match.
constexpr UnitCode kUnitCodes[] = {
    {"pc", "NOS"},      {"no", "NOS"},     {"pcs", "NOS"},    {"nos", "NOS"},    {"unit", "NOS"},  {"units", "NOS"},
    {"piece", "NOS"},   {"pieces", "NOS"}, {"kg", "KGS"},     {"kgs", "KGS"},    {"g", "GMS"},     {"gm", "GMS"},
    {"gms", "GMS"},     {"gram", "GMS"},   {"ml", "MLT"},     {"l", "LTR"},      {"ltr", "LTR"},   {"litre", "LTR"},
    {"liter", "LTR"},   {"m", "MTR"},      {"mtr", "MTR"},    {"metre", "MTR"},  {"meter", "MTR"}, {"box", "BOX"},
    {"pkt", "PAC"},     {"pack", "PAC"},   {"packet", "PAC"}, {"doz", "DOZ"},    {"dozen", "DOZ"}, {"set", "SET"},
    {"sets", "SET"},    {"btl", "BTL"},    {"bottle", "BTL"}, {"bag", "BAG"},    {"tab", "TBS"},   {"tablet", "TBS"},
    {"tablets", "TBS"}, {"can", "CAN"},    {"ctn", "CTN"},    {"carton", "CTN"}, {"pair", "PRS"},  {"pairs", "PRS"},
    {"roll", "ROL"},    {"bundle", "BDL"},
};

bool is_ascii(std::string_view text) {
    for (char c : text)
        if (static_cast<unsigned char>(c) >= 0x80) return false;
    return true;
}

// Day, month and year of a ten-character date joined by `separator`.
std::string day_first(std::string_view date, char separator) {
    // The size counts bytes, so the ASCII test is what makes the byte offsets below character
    // offsets.
    if (date.size() != 10 || !is_ascii(date)) return std::string(date);
    return fmt::format("{}{}{}{}{}", date.substr(8, 2), separator, date.substr(5, 2), separator, date.substr(0, 4));
}

}  // namespace

double paise_to_json_rounded(std::int64_t paise) {
    // std::round halves away from zero, as the shop rounds everywhere.
    return std::round(static_cast<double>(paise) / 100.0 * 100.0) / 100.0;
}

double paise_to_json(std::int64_t hundredths) { return static_cast<double>(hundredths) / 100.0; }

double qty_to_json(std::int64_t thousandths) { return static_cast<double>(thousandths) / 1000.0; }

std::string gst_date(std::string_view date) { return day_first(date, '-'); }

std::string einvoice_date(std::string_view date) { return day_first(date, '/'); }

std::string_view unit_to_uqc(std::string_view unit) {
    const std::string key = ascii_lower(trim_view(unit));
    for (const auto& u : kUnitCodes)
        if (u.text == key) return u.code;
    return "OTH";
}

std::string first_chars(std::string_view text, std::size_t count) {
    std::size_t seen = 0;
    for (std::size_t i = 0; i < text.size(); ++i) {
        // Each byte that does not continue a character starts one.
        if ((static_cast<unsigned char>(text[i]) & 0xC0) == 0x80) continue;
        // Tested before counting, so the cut falls where the next character starts and the last
        // one keeps all its bytes: two three-byte characters are cut at byte 6.
        if (seen == count) return std::string(text.substr(0, i));
        ++seen;
    }
    return std::string(text);
}

}  // namespace zpos
