// Which picture each kind of token tile shows (Token::ImageType -> resource).
#pragma once

#include <map>

namespace Primitives {

// Kinds 0..7 (Nfc, NfcUsb, UsbFlash, Usb, Iso, Other, Bad, Tls) and nothing
// else; made on first use, read-only afterwards.
const std::map<int, const char*>& tokenPictures();

} // namespace Primitives
