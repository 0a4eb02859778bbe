// Getting paid through UPI: the payment link any UPI app opens with the
// payee, amount and note filled in, its QR code for the customer to scan at
// the till, and the dues reminder a customer is sent with the link in it.
// Nothing here checks a right or writes anything.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "shop/shop.h"

namespace zpos {

// The payee name shown in the customer's app: the UPI name trimmed, or the
// shop's name as it is when that is blank.
std::string upi_payee_name(std::string_view upi_name, std::string_view shop_name);

// A value of the link, byte by byte: ASCII letters, digits, "-", ".", "_",
// "~" and "@" stay, a space is "%20", every other byte "%" and two
// upper-case hex digits (é is "%C3%A9").
std::string upi_percent_encode(std::string_view value);

// "upi://pay?pa={}&pn={}&am={}&cu=INR&tn={}": the UPI id and payee trimmed
// and encoded, the amount in rupees with two digits of paise ("-" before a
// negative one), the note encoded as typed. All five always appear.
std::string upi_link(std::string_view vpa, std::string_view payee, std::int64_t amount, std::string_view note);

// The bytes of `text` as a QR code at error-correction level M in the
// smallest version that holds them, drawn as one line of SVG: black
// modules on white with a quiet zone of 4 modules, at least 160 pixels a
// side. The empty text when the bytes do not fit even version 40.
std::string qr_svg(std::string_view text);

// The dues reminder for a customer: greeting, the amount due, a UPI link
// for it where the shop takes UPI and bills under Indian GST, and the
// shop's phone. "{} has no dues" when the customer owes less than a paisa;
// "not found: customer {}" for an unknown id.
Result<std::string> reminder_text(Shop& shop, std::int64_t customer_id);

}  // namespace zpos
