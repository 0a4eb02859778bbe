/*
 * Keeps the shop's users and decides who may log in. A PIN is stored as a random salt and a slow
 * chained hash; check_login repeats that hash with the stored salt and compares the results, then
 * answers the user without logging them in. save_user is the one path here that writes: it checks
 * rights first, then opens a transaction, runs the remaining checks, writes the user and an audit
 * row, and commits both together. Failures of the random source or the crypto library stop the
 * program, while refusals and database errors come back as results.
 */
#include "shop/users.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include <openssl/evp.h>
#include <sys/random.h>

#include "base/rows.h"
#include "base/text.h"
#include "shop/audit.h"
#include "shop/outlets.h"
#include "shop/rights.h"
#include "shop/settings.h"

namespace zpos {

namespace {

// Counts the first digest over the salt and PIN too. Every stored hash depends on this number, so
// a change would make the PINs already in shop files stop matching.
constexpr int kPinDigests = 20000;
constexpr std::int64_t kMaxDiscountBp = 10000;

std::string to_hex(const unsigned char* bytes, std::size_t n) {
    static constexpr char kDigits[] = "0123456789abcdef";
    std::string out;
    out.reserve(2 * n);
    for (std::size_t i = 0; i < n; ++i) {
        // The high half of the byte comes first: 0xa3 gives 10, which is 'a', then 3, which is
        // '3'.
        out.push_back(kDigits[bytes[i] >> 4]);
        out.push_back(kDigits[bytes[i] & 0x0f]);
    }
    return out;
}

// Without a working random source no salt or shop id can be made. A
// predictable one would let anyone who sees the shop file try PINs against
// a known salt, so the program stops rather than go on with a weak value.
[[noreturn]] void random_source_failed(int err) {
    std::fprintf(stderr, "ZAVRELO POS: the operating system's random source failed (%s); stopping\n",
                 std::strerror(err));
    std::abort();
}

// Not returning lets hash_pin answer a plain string: its callers never see a half-made hash.
[[noreturn]] void digest_failed() {
    std::fprintf(stderr, "ZAVRELO POS: SHA-256 is not available from the crypto library; stopping\n");
    std::abort();
}

// A shop with no active owner could never again change its settings,
// outlets or users.
Result<void> check_owner_rule(Shop& shop, const User& before, const UserIn& in) {
    // Counting is needed just when an active owner stops being one, by role or by being switched
    // off. Every other change passes without a query.
    bool keeps_owner = in.role == Role::Owner && in.active;
    if (before.role != Role::Owner || !before.active || keeps_owner) return {};
    ZPOS_LET(auto owners, count_active_owners(shop));
    // The count still includes the user being changed, because it runs before the update. With 2
    // owners one may go and 1 is left; with 1 the change is refused.
    if (owners < 2) return fail("the shop needs at least one active owner");
    return {};
}

}  // namespace

std::string_view role_text(Role role) { return rec::enum_text(role); }

Result<Role> parse_role(std::string_view text) {
    if (auto role = rec::enum_from_text<Role>(text)) return *role;
    return fail(rec::enum_refusal<Role>(text));
}

std::string random_hex_id() {
    unsigned char bytes[8];
    std::size_t got = 0;
    // getrandom may deliver fewer bytes than asked for or be interrupted by a signal, so the loop
    // goes on from `got` until all 8 are there.
    while (got < sizeof bytes) {
        ssize_t n = getrandom(bytes + got, sizeof bytes - got, 0);
        if (n < 0) {
            if (errno == EINTR) continue;
            random_source_failed(errno);
        }
        got += static_cast<std::size_t>(n);
    }
    return to_hex(bytes, sizeof bytes);
}

Result<void> check_pin_rule(std::string_view pin) {
    // The length is in bytes and each byte must be '0' to '9', so digits of other scripts fail
    // even where the length fits. Spaces aren't trimmed.
    bool ok = pin.size() >= 4 && pin.size() <= 12;
    for (char c : pin)
        if (c < '0' || c > '9') ok = false;
    if (!ok) return fail("PIN must be 4 to 12 digits");
    return {};
}

std::string hash_pin(std::string_view salt, std::string_view pin) {
    std::string first;
    first.reserve(salt.size() + 1 + pin.size());
    first.append(salt).append(":").append(pin);

    EVP_MD_CTX* ctx = EVP_MD_CTX_new();
    const EVP_MD* sha256 = EVP_sha256();
    if (!ctx || !sha256) digest_failed();
    unsigned char digest[32];
    unsigned int len = 0;
    // Each call starts the shared context afresh. The input may be `digest` itself, as it is read
    // in full before the final step overwrites it.
    auto digest_of = [&](const void* data, std::size_t size) {
        if (EVP_DigestInit_ex(ctx, sha256, nullptr) != 1 || EVP_DigestUpdate(ctx, data, size) != 1 ||
            EVP_DigestFinal_ex(ctx, digest, &len) != 1 || len != sizeof digest)
            digest_failed();
    };
    digest_of(first.data(), first.size());
    // Starts at 1 because the digest over "salt:pin" was the first of the 20,000.
    for (int i = 1; i < kPinDigests; ++i) digest_of(digest, sizeof digest);
    EVP_MD_CTX_free(ctx);
    return to_hex(digest, sizeof digest);
}

namespace {

// Every byte is compared, so how long the comparison takes says nothing
// about how much of a guessed PIN's hash was right.
bool same_hash(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    unsigned char diff = 0;
    for (std::size_t i = 0; i < a.size(); ++i)
        diff |= static_cast<unsigned char>(static_cast<unsigned char>(a[i]) ^ static_cast<unsigned char>(b[i]));
    return diff == 0;
}

}  // namespace

Result<User> check_login(Shop& shop, std::string_view name_text, std::string_view pin) {
    std::string name = trim(name_text);
    std::int64_t id = 0;
    std::string salt, hash;
    {
        // The block ends the statement before the slow hash below. An inactive user gives no row
        // here and is refused like an unknown name.
        ZPOS_LET(auto st, shop.db.prepare("SELECT id,pin_salt,pin_hash FROM users WHERE name=?1 AND active=1"));
        st.bind(1, name);
        ZPOS_LET(bool row, st.step());
        if (!row) return std::unexpected(wrong_pin_error());
        ZPOS_LET(id, st.int64(0));
        ZPOS_LET(salt, st.text(1));
        ZPOS_LET(hash, st.text(2));
    }
    // The PIN goes in untrimmed, unlike the name.
    if (!same_hash(hash_pin(salt, pin), hash)) return std::unexpected(wrong_pin_error());
    return get_user(shop, id);
}

PosError wrong_pin_error() { return PosError::message("wrong name or PIN"); }

Result<User> get_user(Shop& shop, std::int64_t id) {
    // Built once. The column list comes from the same description of User that read_row uses, so
    // salt and hash, which aren't in it, don't leave this way.
    static const std::string sql = fmt::format("SELECT {} FROM users WHERE id=?1", db::columns<User>());
    ZPOS_LET(auto st, shop.db.prepare(sql));
    st.bind(1, id);
    ZPOS_LET(bool row, st.step());
    if (!row) return not_found("user {}", id);
    return db::read_row<User>(st);
}

Result<std::vector<User>> users(Shop& shop) {
    static const std::string sql = fmt::format("SELECT {} FROM users ORDER BY id", db::columns<User>());
    ZPOS_LET(auto st, shop.db.prepare(sql));
    return db::read_all<User>(st);
}

Result<std::int64_t> count_active_owners(Shop& shop) {
    // 'owner' must stay the same text that role_text gives for Role::Owner.
    ZPOS_LET(auto st, shop.db.prepare("SELECT COUNT(*) FROM users WHERE role='owner' AND active=1"));
    return st.one_int64();
}

Result<std::int64_t> save_user(Shop& shop, const UserIn& in) {
    ZPOS_TRY(require_role(shop, Action::Users));
    std::string name = trim(in.name);
    if (name.empty()) return fail("name is required");
    // A discount out of range is pulled in rather than refused: 15000 is saved as 10000 and -5 as
    // 0.
    std::int64_t max_discount_bp = std::clamp<std::int64_t>(in.max_discount_bp, 0, kMaxDiscountBp);
    std::string_view role = role_text(in.role);
    bool creating = in.id == 0;

    // Every check runs before the first write, so a refused save changes
    // nothing at all; and under the file's write lock, so two owners at two
    // counters demoting each other cannot both count the other one in.
    ZPOS_LET(auto tx, db::Transaction::begin(shop.db));
    if (!creating) {
        // Also refuses an unknown id, which the UPDATE below would pass over by matching no row.
        ZPOS_LET(auto before, get_user(shop, in.id));
        ZPOS_TRY(check_owner_rule(shop, before, in));
    }
    // A new user always needs a PIN, so an empty one goes to the check and is refused there.
    bool pin_changed = creating || !in.pin.empty();
    if (pin_changed) ZPOS_TRY(check_pin_rule(in.pin));
    // A missing outlet would otherwise surface as a foreign-key failure and
    // be reported as a name clash. An inactive outlet is still an outlet.
    if (in.outlet_id) ZPOS_TRY(get_outlet(shop, *in.outlet_id));

    std::string salt, hash;
    if (pin_changed) {
        // Each new PIN gets a new salt, so two users with the same PIN don't share a hash.
        salt = random_hex_id();
        hash = hash_pin(salt, in.pin);
    }

    std::int64_t id = in.id;
    if (creating) {
        ZPOS_LET(auto st, shop.db.prepare("INSERT INTO users(name,role,pin_salt,pin_hash,max_discount_bp,outlet_id,"
                                          "active) VALUES(?1,?2,?3,?4,?5,?6,?7)"));
        st.bind(1, name).bind(2, role).bind(3, salt).bind(4, hash).bind(5, max_discount_bp).bind(6, in.outlet_id);
        st.bind(7, in.active);
        if (auto r = st.run(); !r)
            return std::unexpected(map_constraint_error(r.error(), "a user with that name already exists"));
        // Must be read before write_audit, whose own insert into the log would replace the
        // connection's last row id.
        id = shop.db.last_insert_rowid();
        ZPOS_TRY(write_audit(shop, "create", "user", id, fmt::format("{} ({})", name, role)));
    } else {
        // Salt and hash are left out here, so an empty PIN keeps the old one; the second UPDATE
        // replaces them when a PIN was given.
        ZPOS_LET(
            auto st,
            shop.db.prepare("UPDATE users SET name=?1,role=?2,max_discount_bp=?3,outlet_id=?4,active=?5 WHERE id=?6"));
        st.bind(1, name).bind(2, role).bind(3, max_discount_bp).bind(4, in.outlet_id).bind(5, in.active);
        st.bind(6, id);
        if (auto r = st.run(); !r)
            return std::unexpected(map_constraint_error(r.error(), "a user with that name already exists"));
        if (pin_changed) {
            ZPOS_LET(auto pin_st, shop.db.prepare("UPDATE users SET pin_salt=?1,pin_hash=?2 WHERE id=?3"));
            pin_st.bind(1, salt).bind(2, hash).bind(3, id);
            ZPOS_TRY(pin_st.run());
        }
        ZPOS_TRY(write_audit(shop, "alter", "user", id,
                             fmt::format("{} ({}){}", name, role, pin_changed ? ", PIN changed" : "")));
    }
    ZPOS_TRY(tx.commit());
    return id;
}

}  // namespace zpos
