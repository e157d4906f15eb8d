// The provider of the token's PKCS#11 module. It never logs in: each
// operation opens its own read-write session and relies on the login the
// token already has. The PIN arguments are not used.
#pragma once

#include "backend/source/providers/provider.h"
#include "backend/source/store_interfaces.h"

#include <atomic>
#include <exception>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <utility>

namespace zorvana::pkcs11 {
class Object;
class Pkcs11;
class Session;
class Token;
}  // namespace zorvana::pkcs11

namespace Backend {

class PkcsProvider final : public ReadWriteProvider {
public:
    // A key that cannot be turned into an OpenSSL key; thrown and caught
    // inside getObjects, where that key is logged and left out.
    class Exception : public std::exception {
    public:
        explicit Exception(std::string text) : text_(std::move(text)) {}
        const char* what() const noexcept override { return text_.c_str(); }

    private:
        std::string text_;
    };

    PkcsProvider(std::shared_ptr<zorvana::pkcs11::Pkcs11> pkcs11, std::shared_ptr<StoreSerialReader> serialReader);

    ProviderType getProviderType() const override;

    // Certificates first (with their key pair, else alone), then key pairs
    // without certificate, each group in ascending CKA_ID order.
    std::vector<ProviderObject> getObjects(Types::tid_t tid, std::string_view pin) override;
    Types::ObjectInfoEx getObjectInfoEx(Types::tid_t tid, ProviderObjectId id, std::string_view pin) override;
    std::optional<CspContainerInfo> getCspContainerInfo(ProviderObjectId id, int keyAlgorithm) override;

    // Each write opens its own read-write session and needs the User login
    // the token already has. New objects get a fresh UUID as CKA_ID.
    void deleteObject(Types::tid_t tid, ProviderObjectId id, std::string_view pin) override;
    ProviderObject writeCertificate(Types::tid_t tid, const Bytes& certificate, ProviderObjectId id, bool overwrite,
                                    std::string_view pin) override;
    ProviderObject importCertificate(Types::tid_t tid, const Bytes& certificate, std::string_view pin,
                                     bool overwrite) override;
    ProviderObject importKeyPair(Types::tid_t tid, const ImportData& data, std::string_view pin,
                                 bool overwrite) override;

private:
    // The wrapper's token for the token id, found by serial number and cached.
    std::shared_ptr<zorvana::pkcs11::Token> getToken(Types::tid_t tid);
    std::shared_ptr<zorvana::pkcs11::Token> findTokenBySerial(std::uint64_t serial) const;

    // A fresh id for an object with this CKA_ID. `sharesCkaId`: other listed
    // objects carry the same CKA_ID, so it does not single this one out.
    ProviderObjectId issueId(const Bytes& ckaId, const Bytes& body, Types::Object::ObjectType type,
                             bool sharesCkaId = false);
    // BackendException(ObjectNotFound) for an id never issued.
    Bytes ckaIdOf(ProviderObjectId id) const;
    // What was listed under an id whose CKA_ID is empty or shared: its parts
    // are found by their contents. Nothing for an id its CKA_ID singles out.
    std::optional<ProviderObject> objectSharingCkaId(ProviderObjectId id) const;

    // A UUID that no object this provider has listed or written carries.
    Bytes generateCkaId() const;
    // One by one, in order; a refusal of an object CryptoPro keeps is
    // CryptoProOperationProhibited, and what was destroyed before stays destroyed.
    static void destroyObjects(zorvana::pkcs11::Session& session, const std::vector<zorvana::pkcs11::Object>& objects);

    std::shared_ptr<zorvana::pkcs11::Pkcs11> pkcs11_;
    std::shared_ptr<StoreSerialReader> serialReader_;

    // Guards the two maps; never held across a PKCS#11 call.
    mutable std::mutex mapsMutex_;
    std::map<ProviderObjectId, Bytes> objectIds_;  // only grows
    std::map<Types::tid_t, std::weak_ptr<zorvana::pkcs11::Token>> tokenCache_;
    std::map<ProviderObjectId, ProviderObject> sharingCkaId_;  // only grows, like objectIds_

    // Shared by every PKCS#11 provider object: ids are never reused in a process.
    static std::atomic<ProviderObjectId> nextId_;
};

}  // namespace Backend
