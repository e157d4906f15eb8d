#include "frontend/primitives/token_pictures.h"

namespace Primitives {

const std::map<int, const char*>& tokenPictures()
{
    // The resource root resolves ":images/..." as well as ":/images/...".
    static const std::map<int, const char*> pictures{
        {0, ":images/token_nfc"}, {1, ":images/token_nfc_usb"}, {2, ":images/token_usb_flash"},
        {3, ":images/token_usb"}, {4, ":images/token_iso"},     {5, ":images/token_other"},
        {6, ":images/token_bad"}, {7, ":images/token_tls"},
    };
    return pictures;
}

} // namespace Primitives
