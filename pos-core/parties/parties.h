// Customers and suppliers: who they are, how they are saved, and how they
// are found again with their balance. A balance is never kept on the
// party's row; it is always the sum of the party's account rows
// (parties/accounts.h), so no two readers can disagree about it.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "base/describe.h"
#include "shop/shop.h"

namespace zpos {

// One row of `customers` with its balance. Every default is 0, false or
// empty: a customer sent without `active` saves inactive.
struct Customer {
    std::int64_t id = 0;  // 0 in a save means a new customer
    std::string code;     // unique; empty in a save: "C" and the next id
    std::string name;
    std::string phone;  // only the digits and "+" of what was typed
    std::string email;
    std::string gstin;       // upper case, or empty
    std::string state_code;  // two-digit GST state code, or empty
    std::string address;
    std::optional<std::int64_t> price_list_id;  // the list that prices this customer's bills
    std::int64_t credit_limit = 0;              // paise; 0 = no limit
    std::int64_t points = 0;                    // loyalty points; billing alone changes them
    bool active = false;
    std::int64_t due = 0;          // the balance; positive: the customer owes the shop. Read only
    std::int64_t opening_due = 0;  // booked once when the customer is created; 0 when loaded

    bool operator==(const Customer&) const = default;
};

// One row of `suppliers` with its balance.
struct Supplier {
    std::int64_t id = 0;  // 0 in a save means a new supplier
    std::string code;     // unique; empty in a save: "V" and the next id
    std::string name;
    std::string phone;       // trimmed, otherwise as typed
    std::string gstin;       // upper case, or empty
    std::string state_code;  // decides between intra- and inter-state purchases
    std::string address;
    bool active = false;
    std::int64_t due = 0;          // the balance; positive: the shop owes the supplier. Read only
    std::int64_t opening_due = 0;  // booked once when the supplier is created; 0 when loaded

    bool operator==(const Supplier&) const = default;
};

// The customer with its balance, active or not; "not found: customer {}".
Result<Customer> customer(Shop& shop, std::int64_t id);

// Active customers whose name, phone, code or GSTIN contains the trimmed
// text (ASCII letters in any case; "%" and "_" act as wildcards), by name,
// at most `limit` of them.
Result<std::vector<Customer>> find_customers(Shop& shop, std::string_view text, std::int64_t limit);

// Suppliers, active or not, whose name, phone, code or GSTIN contains the
// trimmed text, by name.
Result<std::vector<Supplier>> suppliers(Shop& shop, std::string_view text);

// The supplier with its balance, active or not; "not found: supplier {}".
Result<Supplier> supplier_by_id(Shop& shop, std::int64_t id);

// Creates (id 0, always active, with its opening balance) or changes a
// customer and answers its id. Refuses an empty name, a GSTIN that fails the
// check in an Indian-GST shop, a phone another active customer has, a
// negative credit limit, a price list that does not exist, a code another
// customer has and an id without a row. Everything is written in one
// transaction with its audit row, or nothing is. Anyone who may serve
// customers.
Result<std::int64_t> save_customer(Shop& shop, const Customer& in);

// Creates (id 0, always active, with its opening balance) or changes a
// supplier and answers its id. Refuses an empty name, a GSTIN that fails the
// check in an Indian-GST shop, a code another supplier has and an id without
// a row, writing nothing. Owners and managers.
Result<std::int64_t> save_supplier(Shop& shop, const Supplier& in);

// The id a new customer would get, for generated codes.
Result<std::int64_t> next_customer_id(Shop& shop);

}  // namespace zpos

// The first twelve fields are, in this order, the columns of every customer
// query; the balance is summed from the account rows and the opening
// balance exists only in a save.
template <>
struct zpos::rec::Describe<zpos::Customer> {
    using C = zpos::Customer;
    static constexpr std::string_view name = "Customer";
    static constexpr auto fields = std::make_tuple(
        field("id", &C::id), field("code", &C::code), field("name", &C::name), field("phone", &C::phone),
        field("email", &C::email), field("gstin", &C::gstin), field("state_code", &C::state_code),
        field("address", &C::address), field("price_list_id", &C::price_list_id),
        field("credit_limit", &C::credit_limit), field("points", &C::points), field("active", &C::active),
        computed("due", &C::due), computed("opening_due", &C::opening_due));
};

// As for customers: eight columns, then the balance and the opening balance.
template <>
struct zpos::rec::Describe<zpos::Supplier> {
    using S = zpos::Supplier;
    static constexpr std::string_view name = "Supplier";
    static constexpr auto fields = std::make_tuple(
        field("id", &S::id), field("code", &S::code), field("name", &S::name), field("phone", &S::phone),
        field("gstin", &S::gstin), field("state_code", &S::state_code), field("address", &S::address),
        field("active", &S::active), computed("due", &S::due), computed("opening_due", &S::opening_due));
};
