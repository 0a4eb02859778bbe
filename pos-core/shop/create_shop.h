// Creating a shop: a new, empty SQLite file becomes a working shop file.
#pragma once

#include <string>

#include "base/db.h"
#include "base/describe.h"
#include "shop/shop.h"

namespace zpos {

// The form of a new shop, all text.
struct NewShop {
    std::string shop_name;  // required after trimming
    std::string country;    // looked up in the country profiles
    std::string state_code;
    std::string tax_id;  // may be empty
    std::string address;
    std::string phone;
    std::string owner_name;  // empty gives "Owner"
    std::string owner_pin;
    std::string outlet_name;  // empty gives "Main shop"
};

// Checks the form (name, GSTIN and state in an Indian-GST country, the
// owner's PIN) before it writes anything, then lays down the schema, the
// `meta` rows, the first settings, outlet "M", the owner and the audit row
// in one transaction. Answers the open shop with nobody logged in; on any
// failure the file holds no table and the connection is closed.
Result<Shop> create_shop(db::Connection db, const NewShop& form);

}  // namespace zpos

template <>
struct zpos::rec::Describe<zpos::NewShop> {
    using N = zpos::NewShop;
    static constexpr std::string_view name = "NewShop";
    static constexpr auto fields = std::make_tuple(
        required("shop_name", &N::shop_name), required("country", &N::country), required("state_code", &N::state_code),
        required("tax_id", &N::tax_id), required("address", &N::address), required("phone", &N::phone),
        required("owner_name", &N::owner_name), required("owner_pin", &N::owner_pin),
        required("outlet_name", &N::outlet_name));
};
