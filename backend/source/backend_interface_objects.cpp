// Object list and object operations, format, refresh, import and the
// foreign-object check.
#include "backend/backend_interface.h"

#include "backend/source/backend_interface_frame.h"
#include "backend/source/object_checker.h"
#include "backend/source/object_import_steps.h"
#include "pkcs11/scope_guard.h"

namespace Backend {

using detail::guardedCall;
using detail::lockComponent;
using detail::lockToken;

namespace {

std::shared_ptr<ProviderManager> lockProviderManager() {
    return lockComponent(application.providerManager());
}

}  // namespace

std::vector<Types::oid_t> getObjectList(Types::tid_t tid) {
    return guardedCall([&] {
        // An invalid token is refused with TokenError before its objects are read; an id that is
        // not present fails earlier, with TokenNotPresent from isTokenValid.
        if (!detail::isTokenValid(tid)) throw BackendException(StatusCode::TokenError);
        return lockProviderManager()->getObjectIds(tid);
    });
}

Types::Object getObjectInfo(Types::oid_t oid) {
    return guardedCall([&] { return lockProviderManager()->getObjectInfo(oid); });
}

Types::ObjectInfoEx getObjectInfoEx(Types::tid_t tid, Types::oid_t oid) {
    return guardedCall([&] {
        // Only the User level passes, so a token where the Admin is logged in is refused with
        // NotLoggedIn as well.
        if (getAccessLevel(tid) != Types::Token::AccessLevel::User) throw BackendException(StatusCode::NotLoggedIn);
        const auto providerManager = lockProviderManager();
        // The User's login was checked on this token only: another token's
        // objects would be read with this token's cached PIN.
        if (providerManager->getTokenIdByObject(oid) != tid) throw BackendException(StatusCode::ObjectNotFound);
        return providerManager->getObjectInfoEx(oid);
    });
}

void deleteObject(Types::oid_t oid) {
    guardedCall([&] { lockProviderManager()->deleteObject(oid); });
}

void exportObject(Types::oid_t oid, const std::filesystem::path& path, unsigned format, std::string_view text) {
    guardedCall([&] { lockProviderManager()->exportObject(oid, path, format, text); });
}

void formatToken(Types::tid_t tid, const FormatParams& params) {
    guardedCall([&] {
        const auto tokenManager = lockComponent(application.tokenManager());
        const auto token = lockToken(*tokenManager, tid);
        auto providerManager = lockProviderManager();
        // The token's objects are gone after a format, and only then.
        ScopeSuccessGuard clearObjects([providerManager = std::move(providerManager), tid] {
            providerManager->clearObjectCache(tid);
        });
        token->format(params);
    });
}

void updateToken(Types::tid_t tid) {
    guardedCall([&] {
        {
            const auto tokenManager = lockComponent(application.tokenManager());
            const auto token = lockToken(*tokenManager, tid);
            const Types::Token info = token->getInfo();
            // Nothing is read while the User PIN must be changed.
            if (info.pinExpirySupported && info.userPinExpired) return;
            try {
                token->reload();
            } catch (...) {
                // Any failure of the token reload, whatever its type, leaves as TokenError, and
                // the objects are then not reloaded.
                throw BackendException(StatusCode::TokenError);
            }
        }
        const auto providerManager = lockProviderManager();
        try {
            // Any failure here also becomes TokenError; the token's own information has already
            // been reloaded by then.
            providerManager->reloadObjects(tid);
        } catch (...) {
            throw BackendException(StatusCode::TokenError);
        }
    });
}

std::shared_ptr<ObjectImportManager> createObjectImportManager(Types::tid_t tid, const std::filesystem::path& path) {
    // This runs outside guardedCall and touches no component: the manager starts from a
    // ReadFileStep on path, and the steps only run when run() is called.
    return std::make_shared<ObjectImportManagerImpl>(ImportContext{tid, std::nullopt, false},
                                                     std::make_shared<ReadFileStep>(path));
}

bool hasForeignObjects(int providerType, Types::tid_t tid) {
    return guardedCall([&] {
        // The checker is made before the list test, so a kind the provider manager lists (Pkcs11,
        // 0, for example) answers false even when no checker exists for it.
        const std::shared_ptr<ObjectChecker> checker = createObjectChecker(providerType);
        if (lockProviderManager()->getProviderTypes().contains(providerType)) return false;
        // A kind that is neither listed nor checkable cannot be answered.
        if (!checker) throw BackendException(StatusCode::IncorrectInputData);
        return checker->check(tid);
    });
}

}  // namespace Backend
