// sql_literals LOG SOURCES: the check that no text a test sent became SQL.
// LOG holds every distinct SQL text the test processes compiled or ran
// (sqlite/, kSqlLogVariable), each ended by a NUL byte. The check fails when
// any of them holds the marker the suites put into the texts they send
// (sql_marker.h), in any letter case. It then lists the texts that are
// neither a string literal of the program's sources (the C++ files under
// SOURCES, adjacent literals joined as the compiler joins them) nor built
// from them: pieces of literals (the fixed parts of a format text among
// them) and names, the one thing the code adds from its fixed tables (the
// column lists of its records, the grouped sales' fragments, the return
// sums' columns). Those are for a reader to look at; only the marker fails.
#include <algorithm>
#include <cctype>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "sql_marker.h"

namespace fs = std::filesystem;

namespace {

std::string read_all(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

std::string lower(std::string_view text) {
    std::string out(text);
    for (char& c : out) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return out;
}

// The string literals of one C++ source, each run of adjacent literals
// joined, escapes decoded.
class Literals {
public:
    explicit Literals(std::string_view source) : s_(source) {}

    std::vector<std::string> all() {
        std::vector<std::string> out;
        std::string joined;
        bool open = false;  // a run of adjacent literals is being joined
        auto close_run = [&] {
            if (open) out.push_back(std::move(joined));
            joined.clear();
            open = false;
        };
        while (at_ < s_.size()) {
            const char c = s_[at_];
            if (starts("//")) {
                at_ = std::min(s_.size(), s_.find('\n', at_));
            } else if (starts("/*")) {
                const auto end = s_.find("*/", at_ + 2);
                at_ = end == std::string_view::npos ? s_.size() : end + 2;
            } else if (std::isspace(static_cast<unsigned char>(c))) {
                ++at_;
            } else if (c == '"') {
                joined += quoted();
                open = true;
            } else if (is_word(c)) {
                const auto start = at_;
                while (at_ < s_.size() && is_word(s_[at_])) ++at_;
                const std::string_view word = s_.substr(start, at_ - start);
                const bool prefix = word == "u8" || word == "u" || word == "U" || word == "L";
                const bool raw_prefix = word == "R" || word == "u8R" || word == "uR" || word == "UR" || word == "LR";
                if (at_ < s_.size() && s_[at_] == '"' && (prefix || raw_prefix)) {
                    joined += raw_prefix ? raw() : quoted();
                    open = true;
                } else {
                    close_run();
                }
            } else if (c == '\'') {
                close_run();
                skip_char_literal();
            } else {
                close_run();
                ++at_;
            }
        }
        close_run();
        return out;
    }

private:
    bool starts(std::string_view text) const { return s_.substr(at_).starts_with(text); }
    static bool is_word(char c) { return std::isalnum(static_cast<unsigned char>(c)) || c == '_'; }

    // R"delim(...)delim" from its opening quote.
    std::string raw() {
        const auto open = s_.find('(', at_ + 1);
        if (open == std::string_view::npos) {
            at_ = s_.size();
            return {};
        }
        const std::string end = ")" + std::string(s_.substr(at_ + 1, open - at_ - 1)) + "\"";
        const auto close = s_.find(end, open + 1);
        if (close == std::string_view::npos) {
            at_ = s_.size();
            return {};
        }
        at_ = close + end.size();
        return std::string(s_.substr(open + 1, close - open - 1));
    }

    // "..." from its opening quote, escapes decoded.
    std::string quoted() {
        std::string text;
        std::size_t p = at_ + 1;
        for (; p < s_.size() && s_[p] != '"'; ++p) {
            if (s_[p] != '\\' || p + 1 >= s_.size()) {
                text += s_[p];
                continue;
            }
            const char e = s_[++p];
            switch (e) {
                case 'n': text += '\n'; break;
                case 't': text += '\t'; break;
                case 'r': text += '\r'; break;
                case '0': text += '\0'; break;
                case 'x': {
                    int value = 0;
                    while (p + 1 < s_.size() && std::isxdigit(static_cast<unsigned char>(s_[p + 1]))) {
                        const char h = static_cast<char>(std::tolower(static_cast<unsigned char>(s_[++p])));
                        value = value * 16 + (std::isdigit(static_cast<unsigned char>(h)) ? h - '0' : h - 'a' + 10);
                    }
                    text += static_cast<char>(value);
                    break;
                }
                default: text += e;
            }
        }
        at_ = std::min(s_.size(), p + 1);
        return text;
    }

    void skip_char_literal() {
        // A digit separator (1'000) is no literal.
        if (at_ > 0 && std::isxdigit(static_cast<unsigned char>(s_[at_ - 1]))) {
            ++at_;
            return;
        }
        std::size_t p = at_ + 1;
        for (; p < s_.size() && s_[p] != '\''; ++p)
            if (s_[p] == '\\') ++p;
        at_ = std::min(s_.size(), p + 1);
    }

    std::string_view s_;
    std::size_t at_ = 0;
};

// The fixed parts of a literal that is a format text: the pieces between
// its replacement fields ("{}", "{0}", "{:02}").
std::vector<std::string> fixed_parts(const std::string& literal) {
    std::vector<std::string> out;
    std::string piece;
    for (std::size_t i = 0; i < literal.size(); ++i) {
        if (literal[i] == '{' && i + 1 < literal.size() && literal[i + 1] == '{') {
            piece += '{';
            ++i;
        } else if (literal[i] == '}' && i + 1 < literal.size() && literal[i + 1] == '}') {
            piece += '}';
            ++i;
        } else if (literal[i] == '{') {
            const auto close = literal.find('}', i);
            if (close == std::string::npos) {
                piece += literal.substr(i);
                break;
            }
            if (!piece.empty()) out.push_back(std::move(piece));
            piece.clear();
            i = close;
        } else {
            piece += literal[i];
        }
    }
    if (!piece.empty()) out.push_back(std::move(piece));
    return out;
}

class Accounting {
public:
    void add_literal(std::string literal) {
        for (auto& part : fixed_parts(literal)) pieces_.insert(std::move(part));
        literals_.insert(std::move(literal));
    }

    bool literal(const std::string& text) const { return literals_.contains(text); }

    // Whether the text is a sequence of pieces of literals and names (a
    // name being letters, digits and underscores starting with a letter,
    // alone or qualified by a table's alias).
    bool built(const std::string& text) const {
        std::vector<bool> reach(text.size() + 1, false);
        reach[0] = true;
        for (std::size_t i = 0; i < text.size(); ++i) {
            if (!reach[i]) continue;
            const std::string_view rest = std::string_view(text).substr(i);
            for (auto it = pieces_.lower_bound(std::string(1, text[i]));
                 it != pieces_.end() && !it->empty() && (*it)[0] == text[i]; ++it)
                if (rest.starts_with(*it)) reach[i + it->size()] = true;
            if (std::isalpha(static_cast<unsigned char>(text[i])) || text[i] == '_') {
                std::size_t j = i;
                while (j < text.size() &&
                       (std::isalnum(static_cast<unsigned char>(text[j])) || text[j] == '_' || text[j] == '.'))
                    ++j;
                reach[j] = true;
                // The comma of a list of names.
                if (j < text.size() && text[j] == ',') reach[j + 1] = true;
            }
        }
        return reach[text.size()];
    }

private:
    std::set<std::string> literals_;
    std::set<std::string> pieces_;
};

}  // namespace

int main(int argc, char** argv) {
    if (argc != 3) {
        std::fprintf(stderr, "usage: sql_literals LOG SOURCES\n");
        return 2;
    }
    const std::string log = read_all(argv[1]);
    std::set<std::string> texts;
    for (std::size_t at = 0; at < log.size();) {
        const auto end = log.find('\0', at);
        if (end == std::string::npos) break;
        texts.insert(log.substr(at, end - at));
        at = end + 1;
    }
    if (texts.empty()) {
        std::fprintf(stderr, "no SQL text was recorded in %s: the tests ran without the log\n", argv[1]);
        return 1;
    }

    const std::string marker = lower(zpos::hardening::kSqlMarker);
    std::size_t marked = 0;
    for (const auto& t : texts)
        if (lower(t).find(marker) != std::string::npos) {
            std::printf("a text sent by a test became SQL:\n  %s\n", t.substr(0, 1000).c_str());
            ++marked;
        }

    Accounting accounting;
    std::size_t files = 0;
    for (const char* tree : {"sqlite", "tq-core", "pos-core", "app", "bench", "hardening"}) {
        const fs::path root = fs::path(argv[2]) / tree;
        std::error_code ec;
        for (auto it = fs::recursive_directory_iterator(root, ec); !ec && it != fs::recursive_directory_iterator();
             it.increment(ec)) {
            const auto& p = it->path();
            if (p.string().find("node_modules") != std::string::npos) continue;
            if (p.extension() != ".cpp" && p.extension() != ".h") continue;
            ++files;
            for (auto& literal : Literals(read_all(p)).all()) accounting.add_literal(std::move(literal));
        }
    }

    std::size_t literal = 0;
    std::size_t built = 0;
    std::vector<const std::string*> other;
    for (const auto& t : texts) {
        if (accounting.literal(t)) ++literal;
        else if (accounting.built(t)) ++built;
        else other.push_back(&t);
    }
    std::printf("%zu distinct SQL texts: %zu literals of %zu source files, %zu built from their pieces and names\n",
                texts.size(), literal, files, built);
    if (!other.empty()) {
        std::printf("%zu texts are neither:\n", other.size());
        for (const auto* t : other) std::printf("  %s\n", t->substr(0, 400).c_str());
    }
    if (marked > 0) {
        std::printf("%zu SQL texts hold text a test sent\n", marked);
        return 1;
    }
    std::printf("no SQL text holds text a test sent\n");
    return 0;
}
