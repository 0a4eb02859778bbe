// The value forms the GST documents (the GSTR-1 return and the e-invoice)
// hand to the government portals: money in rupees, rates in percent,
// quantities in units, dates day first, units of measure as the portals'
// unit codes, and the document written as indented text. The documents are
// JSON trees built in the .cpp files; this header stays out of the JSON
// library.
#pragma once

#include <cstddef>
#include <cstdint>
#include <exception>
#include <string>
#include <string_view>
#include <vector>

#include "base/describe.h"
#include "base/error.h"

namespace zpos {

// A document for a portal as the shop saves it: its text, and what the shop
// has not recorded that the portal wants, in the order it was found.
struct GstDocument {
    std::string text;
    std::vector<std::string> warnings;

    bool operator==(const GstDocument&) const = default;
};

// Paise as rupees rounded to two decimals: 67890 gives 678.9, -250 gives -2.5.
double paise_to_json_rounded(std::int64_t paise);

// A count of hundredths divided by 100, unrounded: a rate of 1800 basis
// points gives 18.0 percent, 25 gives 0.25.
double paise_to_json(std::int64_t hundredths);

// Thousandths of a unit as units: 1500 gives 1.5.
double qty_to_json(std::int64_t thousandths);

// "2024-07-05" as "05-07-2024" (GSTR-1) and as "05/07/2024" (e-invoice).
// A text that is not ten ASCII characters is given back as it is: a damaged
// date is shown to the portal, never cut into something else, and never
// stops the document.
std::string gst_date(std::string_view date);
std::string einvoice_date(std::string_view date);

// The unit code of a unit text ("pcs" is "NOS", "Kgs" is "KGS"), trimmed
// and with its ASCII letters lower-cased first; "OTH" for anything not in
// the table, the empty text included.
std::string_view unit_to_uqc(std::string_view unit);

// The first `count` characters (not bytes) of a UTF-8 text.
std::string first_chars(std::string_view text, std::size_t count);

// The document's text, indented by two spaces, with no line break after the
// last bracket; doubles in their shortest form that reads back, a whole
// value with ".0". A text the writer refuses (a damaged name that is not
// UTF-8) fails with "the document could not be written: {}" and the
// writer's reason, never a document of nothing. A template over the JSON
// value type (rec::Json), so that this header needs no JSON library.
template <typename Document>
Result<std::string> json_pretty(const Document& document) {
    try {
        return document.dump(2);
    } catch (const std::exception& e) {
        return fail("the document could not be written: {}", e.what());
    }
}

}  // namespace zpos

// Answered as a pair: the text, then the list of warnings.
template <>
struct zpos::rec::Describe<zpos::GstDocument> {
    using D = zpos::GstDocument;
    static constexpr std::string_view name = "GstDocument";
    static constexpr bool tuple_row = true;
    static constexpr auto fields = std::make_tuple(field("text", &D::text), field("warnings", &D::warnings));
};
