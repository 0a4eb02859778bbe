// The argument readers: the first byte picks the record (or the lenient
// readers), the rest is the call's argument object as the page sends it,
// read through the same incoming parser. A record that reads must come out
// the same when its reply form is read again, and when its stored form is.
#include <cstdint>
#include <limits>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "base/json_in.h"
#include "base/record.h"
#include "billing/draft.h"
#include "billing/returns.h"
#include "dispatch.h"
#include "fuzz_support.h"
#include "items/adjust.h"
#include "items/item.h"
#include "parties/parties.h"
#include "purchase/purchases.h"
#include "shop/create_shop.h"
#include "shop/outlets.h"
#include "shop/settings.h"

namespace {

using zpos::fuzz::check;
using zpos::rec::Json;

// The one argument name the readers look up, so an input's object has the form {"k": ...}.
constexpr std::string_view kKey = "k";

// Reads a T, then sends it through its reply form and its stored form. Both results are compared
// as reply JSON, so T needs no equality of its own.
template <typename T>
void read_record(const Json& a) {
    auto read = zpos::rec::read_argument<T>(a, kKey);
    if (!read) {
        // Refusing an input is a fair outcome here, provided the error says why.
        check(!read.error().empty(), "a refused record gives no reason");
        return;
    }
    const Json reply = zpos::rec::to_reply(*read);
    // The reply is wrapped under the same key because read_argument takes a whole argument object,
    // not a bare value.
    Json again_args = Json::object();
    again_args[std::string(kKey)] = reply;
    auto again = zpos::rec::read_argument<T>(again_args, kKey);
    // `again` is dereferenced on the next line, which holds only because a failed check aborts;
    // error() is asked for only when there is no value.
    check(again.has_value(), "a record's reply form does not read back", again ? "" : again.error());
    check(zpos::rec::to_reply(*again) == reply, "a record's reply form reads back as another record", reply.dump());
    const std::string stored = zpos::rec::to_stored_text(*read);
    auto from_stored = zpos::rec::from_stored_text<T>(stored);
    check(from_stored.has_value(), "a record's stored form does not read back", stored);
    check(zpos::rec::to_reply(*from_stored) == reply, "a record's stored form reads back as another record", stored);
}

// The lenient readers against their rules, each written out again here.
void read_scalars(const Json& a) {
    // Static, so the database is opened once and shared by later inputs.
    static zpos::cmd::OpenShop open{zpos::Shop{zpos::fuzz::memory_database(), {}}, "shop.zpos"};
    zpos::cmd::Call call(open, "2024-04-01", a);
    // Stays null when the arguments are no object or lack the key; otherwise it points into `a`.
    // An explicit JSON null is a non-null pointer, which the optional reader below treats like a
    // missing key.
    const Json* v = nullptr;
    if (a.is_object())
        if (auto it = a.find(kKey); it != a.end()) v = &*it;

    const std::string text = call.text(kKey);
    check(text == (v && v->is_string() ? v->get<std::string>() : std::string()), "the text reader");

    // is_number_integer is also true for unsigned values, hence the exclusion in the first test.
    // Strings, fractions and missing values leave 0, and so does an unsigned 9223372036854775808,
    // one above the signed maximum.
    std::int64_t integer = 0;
    if (v && v->is_number_integer() && !v->is_number_unsigned()) integer = v->get<std::int64_t>();
    if (v && v->is_number_unsigned() &&
        v->get<std::uint64_t>() <= static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max()))
        integer = static_cast<std::int64_t>(v->get<std::uint64_t>());
    check(call.integer(kKey) == integer, "the integer reader");
    // With the floor of 24, a 5 or a missing value must read as 24, and a 30 as 30.
    check(call.integer_at_least(kKey, 24) == std::max<std::int64_t>(integer, 24), "the clamped integer reader");

    // Three outcomes are told apart: success holding nothing for a missing or null value, success
    // holding the integer, and a refusal whose text must begin with the argument's name.
    auto optional = call.optional_integer(kKey);
    if (!v || v->is_null()) {
        check(optional.has_value() && !optional->has_value(), "the optional integer reader: none");
    } else if (optional) {
        check(v->is_number_integer() && optional->has_value() && **optional == integer,
              "the optional integer reader: a value");
    } else {
        check(optional.error().text().starts_with("argument 'k': "), "the optional integer reader: the refusal",
              optional.error().text());
    }

    // The two flags differ on everything that is not a boolean: a missing key or the string
    // "false" gives true here and false in the next check.
    check(call.flag_unless_false(kKey) == !(v && v->is_boolean() && !v->get<bool>()), "the flag true unless false");
    check(call.flag_only_true(kKey) == (v && v->is_boolean() && v->get<bool>()), "the flag true only for true");
}

using Reader = void (*)(const Json&);

// The position in this table is part of the corpus format. With 15 entries a first byte of '0'
// (48) picks index 3, NewShop; a 16th entry would send it to index 0, the scalar readers.
// Reordering or adding entries therefore changes what kept inputs exercise.
constexpr Reader kReaders[] = {
    read_scalars,
    read_record<zpos::Settings>,
    read_record<zpos::Outlet>,
    read_record<zpos::NewShop>,
    read_record<zpos::Item>,
    read_record<zpos::Customer>,
    read_record<zpos::Supplier>,
    read_record<zpos::PurchaseInput>,
    read_record<zpos::Draft>,
    read_record<zpos::ReturnInput>,
    read_record<zpos::StockLineIn>,
    read_record<std::vector<zpos::StockLineIn>>,
    read_record<std::optional<std::int64_t>>,
    read_record<std::string>,
    read_record<std::int64_t>,
};

}  // namespace

ZPOS_FUZZ_TARGET("arguments") {
    if (input.empty()) return;
    // The cast keeps bytes from 0x80 up from turning negative where char is signed, and the
    // remainder keeps the index inside the table.
    const Reader reader = kReaders[static_cast<unsigned char>(input[0]) % std::size(kReaders)];
    auto a = zpos::rec::parse_incoming(input.substr(1));
    // Text the parser refuses ends the run quietly, since only parsed arguments reach a reader.
    if (!a) return;
    reader(*a);
}
