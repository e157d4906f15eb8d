#include "backend/source/providers/implementations/pkcs_provider.h"
#include "backend/source/providers/implementations/token_public_key.h"

namespace Backend {

// The GOST engine is not part of the program yet, so no session can be
// wrapped for it: every GOST key is reported as one that cannot be described
// and is left out of the listing. Once the engine exists this becomes:
// wrap the session (zv_eng_new_p11_sess: the module's function list, the
// session handle, 0 so the engine never closes it, no mutex functions), ask
// zv_eng_new_p11_evp_pkey for the key pair with private handle 0 and this
// object's handle, and release the engine session on every path.
EvpPkeyHandle gostPublicKeyFromTokenObject(zorvana::pkcs11::Session&, const zorvana::pkcs11::Object&) {
    throw PkcsProvider::Exception("unable to wrap session with zvEngine");
}

}  // namespace Backend
