/*
 * Holds the per-country tax and currency settings and the list of Indian GST states, and checks
 * the form of GSTIN tax numbers. Both tables are constant function-local statics, so the spans and
 * references handed out point into shared storage that callers neither own nor free. Country
 * lookup does not fail: an unmatched code ends at a catch-all row. GSTIN checking works on a
 * trimmed, upper-cased copy, while taking the state prefix is a separate step that validates
 * nothing.
 */
#include "shop/country.h"

#include "base/text.h"

namespace zpos {

namespace {

// Built on first use, so no other start-up code can see it half made.
const std::vector<CountryProfile>& profile_table() {
    // The "XX" row must stay last, because find_country falls back to table.back(). In each row
    // the rate list rises from 0, and the number after it is also in that list; keep both true
    // when adding a country.
    static const std::vector<CountryProfile> table = {
        {"IN",
         "India",
         "GST",
         true,
         true,
         "INR",
         "₹",
         4,
         {0, 25, 300, 500, 1200, 1800, 2800, 4000},
         1800,
         "indian",
         "GSTIN"},
        {"AE", "United Arab Emirates", "VAT", false, true, "AED", "AED ", 1, {0, 500}, 500, "western", "TRN"},
        {"SA", "Saudi Arabia", "VAT", false, true, "SAR", "SAR ", 1, {0, 1500}, 1500, "western", "VAT number"},
        {"OM", "Oman", "VAT", false, true, "OMR", "OMR ", 1, {0, 500}, 500, "western", "VATIN"},
        {"GB", "United Kingdom", "VAT", false, true, "GBP", "£", 4, {0, 500, 2000}, 2000, "western", "VAT number"},
        {"US",
         "United States",
         "Sales tax",
         false,
         false,
         "USD",
         "$",
         1,
         {0, 600, 725, 825},
         0,
         "western",
         "Sales tax permit"},
        {"CA",
         "Canada",
         "Sales tax",
         false,
         false,
         "CAD",
         "$",
         1,
         {0, 500, 1300, 1500},
         1300,
         "western",
         "GST/HST number"},
        {"AU", "Australia", "GST", false, true, "AUD", "$", 7, {0, 1000}, 1000, "western", "ABN"},
        {"NZ", "New Zealand", "GST", false, true, "NZD", "$", 4, {0, 1500}, 1500, "western", "GST number"},
        {"SG", "Singapore", "GST", false, true, "SGD", "S$", 1, {0, 900}, 900, "western", "GST reg. no."},
        {"MY", "Malaysia", "SST", false, false, "MYR", "RM", 1, {0, 500, 800, 1000}, 1000, "western", "SST no."},
        {"NP", "Nepal", "VAT", false, false, "NPR", "Rs ", 7, {0, 1300}, 1300, "indian", "PAN/VAT"},
        {"LK", "Sri Lanka", "VAT", false, true, "LKR", "Rs ", 4, {0, 1800}, 1800, "western", "VAT no."},
        {"BD", "Bangladesh", "VAT", false, true, "BDT", "Tk ", 7, {0, 500, 750, 1500}, 1500, "indian", "BIN"},
        {"KE", "Kenya", "VAT", false, true, "KES", "KSh ", 7, {0, 1600}, 1600, "western", "KRA PIN"},
        {"ZA", "South Africa", "VAT", false, true, "ZAR", "R", 3, {0, 1500}, 1500, "western", "VAT number"},
        {"XX", "Other country", "Tax", false, true, "USD", "", 1, {0}, 0, "western", "Tax number"},
    };
    return table;
}

const std::vector<GstState>& state_table() {
    // Codes have gaps (24 is followed by 26), so match on the code and never use it as an index.
    // They are text to keep the leading zero, as in "07".
    static const std::vector<GstState> table = {
        {"01", "Jammu and Kashmir"},
        {"02", "Himachal Pradesh"},
        {"03", "Punjab"},
        {"04", "Chandigarh"},
        {"05", "Uttarakhand"},
        {"06", "Haryana"},
        {"07", "Delhi"},
        {"08", "Rajasthan"},
        {"09", "Uttar Pradesh"},
        {"10", "Bihar"},
        {"11", "Sikkim"},
        {"12", "Arunachal Pradesh"},
        {"13", "Nagaland"},
        {"14", "Manipur"},
        {"15", "Mizoram"},
        {"16", "Tripura"},
        {"17", "Meghalaya"},
        {"18", "Assam"},
        {"19", "West Bengal"},
        {"20", "Jharkhand"},
        {"21", "Odisha"},
        {"22", "Chhattisgarh"},
        {"23", "Madhya Pradesh"},
        {"24", "Gujarat"},
        {"26", "Dadra and Nagar Haveli and Daman and Diu"},
        {"27", "Maharashtra"},
        {"29", "Karnataka"},
        {"30", "Goa"},
        {"31", "Lakshadweep"},
        {"32", "Kerala"},
        {"33", "Tamil Nadu"},
        {"34", "Puducherry"},
        {"35", "Andaman and Nicobar Islands"},
        {"36", "Telangana"},
        {"37", "Andhra Pradesh"},
        {"38", "Ladakh"},
        {"97", "Other Territory"},
    };
    return table;
}

// The GSTIN alphabet: 0-9 are worth 0-9, A-Z are worth 10-35; -1 for
// anything else (lower case included, as the text is upper-cased first).
int gstin_char_value(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'A' && c <= 'Z') return c - 'A' + 10;
    return -1;
}

}  // namespace

std::span<const CountryProfile> country_profiles() { return profile_table(); }

std::span<const GstState> gst_states() { return state_table(); }

const CountryProfile& find_country(std::string_view code) {
    const auto& table = profile_table();
    // A linear scan is enough for so short a table. A caller that must tell an unknown code from a
    // real match can compare the returned country with "XX".
    for (const auto& profile : table) {
        if (ascii_iequals(profile.country, code)) return profile;
    }
    return table.back();
}

bool gstin_valid(std::string_view text) {
    const std::string gstin = ascii_upper(trim_view(text));
    // The length is settled before the loop, which reads exactly 15 characters into a fixed array.
    if (gstin.size() != 15) return false;
    int values[15];
    for (std::size_t i = 0; i < 15; ++i) {
        values[i] = gstin_char_value(gstin[i]);
        if (values[i] < 0) return false;
    }
    // Luhn mod 36: every second character (counting from the first) counts
    // double, and a product of 36 or more adds its two base-36 digits.
    int sum = 0;
    for (std::size_t i = 0; i < 14; ++i) {
        // The weights run 1, 2, 1, 2 from index 0. A 'Z' at index 1 gives 35 * 2 = 70, which adds
        // 70 / 36 + 70 % 36 = 1 + 34 = 35.
        const int product = values[i] * (i % 2 == 0 ? 1 : 2);
        sum += product / 36 + product % 36;
    }
    // The last character must bring the sum up to a multiple of 36: a sum of 100 leaves 28, so it
    // must be worth 8. The outer % 36 turns 36 into 0 when the sum is already a multiple, since no
    // character is worth 36.
    return values[14] == (36 - sum % 36) % 36;
}

// Text shorter than two characters comes back whole, and empty text gives an empty string. Nothing
// is trimmed here, so leading spaces would count as part of the code.
std::string gstin_state_code(std::string_view gstin) { return std::string(gstin.substr(0, 2)); }

}  // namespace zpos
