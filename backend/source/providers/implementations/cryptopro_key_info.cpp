// Key information and CSP container information of a container that
// getObjects reported.
#include "backend/source/providers/implementations/cryptopro_provider.h"

#include "backend/source/exceptions.h"

#include <algorithm>
#include <cstring>

namespace Backend {

using namespace capi;

// The name is copied out while the lock is held, so callers can use it after containers_ is
// unlocked.
std::string CryptoProProvider::containerNameOf(ProviderObjectId id) const {
    std::lock_guard lock(mutex_);
    const auto found = containers_.find(id);
    if (found == containers_.end()) throw BackendException(StatusCode::ObjectNotFound);
    return found->second;
}

// presentPin runs before getCryptUserKey. key is declared after context, so the key is destroyed
// before the context is released.
Types::ObjectInfoEx CryptoProProvider::getObjectInfoEx(Types::tid_t, ProviderObjectId id, std::string_view pin) {
    const std::string name = containerNameOf(id);
    CryptProv context =
        makeCryptProv(library_, name.c_str(), kGost2012ProviderName, kGost2012ProviderType, CRYPT_SILENT);
    presentPin(context, name, pin);
    CryptUserKey key = context.getCryptUserKey();
    const std::vector<std::uint8_t> permissions = key.cryptGetKeyParam(KP_PERMISSIONS, 0);

    // A little-endian 32-bit value; missing bytes count as zero.
    DWORD value = 0;
    // For example, bytes 3F 00 00 00 give 0x3F, whose CRYPT_EXPORT bit (0x4) is set, so the key
    // counts as Extractable. An empty result gives 0 and NotExtractable.
    for (std::size_t i = 0; i < std::min<std::size_t>(permissions.size(), 4); ++i)
        value |= static_cast<DWORD>(permissions[i]) << (8 * i);

    Types::ObjectInfoEx info;
    info.state = (value & CRYPT_EXPORT) != 0 ? Types::ObjectInfoEx::State::Extractable
                                             : Types::ObjectInfoEx::State::NotExtractable;
    return info;
}

std::optional<CspContainerInfo> CryptoProProvider::getCspContainerInfo(ProviderObjectId id, int keyAlgorithm) {
    std::string name;
    {
        std::lock_guard lock(mutex_);
        // The name is copied under the lock, so the context below is acquired without holding
        // mutex_.
        name = containers_.at(id);
    }
    CryptProv context =
        makeCryptProv(library_, name.c_str(), kGost2012ProviderName, kGost2012ProviderType, CRYPT_SILENT);

    CspContainerInfo info;
    const std::vector<std::uint8_t> containerName = context.getParam(PP_CONTAINER, 0);
    const auto* text = reinterpret_cast<const char*>(containerName.data());
    info.containerName.assign(text, strnlen(text, containerName.size()));
    // The key is a temporary destroyed at the end of this statement. keySpec is 0 when the
    // container has a key of neither spec.
    info.keySpec = context.getCryptUserKey().getKeySpec();

    // By the object parser's key algorithm codes.
    switch (keyAlgorithm) {
        case 0:  // GOST R 34.10-2001
            info.cspName = kGost2001ProviderName;
            info.cspType = kGost2001ProviderType;
            break;
        case 2:  // GOST R 34.10-2012, 512 bits
            info.cspName = kGost2012StrongProviderName;
            info.cspType = kGost2012StrongProviderType;
            break;
        default:  // GOST R 34.10-2012, 256 bits, and anything else
            info.cspName = kGost2012ProviderName;
            info.cspType = kGost2012ProviderType;
            break;
    }
    return info;
}

}  // namespace Backend
