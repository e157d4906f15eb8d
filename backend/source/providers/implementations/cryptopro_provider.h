// The read-only provider of the key containers that the CryptoPro CSP keeps
// on a token, reached through the CSP's CryptoAPI library. A token's
// containers are found by its serial number.
#pragma once

#include "backend/source/providers/implementations/capi_wrapper.h"
#include "backend/source/providers/provider.h"
#include "backend/source/store_interfaces.h"

#include <atomic>
#include <exception>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace Backend {

class CryptoProProvider final : public ReadProvider {
public:
    // A public key this provider cannot describe; never leaves the provider.
    class Exception : public std::exception {
    public:
        explicit Exception(std::string message) : message_(std::move(message)) {}
        const char* what() const noexcept override { return message_.c_str(); }

    private:
        std::string message_;
    };

    // Loads "libcapi10.so"; the loader's error or CapiWrapper::Exception when
    // it cannot.
    explicit CryptoProProvider(std::shared_ptr<StoreSerialReader> serialReader);

    ProviderType getProviderType() const override;

    // One object per readable "SCARD" container of the token, in the CSP's
    // order; a container that cannot be read is logged and left out.
    std::vector<ProviderObject> getObjects(Types::tid_t tid, std::string_view pin) override;
    Types::ObjectInfoEx getObjectInfoEx(Types::tid_t tid, ProviderObjectId id, std::string_view pin) override;
    // std::out_of_range for an id this provider never issued.
    std::optional<CspContainerInfo> getCspContainerInfo(ProviderObjectId id, int keyAlgorithm) override;

private:
    std::vector<std::string> enumTokenContainers(const std::string& providerName, capi::DWORD providerType,
                                                 Types::tid_t tid);
    std::optional<ProviderObject> readContainerObject(const std::string& containerName, std::string_view pin);
    // Presents a non-empty PIN, except to "fkc" containers, which do not
    // take it this way.
    static void presentPin(CryptProv& context, const std::string& containerName, std::string_view pin);
    std::string containerNameOf(ProviderObjectId id) const;

    std::map<ProviderObjectId, std::string> containers_;  // every id ever issued; only grows
    mutable std::mutex mutex_;
    CapiLibrary library_;
    std::shared_ptr<StoreSerialReader> serialReader_;

    static std::atomic<ProviderObjectId> nextId_;
};

// The DER SubjectPublicKeyInfo of a GOST public-key blob (PUBLICKEYBLOB).
// CryptoProProvider::Exception for a key that is not GOST, an unknown GOST
// key kind or a blob whose lengths do not fit.
std::vector<std::uint8_t> subjectPublicKeyInfoFromBlob(const std::vector<std::uint8_t>& blob);

// Whether a container name belongs to the token with this serial: the serial
// in lower-case hexadecimal stands in it as a whole (not as part of a longer
// hexadecimal number), on one line.
std::string containerNamePattern(std::uint64_t serial);
// Whether containerNamePattern(serial) matches the whole name, in time and
// memory proportional to the name.
bool containerNameBelongsTo(std::string_view name, std::uint64_t serial);
// The names that belong to the token with this serial, in their order.
std::vector<std::string> tokenContainerNames(std::vector<std::string> names, std::uint64_t serial);

}  // namespace Backend
