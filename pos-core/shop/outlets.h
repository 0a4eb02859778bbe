// Outlets: the shop's locations, each with its own code, GSTIN, state code
// and pair of bill-number prefixes.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "base/describe.h"
#include "shop/shop.h"

namespace zpos {

struct Settings;

struct Outlet {
    std::int64_t id = 0;  // 0 in a save means a new outlet
    std::string code;     // unique ignoring letter case
    std::string name;
    std::string address;
    std::string phone;
    std::string gstin;          // upper case, may be empty
    std::string state_code;     // may be empty: then the shop's applies
    std::string bill_prefix;    // 1 to 6 bytes
    std::string return_prefix;  // 1 to 6 bytes, not the bill prefix
    bool active = true;

    bool operator==(const Outlet&) const = default;
};

// Every outlet, active or not, by id.
Result<std::vector<Outlet>> outlets(Shop& shop);
// The outlet of that id, active or not; "not found: outlet {}" otherwise.
Result<Outlet> get_outlet(Shop& shop, std::int64_t outlet_id);
// How many outlets other than outlet_id use either prefix as either of
// theirs (exact, case-sensitive comparison).
Result<std::int64_t> count_prefix_users(db::Connection& db, std::int64_t outlet_id, std::string_view bill_prefix,
                                        std::string_view return_prefix);
// Creates (id 0) or changes an outlet and answers its id. Refuses empty code
// or name, missing, equal, long or already used prefixes, a bad GSTIN in an
// Indian-GST shop, a code in use and an id that no outlet has. Owners only.
Result<std::int64_t> save_outlet(Shop& shop, const Outlet& outlet);
// The GST state code that applies at an outlet: its own, else the one in the
// shop's settings as the caller read them.
Result<std::string> outlet_state_code(Shop& shop, std::int64_t outlet_id, const Settings& settings);

}  // namespace zpos

template <>
struct zpos::rec::Describe<zpos::Outlet> {
    using O = zpos::Outlet;
    static constexpr std::string_view name = "Outlet";
    static constexpr auto fields =
        std::make_tuple(required("id", &O::id), required("code", &O::code), required("name", &O::name),
                        required("address", &O::address), required("phone", &O::phone), required("gstin", &O::gstin),
                        required("state_code", &O::state_code), required("bill_prefix", &O::bill_prefix),
                        required("return_prefix", &O::return_prefix), required("active", &O::active));
};
