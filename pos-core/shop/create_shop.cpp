/*
 * Turns a form and an open connection into a working shop. The form is checked and cleaned into a
 * copy first, and the writing steps take their data from that copy, so no raw field reaches a
 * table. One transaction then covers the schema and all rows, and its commit is the last step.
 * Each failing step returns its error at once, which leaves the commit unreached.
 */
#include "shop/create_shop.h"

#include "base/text.h"
#include "shop/audit.h"
#include "shop/country.h"
#include "shop/settings.h"
#include "shop/shop_file.h"
#include "shop/users.h"

namespace zpos {

namespace {

// The form as it is stored: trimmed, the tax id upper-cased, the empty
// names replaced by their defaults.
struct CheckedShop {
    std::string shop_name;
    CountryProfile profile;
    std::string state_code;
    std::string tax_id;
    std::string address;
    std::string phone;
    std::string owner_name;
    std::string owner_pin;
    std::string outlet_name;
};

// Everything that can refuse the form, so a refusal leaves the new file
// untouched.
Result<CheckedShop> check_form(const NewShop& form) {
    CheckedShop c;
    c.shop_name = trim(form.shop_name);
    if (c.shop_name.empty()) return fail("shop name is required");
    // An unknown country is not refused; it gets the "XX" profile, which skips the GSTIN and state
    // tests below.
    c.profile = find_country(form.country);
    std::string tax_id = trim(form.tax_id);
    c.state_code = trim(form.state_code);
    if (c.profile.india_gst && !tax_id.empty()) {
        if (!gstin_valid(tax_id)) return fail("'{}' is not a valid GSTIN", tax_id);
        // With "27AAPFU0939F1ZV" only the state "27" passes; "29" and "027" are both refused.
        if (c.state_code.size() != 2 || c.state_code != std::string_view(tax_id).substr(0, 2))
            return fail("the state must match the first two digits of the GSTIN");
    }
    // The PIN is tested and kept exactly as typed, so a blank in front of it is refused rather
    // than trimmed.
    ZPOS_TRY(check_pin_rule(form.owner_pin));
    // Upper-cased only after the tests, so a refusal quotes the number in the case it was typed.
    c.tax_id = ascii_upper(tax_id);
    c.address = trim(form.address);
    c.phone = trim(form.phone);
    c.owner_name = trim(form.owner_name);
    if (c.owner_name.empty()) c.owner_name = "Owner";
    c.owner_pin = form.owner_pin;
    c.outlet_name = trim(form.outlet_name);
    if (c.outlet_name.empty()) c.outlet_name = "Main shop";
    return c;
}

Settings first_settings(const CheckedShop& c) {
    Settings s = default_settings();
    s.shop_name = c.shop_name;
    s.legal_name = c.shop_name;
    s.address = c.address;
    s.phone = c.phone;
    s.tax_id = c.tax_id;
    s.state_code = c.state_code;
    s.country = c.profile.country;
    if (c.profile.india_gst) {
        s.round_to = 100;
        // Only under Indian GST does an empty tax id mark the shop as unregistered; elsewhere it
        // may be empty without that effect.
        s.unregistered = c.tax_id.empty();
    } else {
        s.round_to = 1;
        s.unregistered = false;
    }
    return s;
}

// The key is part of the statement text; only the value is bound, as ?1.
Result<void> insert_meta(Shop& shop, std::string_view sql, std::string_view value) {
    ZPOS_LET(auto st, shop.db.prepare(sql));
    st.bind(1, value);
    return st.run();
}

Result<void> write_shop(Shop& shop, const CheckedShop& c) {
    ZPOS_LET(auto tx, db::Transaction::begin(shop.db));
    // The schema comes first because each later step writes to its tables.
    ZPOS_TRY(create_schema(shop.db));
    ZPOS_TRY(
        insert_meta(shop, "INSERT INTO meta(key,value) VALUES('schema_version',?1)", std::to_string(kSchemaVersion)));
    ZPOS_TRY(insert_meta(shop, "INSERT INTO meta(key,value) VALUES('shop_id',?1)", random_hex_id()));
    ZPOS_TRY(save_settings_json(shop, first_settings(c)));
    {
        // The first outlet repeats the address, phone, tax id and state of the settings. The block
        // ends the statement's life before the next step.
        ZPOS_LET(auto st, shop.db.prepare("INSERT INTO outlets(code,name,address,phone,gstin,state_code,bill_prefix,"
                                          "return_prefix) VALUES('M',?1,?2,?3,?4,?5,'S1/','R1/')"));
        st.bind(1, c.outlet_name).bind(2, c.address).bind(3, c.phone).bind(4, c.tax_id).bind(5, c.state_code);
        ZPOS_TRY(st.run());
    }
    {
        // The same salt must go into the hash and the column, or the stored hash could not be
        // reproduced from the PIN. The PIN itself is not stored.
        std::string salt = random_hex_id();
        ZPOS_LET(auto st, shop.db.prepare("INSERT INTO users(name,role,pin_salt,pin_hash,max_discount_bp) "
                                          "VALUES(?1,'owner',?2,?3,10000)"));
        st.bind(1, c.owner_name).bind(2, salt).bind(3, hash_pin(salt, c.owner_pin));
        ZPOS_TRY(st.run());
    }
    ZPOS_TRY(write_audit(shop, "create", "shop", std::nullopt, c.shop_name));
    return tx.commit();
}

}  // namespace

Result<Shop> create_shop(db::Connection db, const NewShop& form) {
    ZPOS_LET(auto checked, check_form(form));
    // Foreign keys and the journal mode cannot be changed inside a
    // transaction, so they are set before the one that writes the shop.
    ZPOS_TRY(set_connection_options(db));
    // The WAL mode is recorded in the database file itself, so this too waits until the form has
    // passed.
    ZPOS_TRY(set_wal(db));
    // The connection moves into the shop; from here on `db` must not be used.
    Shop shop{std::move(db), std::nullopt};
    ZPOS_TRY(write_shop(shop, checked));
    return shop;
}

}  // namespace zpos
