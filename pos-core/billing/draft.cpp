#include "billing/draft.h"

#include <set>
#include <utility>
#include <vector>

#include "base/record.h"

namespace zpos {

namespace {

using Json = rec::Json;

// The deepest place a readable draft holds a value: a field of a line or a
// payment (the draft, its list, the line). Any array or object below that
// can only be the value of an unknown key, or a value of the wrong kind.
constexpr std::size_t kDraftDepth = 3;

// Builds the JSON value of a stored draft from the parser's events. An array
// or object one level below the draft's deepest place is kept as an empty
// one of the same kind, which reads exactly as the whole would (no field
// takes an array or object there), and everything inside it is passed over
// without being built: so a deep unknown value costs no stack and no memory,
// however deep it nests. Keys are still checked at every level: a key given
// twice in any object makes the text unreadable, for the stored text of a
// draft never repeats one.
class DraftTextBuilder {
public:
    explicit DraftTextBuilder(Json& root) : root_(root) {}

    bool null() { return put(nullptr); }
    bool boolean(bool value) { return put(value); }
    bool number_integer(Json::number_integer_t value) { return put(value); }
    bool number_unsigned(Json::number_unsigned_t value) { return put(value); }
    bool number_float(Json::number_float_t value, const Json::string_t&) { return put(value); }
    bool string(Json::string_t& value) { return put(std::move(value)); }
    bool binary(Json::binary_t&) { return false; }  // only binary formats have it
    bool start_object(std::size_t) {
        keys_.emplace_back();
        return open(Json::object());
    }
    bool key(Json::string_t& name) {
        if (!keys_.back().insert(name).second) {
            reason_ = "duplicate field `" + name + "`";
            return false;
        }
        if (passed_over_ == 0) member_ = &(*open_.back())[std::move(name)];
        return true;
    }
    bool end_object() {
        keys_.pop_back();
        return close();
    }
    bool start_array(std::size_t) { return open(Json::array()); }
    bool end_array() { return close(); }
    bool parse_error(std::size_t, const std::string&, const Json::exception& error) {
        // The library's message after its own "[json.exception...] " tag:
        // what was wrong and at which line and column.
        std::string_view what = error.what();
        if (auto tag_end = what.find("] "); what.starts_with("[json.exception") && tag_end != what.npos)
            what.remove_prefix(tag_end + 2);
        reason_ = std::string(what);
        return false;
    }

    const std::string& reason() const { return reason_; }

private:
    Json* place() {
        if (open_.empty()) return &root_;
        if (!open_.back()->is_array()) return member_;
        open_.back()->push_back(nullptr);
        return &open_.back()->back();
    }
    bool put(Json value) {
        if (passed_over_ == 0) *place() = std::move(value);
        return true;
    }
    bool open(Json container) {
        if (passed_over_ > 0 || open_.size() == kDraftDepth) {
            if (passed_over_++ == 0) *place() = std::move(container);
            return true;
        }
        Json* slot = place();
        *slot = std::move(container);
        open_.push_back(slot);
        return true;
    }
    bool close() {
        if (passed_over_ > 0) --passed_over_;
        else open_.pop_back();
        return true;
    }

    Json& root_;
    // The kept arrays and objects still open, outermost first; only the last
    // element of an array is ever open, so adding to one never moves a value
    // held here.
    std::vector<Json*> open_;
    Json* member_ = nullptr;
    // How many arrays and objects below the kept depth are open.
    std::size_t passed_over_ = 0;
    // The keys of every object still open, at any depth.
    std::vector<std::set<std::string>> keys_;
    std::string reason_;
};

}  // namespace

std::string draft_to_json(const Draft& draft) { return rec::to_stored_text(draft); }

Result<Draft> parse_draft_json(std::string_view text) {
    // The parser would skip a byte-order mark; the stored text never has one,
    // so text that starts with it is not a stored draft.
    if (text.starts_with("\xEF\xBB\xBF")) return fail("the text starts with a byte-order mark");
    Json value;
    DraftTextBuilder builder(value);
    if (!Json::sax_parse(text.begin(), text.end(), &builder)) return fail(builder.reason());
    Draft draft;
    if (auto reason = rec::Codec<Draft>::read_argument(value, draft)) return fail(std::move(*reason));
    return draft;
}

}  // namespace zpos
