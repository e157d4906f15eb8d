#include "backend/source/providers/implementations/pkcs_provider.h"
#include "backend/source/providers/implementations/token_public_key.h"

#include "engine/engine_api.h"
#include "pkcs11/object.h"
#include "pkcs11/session.h"

#include <memory>

namespace Backend {

namespace {

struct EngineSessionFree {
    void operator()(zv_eng_p11_sess* session) const noexcept { zv_eng_free_p11_sess(session); }
};
using EngineSession = std::unique_ptr<zv_eng_p11_sess, EngineSessionFree>;

}  // namespace

// A GOST key is described by the engine: it wraps our open session (never
// closing it; the key keeps its own reference to the wrapper) and makes an
// EVP_PKEY of the public key object alone.
EvpPkeyHandle gostPublicKeyFromTokenObject(zorvana::pkcs11::Session& session, const zorvana::pkcs11::Object& object) {
    const EngineSession engineSession(
        zv_eng_new_p11_sess(session.getFunctions().getFunctionList(), session.getHandle(), 0, nullptr));
    if (!engineSession) throw PkcsProvider::Exception("unable to wrap session with zvEngine");

    EvpPkeyHandle key(zv_eng_new_p11_evp_pkey(engineSession.get(), 0, object.getHandle()));
    if (!key) throw PkcsProvider::Exception("unable to wrap GOST key pair with zvEngine");
    return key;
}

}  // namespace Backend
