// The write half of the PKCS#11 provider is not built yet. Until it is, every
// write fails loudly instead of pretending to have stored something.
#include "backend/source/providers/implementations/pkcs_provider.h"

#include <stdexcept>

namespace Backend {
namespace {

[[noreturn]] void notYet(const char* operation) {
    throw std::logic_error(std::string("PkcsProvider::") + operation + ": writing to the token is not implemented yet");
}

}  // namespace

void PkcsProvider::deleteObject(Types::tid_t, ProviderObjectId, std::string_view) {
    notYet("deleteObject");
}

ProviderObject PkcsProvider::writeCertificate(Types::tid_t, const Bytes&, ProviderObjectId, bool, std::string_view) {
    notYet("writeCertificate");
}

ProviderObject PkcsProvider::importCertificate(Types::tid_t, const Bytes&, std::string_view, bool) {
    notYet("importCertificate");
}

ProviderObject PkcsProvider::importKeyPair(Types::tid_t, const ImportData&, std::string_view, bool) {
    notYet("importKeyPair");
}

}  // namespace Backend
