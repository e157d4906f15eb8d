/*
 * Out-of-line parts of the call frame: a guarded call's end releases this thread's OpenSSL state,
 * and token and validity lookups turn absences into interface exceptions.
 */
#include "backend/source/backend_interface_frame.h"

#include <openssl/crypto.h>

namespace Backend::detail {

GuardedCall::~GuardedCall() {
    OPENSSL_thread_stop();
}

std::shared_ptr<Token> lockToken(TokenManager& tokenManager, Types::tid_t tid) {
    std::shared_ptr<Token> token = tokenManager.getToken(tid).lock();
    if (!token) throw BackendException(StatusCode::TokenNotPresent);
    return token;
}

bool isTokenValid(Types::tid_t tid) {
    return lockComponent(application.invalidTokenStore())->isValid(tid);
}

}  // namespace Backend::detail
