/*
 * Turns a token model number into a display name. The English message ids sit in a fixed array
 * indexed by model number, and each one is translated through Boost.Locale's "zorvana" domain
 * using the global locale at the moment of the call. Results therefore follow whichever locale was
 * installed last; nothing is cached.
 */
#include "frontend/common/token_model_names.h"

#include "frontend/common/translation.h"

#include <boost/locale/message.hpp>

#include <array>
#include <locale>

namespace {

// Position is the model number; entry 0 doubles as the name for any number outside the array.
const std::array<const char*, 25> modelIds = {
    N_("Unknown Zorvana"),
    N_("Zorvana Core"),
    N_("Zorvana VPX Drive"),
    N_("Zorvana VPX"),
    N_("Zorvana VPX 2.0 (A)"),
    N_("Zorvana VPX 2.0 (B)"),
    N_("Zorvana VPX 2.0 (C)"),
    N_("Zorvana VPX 2.0 (D)"),
    N_("Zorvana VPX 2.0 (E)"),
    N_("Zorvana VPX 2.0 (F)"),
    N_("Zorvana VPX 2.0 (G)"),
    N_("Zorvana VPX 2.0 (H)"),
    N_("Zorvana VPX 2.0 (I)"),
    N_("Zorvana VPX 3.0 (A)"),
    N_("Zorvana VPX 3.0 NFC (A)"), // same model code as 13, with NFC
    N_("Zorvana VPX 3.0 NFC MF (B)"),
    N_("Zorvana VPX 3.0 (C)"),
    N_("Zorvana VPX 3.0 (D)"),
    N_("Zorvana VPX 3.0 (E)"),
    N_("Zorvana VPX 3.0 (F)"),
    N_("Zorvana VPX 3.0 (G BT)"),
    N_("Zorvana Mini (A)"),
    N_("Zorvana Mini (B)"),
    N_("Zorvana Cert (A)"),
    N_("Zorvana Net"),
};

std::string translated(const char* msgid)
{
    // std::locale() copies the current global locale, so the text matches the last installed one.
    return boost::locale::translate(msgid).str(std::locale(), "zorvana");
}

} // namespace

std::map<int, std::string> tokenModelNames()
{
    std::map<int, std::string> names;
    // Keys run 0 to 24 in array order.
    for (std::size_t model = 0; model < modelIds.size(); ++model) {
        names.emplace(static_cast<int>(model), translated(modelIds[model]));
    }
    return names;
}

std::string tokenModelName(int model)
{
    // The bounds check covers both sides: -1 and 25 both fall back to entry 0, the unknown-model
    // name.
    const bool known = model >= 0 && static_cast<std::size_t>(model) < modelIds.size();
    return translated(modelIds[known ? model : 0]);
}
