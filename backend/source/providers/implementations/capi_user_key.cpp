/*
 * Wraps one CryptoAPI key handle. The constructor resolves the key entry points from a copy of the
 * library, CryptProv sets the handle and key spec as a friend, and the destructor destroys any
 * non-zero handle. Parameter reads and exports each make a size query with a null buffer and then
 * a fill call, and a failure becomes CapiWrapper::Exception carrying the CSP's code.
 */
#include "backend/source/providers/implementations/capi_wrapper.h"

#include "backend/source/providers/implementations/capi_calls.h"

#include <algorithm>
#include <utility>

namespace Backend {

using namespace capi;

CryptUserKey::CryptUserKey(const CapiLibrary& library)
    : getLastError_(resolve<GetLastErrorFn>(library, "GetLastError")),
      getKeyParam_(resolve<CryptGetKeyParamFn>(library, "CryptGetKeyParam")),
      setKeyParam_(resolve<CryptSetKeyParamFn>(library, "CryptSetKeyParam")),
      exportKey_(resolve<CryptExportKeyFn>(library, "CryptExportKey")),
      destroyKey_(resolve<CryptDestroyKeyFn>(library, "CryptDestroyKey")),
      library_(library) {}

// std::exchange zeroes the source's handle, so only this object's destructor calls CryptDestroyKey
// for it.
CryptUserKey::CryptUserKey(CryptUserKey&& other) noexcept
    : getLastError_(other.getLastError_),
      getKeyParam_(other.getKeyParam_),
      setKeyParam_(other.setKeyParam_),
      exportKey_(other.exportKey_),
      destroyKey_(other.destroyKey_),
      handle_(std::exchange(other.handle_, 0)),
      keySpec_(std::exchange(other.keySpec_, 0)),
      library_(std::move(other.library_)) {}

CryptUserKey::~CryptUserKey() {
    // A failed destroy is only logged, because a destructor must not throw.
    if (handle_ != 0 && !destroyKey_(handle_)) failedCall(getLastError_, "CryptDestroyKey");
}

std::vector<std::uint8_t> CryptUserKey::cryptGetKeyParam(DWORD parameter, DWORD flags) {
    DWORD length = 0;
    // Only the size query turns SCARD_E_NO_SUCH_CERTIFICATE into an empty result. Any other code,
    // or any failure of the fill call, throws.
    if (!getKeyParam_(handle_, parameter, nullptr, &length, flags)) {
        const DWORD code = failedCall(getLastError_, "CryptGetKeyParam");
        if (code == SCARD_E_NO_SUCH_CERTIFICATE) return {};
        throw CapiWrapper::Exception("Error! cryptGetKeyParam: " + std::to_string(code));
    }
    std::vector<std::uint8_t> data(length);
    DWORD written = length;
    if (!getKeyParam_(handle_, parameter, data.data(), &written, flags))
        throw CapiWrapper::Exception("Error! cryptGetKeyParam: " +
                                     std::to_string(failedCall(getLastError_, "CryptGetKeyParam")));
    return data;
}

void CryptUserKey::cryptSetKeyParam(DWORD parameter, const BYTE* data, DWORD flags) {
    if (!setKeyParam_(handle_, parameter, data, flags))
        throw CapiWrapper::Exception(std::to_string(failedCall(getLastError_, "CryptSetKeyParam")));
}

std::vector<std::uint8_t> CryptUserKey::cryptExportKey(DWORD blobType, DWORD flags) {
    DWORD length = 0;
    if (!exportKey_(handle_, 0, blobType, flags, nullptr, &length))
        throw CapiWrapper::Exception("cryptExportKey failed" +
                                     std::to_string(failedCall(getLastError_, "CryptExportKey")));
    std::vector<std::uint8_t> blob(length);
    if (!exportKey_(handle_, 0, blobType, flags, blob.data(), &length))
        throw CapiWrapper::Exception("Error! cryptExportKey failed: " +
                                     std::to_string(failedCall(getLastError_, "CryptExportKey")));
    // The fill call may report fewer bytes than the size query did, and std::min keeps the blob
    // from growing if it reports more. For example, 100 from the query and 98 written give a
    // 98-byte blob.
    blob.resize(std::min<std::size_t>(blob.size(), length));
    return blob;
}

}  // namespace Backend
