#include "backend/source/token_record.h"

#include <utility>

namespace Backend {

using ObjectType = Types::Object::ObjectType;

ProviderManagerObject::ProviderManagerObject(int providerType, const ProviderObject& object, Bytes keyBits)
    : body(object.body), type(object.type), publicKey(std::move(keyBits)), providerIds{{providerType, object.id}} {}

bool ProviderManagerObject::addProvider(int providerType, const ProviderObject& object) {
    if (object.type != type || object.body != body) return false;
    providerIds.emplace(providerType, object.id);
    return true;
}

bool ProviderManagerObject::covers(const ProviderManagerObject& other) const {
    if (type == other.type) return body == other.body;
    if (type != ObjectType::CertificateWithKey) return false;
    if (other.type == ObjectType::KeyPair) return publicKey == other.publicKey;
    return body == other.body;  // a certificate alone
}

}  // namespace Backend
