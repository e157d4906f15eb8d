// Loading a token's objects from every read provider and merging what several
// providers report into one record per object.
#include "backend/source/cached_pin.h"
#include "backend/log.h"
#include "backend/source/provider_manager.h"

#include <algorithm>
#include <list>

namespace Backend {
namespace {

using ObjectList = std::list<ProviderManagerObject>;

}  // namespace

ObjectMap ProviderManager::loadObjects(tid_t tid) {
    CachedPin pin(*pinStore_, tid, CachedPin::Accept::UserOnly);

    std::map<int, std::vector<ProviderObject>> answers;
    for (const auto& [type, provider] : readProviders_) {
        try {
            answers[type] = provider->getObjects(tid, pin.pin());
        } catch (...) {
            // A provider that cannot answer contributes nothing; the others still load.
            answers[type] = {};
        }
    }

    // Certificates with key pairs, and the rest: certificates alone and key
    // pairs without certificate.
    ObjectList withKeys;
    ObjectList others;
    for (const auto& [type, objects] : answers) {
        for (const ProviderObject& object : objects) {
            ObjectList& list = object.type == ObjectType::CertificateWithKey ? withKeys : others;
            const bool merged = std::any_of(list.begin(), list.end(), [&, providerType = type](ProviderManagerObject& known) {
                return known.addProvider(providerType, object);
            });
            if (merged) continue;
            try {
                list.emplace_back(type, object, parser_->publicKey(object));
            } catch (const std::exception& e) {
                // One object that does not decode leaves the rest of the token readable.
                log(e.what());
            } catch (...) {
                log("An object of the token cannot be decoded");
            }
        }
    }

    // What a certificate with its key pair covers is not listed again.
    others.remove_if([&](const ProviderManagerObject& other) {
        return std::any_of(withKeys.begin(), withKeys.end(),
                           [&](const ProviderManagerObject& withKey) { return withKey.covers(other); });
    });
    withKeys.splice(withKeys.end(), others);

    ObjectMap result;
    for (ProviderManagerObject& object : withKeys) result.emplace(nextObjectId_.fetch_add(1), std::move(object));
    return result;
}

}  // namespace Backend
