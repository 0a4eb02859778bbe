// The QR writer of the fuzz tree, where the encoder cannot link: no picture,
// as the real writer answers for a text too long to encode.
#include "billing/upi.h"

namespace zpos {

std::string qr_svg(std::string_view) { return {}; }

}  // namespace zpos
