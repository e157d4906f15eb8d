/*
 * Stores and checks PINs as salted PBKDF2-HMAC-SHA256 hashes and applies the token's PIN rules.
 * PinSecret pairs a random salt with the derived hash. PinState holds the current and factory
 * PINs, the retry counter and a newest-first history of earlier secrets. PinPolicy reads the
 * attributes of the policy object, and checkAgainstPolicy tests a candidate PIN against that
 * policy before PinState::set stores it.
 */
#include "platform/softtoken/pin.h"

#include "pkcs11/vendor.h"

#include <openssl/crypto.h>
#include <openssl/evp.h>
#include <openssl/rand.h>

#include <algorithm>
#include <cctype>
#include <stdexcept>

namespace zvst {
namespace {

namespace v = zorvana::pkcs11::vendor;

constexpr int kIterations = 10000;
constexpr std::size_t kSaltSize = 16;
constexpr std::size_t kHashSize = 32;

// The same PIN and salt always give the same 32-byte hash, which is how matches re-derives and
// compares. A failure in OpenSSL throws instead of returning a partial hash.
Bytes derive(std::string_view pin, const Bytes& salt) {
    Bytes hash(kHashSize);
    if (PKCS5_PBKDF2_HMAC(pin.data(), static_cast<int>(pin.size()), salt.data(), static_cast<int>(salt.size()),
                          kIterations, EVP_sha256(), static_cast<int>(hash.size()), hash.data()) != 1)
        throw std::runtime_error("PBKDF2 failed");
    return hash;
}

}  // namespace

PinSecret PinSecret::make(std::string_view pin) {
    PinSecret secret;
    secret.salt.resize(kSaltSize);
    // A fresh salt for each PIN means that the same PIN stored twice gets different hashes.
    if (RAND_bytes(secret.salt.data(), static_cast<int>(secret.salt.size())) != 1)
        throw std::runtime_error("no random bytes for a PIN salt");
    secret.hash = derive(pin, secret.salt);
    return secret;
}

bool PinSecret::matches(std::string_view pin) const {
    // A secret without a full-size hash, such as a default-constructed one, matches no PIN.
    if (hash.size() != kHashSize) return false;
    const Bytes candidate = derive(pin, salt);
    // CRYPTO_memcmp takes the same time wherever the bytes differ.
    return CRYPTO_memcmp(candidate.data(), hash.data(), hash.size()) == 0;
}

CK_RV PinState::verify(std::string_view pin) {
    // A locked PIN is refused without being checked, so the counter stays at zero.
    if (locked()) return CKR_PIN_LOCKED;
    if (!current.matches(pin)) {
        --retriesLeft;
        return CKR_PIN_INCORRECT;
    }
    // Any correct PIN restores the full retry count.
    retriesLeft = retriesMax;
    return CKR_OK;
}

void PinState::set(std::string_view pin, std::size_t historyDepth) {
    // The replaced secret goes to the front, which keeps the history newest first; a current
    // secret that was never set is not recorded.
    if (!current.empty()) history.insert(history.begin(), current);
    // Example: at depth 3 a fourth entry drops the oldest one, and depth 0 clears the history.
    if (history.size() > historyDepth) history.resize(historyDepth);
    current = PinSecret::make(pin);
    // Whether the new PIN differs from the factory one is decided by a hash check, not by a flag.
    changed = !factoryDefault.matches(pin);
    retriesLeft = retriesMax;
}

bool PinState::inHistory(std::string_view pin, std::size_t historyDepth) const {
    if (historyDepth == 0) return false;
    // The PIN in use counts as the most recent one.
    if (current.matches(pin)) return true;
    // The current PIN takes one of the depth slots. Example: depth 3 checks the current PIN and
    // the two newest earlier ones.
    const std::size_t earlier = std::min(history.size(), historyDepth - 1);
    return std::any_of(history.begin(), history.begin() + static_cast<std::ptrdiff_t>(earlier),
                       [&](const PinSecret& old) { return old.matches(pin); });
}

PinPolicy PinPolicy::fromAttributes(const AttrMap& attrs) {
    PinPolicy policy;
    const auto byte = [&](CK_ATTRIBUTE_TYPE type) -> CK_ULONG {
        const auto it = attrs.find(type);
        // Policy numbers are one-byte values; a missing or wrongly sized entry reads as 0, meaning
        // no minimum length or no history.
        return it != attrs.end() && it->second.size() == 1 ? it->second[0] : 0;
    };
    policy.minLength = byte(v::CKA_VENDOR_PIN_MIN_LENGTH);
    policy.historyDepth = byte(v::CKA_VENDOR_PIN_HISTORY_DEPTH);
    policy.allowDefault = getBool(attrs, v::CKA_VENDOR_PIN_ALLOW_DEFAULT, true);
    policy.requireDigit = getBool(attrs, v::CKA_VENDOR_PIN_REQUIRE_DIGIT, false);
    policy.requireUpper = getBool(attrs, v::CKA_VENDOR_PIN_REQUIRE_UPPER, false);
    policy.requireLower = getBool(attrs, v::CKA_VENDOR_PIN_REQUIRE_LOWER, false);
    policy.requireSpecial = getBool(attrs, v::CKA_VENDOR_PIN_REQUIRE_SPECIAL, false);
    policy.forbidRepeated = getBool(attrs, v::CKA_VENDOR_PIN_FORBID_REPEATED, false);
    return policy;
}

CK_RV checkAgainstPolicy(std::string_view pin, const PinPolicy& policy, const PinState& state) {
    const auto has = [&](int (*test)(int)) {
        return std::any_of(pin.begin(), pin.end(), [&](char c) { return test(static_cast<unsigned char>(c)) != 0; });
    };
    // Any character that is not a letter or a digit counts as special, spaces included.
    const auto isSpecial = [](int c) { return std::isalnum(c) == 0 ? 1 : 0; };
    // A one-character PIN counts as repeated; the empty PIN does not.
    const bool repeated = !pin.empty() && std::all_of(pin.begin(), pin.end(), [&](char c) { return c == pin[0]; });

    // All the rules share one result, so a failure of any rule gives the same vendor code.
    const bool refused = pin.size() < policy.minLength || (policy.requireDigit && !has(::isdigit)) ||
                         (policy.requireUpper && !has(::isupper)) || (policy.requireLower && !has(::islower)) ||
                         (policy.requireSpecial && !has(+isSpecial)) || (policy.forbidRepeated && repeated) ||
                         (!policy.allowDefault && state.factoryDefault.matches(pin));
    return refused ? v::CKR_VENDOR_INAPPROPRIATE_PIN : CKR_OK;
}

}  // namespace zvst
