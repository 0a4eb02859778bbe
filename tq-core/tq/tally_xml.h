// Tally XML import texts: a company's masters (groups and ledgers) and its
// vouchers of a period, in the form Tally's "Import Data" request reads. The
// whole text is built in memory and handed back; nothing is written to a file.
#pragma once

#include <cstddef>
#include <cstdint>
#include <initializer_list>
#include <string>
#include <string_view>

#include "tq/company.h"
#include "tq/error.h"

namespace tq {

// One attribute of an element: a fixed name and a value that is escaped.
struct XmlAttribute {
    std::string_view name;
    std::string_view value;
};

// An indented XML text: every line starts with two blanks per depth and ends
// with a line feed. Element text and attribute values are escaped; tags and
// attribute names are fixed words and go in as they are.
class XmlWriter {
public:
    // `<?xml version="1.0" encoding="UTF-8"?>` at no indentation.
    void declaration();
    // `<tag name="value" ...>`, then one level deeper.
    void open_element(std::string_view tag, std::initializer_list<XmlAttribute> attributes = {});
    // `<tag>text</tag>` at the current depth.
    void leaf_element(std::string_view tag, std::string_view text);
    // One level up, then `</tag>`.
    void close_element(std::string_view tag);

    // Room for this many bytes of text, so a long text grows in one step.
    void reserve(std::size_t bytes) { out_.reserve(bytes); }

    std::size_t depth() const { return depth_; }
    const std::string& text() const { return out_; }
    std::string take() && { return std::move(out_); }

private:
    void indent();
    std::string out_;
    std::size_t depth_ = 0;
};

// The text with the five markup characters replaced by their entities and
// every character XML 1.0 does not allow (the C0 controls but tab, line feed
// and carriage return; U+FFFE; U+FFFF) left out, so a control character
// typed into a name or a narration cannot make the file one the import
// refuses.
std::string xml_escape(std::string_view text);

// book_money_text of -paise, for the amount Tally reads with the opposite
// sign; the most negative amount has a positive counterpart here too.
std::string negated_money_text(std::int64_t paise);

// From the declaration's successor to the opened REQUESTDATA: the envelope of
// the report ("All Masters" or "Vouchers") for the company.
void write_envelope_head(XmlWriter& xml, std::string_view report, std::string_view company);
// Closes REQUESTDATA, IMPORTDATA, BODY and ENVELOPE.
void write_envelope_tail(XmlWriter& xml);

// One TALLYMESSAGE each. `parent` is the parent group's name, empty for a
// primary group; `group` the name of the ledger's group.
void write_group_message(XmlWriter& xml, const Group& group, std::string_view parent);
void write_ledger_message(XmlWriter& xml, const Ledger& ledger, std::string_view group);
void write_voucher_message(XmlWriter& xml, const Voucher& voucher);

// The "All Masters" text: the user groups in id order, then every ledger
// but Profit & Loss A/c in name order without regard to ASCII case.
Result<std::string> export_masters_xml(BookHandle& book);

// The "Vouchers" text of the vouchers dated from `from` to `to`, both
// included, by date and then id; cancelled ones are left out. Every voucher
// of the period is read before the text is written, so a voucher that cannot
// be read fails the whole text.
Result<std::string> export_vouchers_xml(BookHandle& book, std::string_view from, std::string_view to);

}  // namespace tq
