/*
 * Stores the shop's settings as one JSON text in a single row of the meta table and reads them
 * back. load_settings falls back to the defaults when the text is missing or unreadable, but
 * passes database errors on. save_settings is the checked way in: it tests the right, validates,
 * normalises a copy, then writes through save_settings_json, which itself checks nothing.
 */
#include "shop/settings.h"

#include "base/record.h"
#include "base/text.h"
#include "shop/audit.h"
#include "shop/rights.h"
#include "shop/users.h"

namespace zpos {

Settings default_settings() { return Settings{}; }

std::string settings_to_json(const Settings& settings) { return rec::to_stored_text(settings); }

std::optional<Settings> parse_settings_json(std::string_view text) { return rec::from_stored_text<Settings>(text); }

Result<void> save_settings_json(Shop& shop, const Settings& settings) {
    ZPOS_LET(auto st, shop.db.prepare("INSERT INTO meta(key,value) VALUES('settings',?1) "
                                      "ON CONFLICT(key) DO UPDATE SET value=excluded.value"));
    st.bind(1, settings_to_json(settings));
    return st.run();
}

Result<Settings> load_settings(Shop& shop) {
    ZPOS_LET(auto st, shop.db.prepare("SELECT value FROM meta WHERE key='settings'"));
    ZPOS_LET(auto text, st.maybe_text());
    if (!text) return default_settings();
    // An unreadable text never stops the shop: it runs on the defaults until
    // the settings are saved again.
    return parse_settings_json(*text).value_or(default_settings());
}

Result<void> save_settings(Shop& shop, const Settings& settings) {
    ZPOS_TRY(require_role(shop, Action::OutletsAndSettings));
    std::string tax_id = trim(settings.tax_id);
    std::string state_code = trim(settings.state_code);
    // Outside Indian GST, or with no tax number, neither the number nor the state code is checked.
    // Otherwise a GSTIN beginning 27 requires state code 27.
    if (find_country(settings.country).india_gst && !tax_id.empty()) {
        if (!gstin_valid(tax_id)) return fail("'{}' is not a valid GSTIN", tax_id);
        if (state_code.size() != 2 || state_code != std::string_view(tax_id).substr(0, 2))
            return fail("the state must match the first two digits of the GSTIN");
    }
    if (settings.print_width != "58" && settings.print_width != "80" && settings.print_width != "a4")
        return fail("print width must be 58, 80 or a4");
    if (settings.books_mode != "off" && settings.books_mode != "live" && settings.books_mode != "manual")
        return fail("Books link must be off, live or manual");

    // The checks above have passed by now; the caller's record is left as it was and the
    // normalised copy is what gets stored.
    Settings saved = settings;
    saved.tax_id = ascii_upper(tax_id);
    // A state code kept with blanks around it would never equal a party's
    // code, and intra-state sales would be taxed as inter-state.
    saved.state_code = state_code;
    // Zero and negative values are stored as 1 rather than refused.
    if (saved.round_to < 2) saved.round_to = 1;

    // If either write fails, the function returns before the commit, so settings are not saved
    // without their audit row.
    ZPOS_LET(auto tx, db::Transaction::begin(shop.db));
    ZPOS_TRY(save_settings_json(shop, saved));
    ZPOS_TRY(write_audit(shop, "alter", "settings", std::nullopt, "settings saved"));
    return tx.commit();
}

const CountryProfile& country_profile(const Settings& settings) { return find_country(settings.country); }

}  // namespace zpos
