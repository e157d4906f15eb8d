// A thin typed layer over the CSP's CryptoAPI library, which is loaded at run
// time and never linked. Every failed call becomes an exception carrying the
// CSP's error code, except the few "not found" codes that mean an empty result.
#pragma once

#include "backend/source/providers/implementations/capi_api.h"

#include <boost/dll/shared_library.hpp>

#include <cstdint>
#include <exception>
#include <mutex>
#include <string>
#include <utility>
#include <vector>

namespace Backend {

// Each wrapper object keeps its own copy, so the library stays loaded while
// any context or key lives.
using CapiLibrary = boost::dll::shared_library;

namespace CapiWrapper {

class Exception : public std::exception {
public:
    explicit Exception(std::string message) : message_(std::move(message)) {}
    const char* what() const noexcept override { return message_.c_str(); }

private:
    std::string message_;
};

// The CSP does not know the parameter (NTE_BAD_TYPE from CryptSetProvParam).
class BadArgumentsException : public Exception {
public:
    using Exception::Exception;
};

// Loads the library by file name through the loader's search path, binding
// every symbol at once. A loader failure leaves as Boost.DLL's error.
CapiLibrary loadLibrary(const std::string& fileName);

}  // namespace CapiWrapper

class CryptUserKey;

// One acquired provider context. enumContainers, getParam and setParam may be
// called from several threads; they run one at a time.
class CryptProv {
public:
    // An empty container or provider name is passed as null.
    CryptProv(CapiLibrary library, capi::DWORD providerType, std::string providerName, capi::DWORD flags,
              std::string containerName);
    ~CryptProv();
    CryptProv(const CryptProv&) = delete;
    CryptProv& operator=(const CryptProv&) = delete;

    // Container names in the CSP's order; empty when there are none.
    std::vector<std::string> enumContainers(capi::DWORD flags);
    std::vector<std::uint8_t> getParam(capi::DWORD parameter, capi::DWORD flags);
    std::string getUniqueContainerName();
    // Texts are passed NUL-terminated. BadArgumentsException when the CSP
    // does not know the parameter.
    void setParam(capi::DWORD parameter, const capi::BYTE* data);

    // The exchange key, else the signature key, else an empty key.
    CryptUserKey getCryptUserKey();
    CryptUserKey cryptImportKey(const std::vector<std::uint8_t>& blob);

private:
    capi::CryptAcquireContextAFn* acquireContext_;
    capi::CryptGetUserKeyFn* getUserKey_;
    capi::CryptImportKeyFn* importKey_;
    capi::GetLastErrorFn* getLastError_;
    capi::CryptReleaseContextFn* releaseContext_;
    capi::CryptGetProvParamFn* getProvParam_;
    capi::CryptSetProvParamFn* setProvParam_;
    capi::HCRYPTPROV handle_ = 0;
    CapiLibrary library_;
    std::mutex mutex_;
};

// Null texts become empty strings, then as the constructor.
CryptProv makeCryptProv(const CapiLibrary& library, const char* containerName, const char* providerName,
                        capi::DWORD providerType, capi::DWORD flags);

// One user key of a context; used by one thread at a time.
class CryptUserKey {
public:
    ~CryptUserKey();
    CryptUserKey(CryptUserKey&& other) noexcept;
    CryptUserKey(const CryptUserKey&) = delete;
    CryptUserKey& operator=(const CryptUserKey&) = delete;
    CryptUserKey& operator=(CryptUserKey&&) = delete;

    // Empty when the key has no stored certificate and KP_CERTIFICATE is asked.
    std::vector<std::uint8_t> cryptGetKeyParam(capi::DWORD parameter, capi::DWORD flags);
    void cryptSetKeyParam(capi::DWORD parameter, const capi::BYTE* data, capi::DWORD flags);
    std::vector<std::uint8_t> cryptExportKey(capi::DWORD blobType, capi::DWORD flags);
    // AT_KEYEXCHANGE or AT_SIGNATURE; 0 for an empty or imported key.
    capi::DWORD getKeySpec() const noexcept { return keySpec_; }

private:
    friend class CryptProv;
    // Resolves the entry points first, so a key handle is only ever taken
    // by an object that can destroy it.
    explicit CryptUserKey(const CapiLibrary& library);

    capi::GetLastErrorFn* getLastError_;
    capi::CryptGetKeyParamFn* getKeyParam_;
    capi::CryptSetKeyParamFn* setKeyParam_;
    capi::CryptExportKeyFn* exportKey_;
    capi::CryptDestroyKeyFn* destroyKey_;
    capi::HCRYPTKEY handle_ = 0;
    capi::DWORD keySpec_ = 0;
    CapiLibrary library_;
};

}  // namespace Backend
