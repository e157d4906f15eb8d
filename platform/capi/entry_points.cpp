// The CryptoAPI entry points of the stand-in. Handles are addresses of
// objects kept in the live sets; the last error is per thread, as
// GetLastError promises.
#include "platform/capi/csp_state.h"

#include <algorithm>
#include <cstring>
#include <exception>
#include <map>
#include <memory>
#include <mutex>
#include <set>
#include <sstream>
#include <string>
#include <type_traits>

namespace zv_capi {
namespace {

// Per-thread last error, written by every fail and succeed call and read by GetLastError, so
// concurrent callers never see each other's codes.
thread_local DWORD lastError = 0;

// All shared state of the entry points, guarded by mutex. Every exported function except
// GetLastError holds the lock for its whole body. Contexts and keys are owned by the maps, and
// each handle is its object's own address, so a handle is unique while its object lives.
struct State {
    std::mutex mutex;
    // Loaded on first use and cleared by zv_capi_test_reset, so a test can change ZV_CAPI_CONFIG
    // between runs.
    std::optional<Config> config;
    std::map<HCRYPTPROV, std::unique_ptr<Context>> contexts;
    std::map<HCRYPTKEY, std::unique_ptr<Key>> keys;
    std::string journal;
};

// A function-local static, built on the first call.
State& state() {
    static State instance;
    return instance;
}

const Config& config(State& s) {
    // If loadConfig throws, config stays empty and the next call tries to load again.
    if (!s.config) s.config = loadConfig();
    return *s.config;
}

void note(State& s, const std::string& line) {
    s.journal += line;
    s.journal += '\n';
}

std::string textOrNull(const char* text) {
    // Keeps a null pointer apart from text in journal lines: null prints <null>, and text is
    // quoted.
    return text == nullptr ? "<null>" : "\"" + std::string(text) + "\"";
}

BOOL fail(DWORD code) {
    lastError = code;
    return 0;
}

BOOL succeed() {
    lastError = 0;
    return 1;
}

// The usual two-step answer: no buffer asks for the size, a short buffer
// fails with ERROR_MORE_DATA, else the data and its length.
BOOL answer(const BYTE* data, std::size_t size, BYTE* buffer, DWORD* length) {
    // With size 10, a null buffer sets *length to 10 and succeeds. A *length of 4 sets it to 10
    // and fails with ERROR_MORE_DATA. A *length of 16 copies 10 bytes and sets it to 10.
    if (length == nullptr) return fail(ERROR_INVALID_PARAMETER);
    const DWORD needed = static_cast<DWORD>(size);
    if (buffer == nullptr) {
        *length = needed;
        return succeed();
    }
    if (*length < needed) {
        *length = needed;
        return fail(ERROR_MORE_DATA);
    }
    if (size != 0) std::memcpy(buffer, data, size);
    *length = needed;
    return succeed();
}

BOOL answerText(const std::string& text, BYTE* buffer, DWORD* length) {
    // The length counts the terminating NUL, so "abc" needs 4 bytes.
    return answer(reinterpret_cast<const BYTE*>(text.c_str()), text.size() + 1, buffer, length);
}

Context* contextOf(State& s, HCRYPTPROV handle) {
    const auto found = s.contexts.find(handle);
    return found == s.contexts.end() ? nullptr : found->second.get();
}

Key* keyOf(State& s, HCRYPTKEY handle) {
    const auto found = s.keys.find(handle);
    return found == s.keys.end() ? nullptr : found->second.get();
}

bool knownProvider(const char* name, DWORD type) {
    // A null name accepts any of the three GOST provider types; a given name must match its own
    // type exactly.
    if (name == nullptr) return type == kGost2001ProviderType || type == kGost2012ProviderType ||
                                type == kGost2012StrongProviderType;
    const std::string text = name;
    return (text == kGost2001ProviderName && type == kGost2001ProviderType) ||
           (text == kGost2012ProviderName && type == kGost2012ProviderType) ||
           (text == kGost2012StrongProviderName && type == kGost2012StrongProviderType);
}

// The names a context enumerates, after its filter.
std::vector<std::string> enumerated(const Config& cfg, const Context& context, bool unique) {
    std::vector<std::string> names;
    for (const ContainerDef& container : cfg.containers) {
        const std::string& name = unique ? container.uniqueName : container.name;
        // regex_match requires the whole name to match the filter, not just a part of it.
        if (context.filter && !std::regex_match(name, *context.filter)) continue;
        names.push_back(name);
    }
    return names;
}

BOOL enumContainers(State& s, Context& context, BYTE* buffer, DWORD* length, DWORD flags) {
    std::ostringstream line;
    // The journal line records the caller's buffer size, or null for a size query.
    line << "enum flags=" << flags << " buffer=" << (buffer == nullptr ? "null" : std::to_string(*length));
    note(s, line.str());
    const std::vector<std::string> names = enumerated(config(s), context, (flags & CRYPT_UNIQUE) != 0);
    // CRYPT_FIRST rewinds before anything else, so even a size query carrying it restarts the
    // enumeration.
    if (flags & CRYPT_FIRST) context.nextEntry = 0;
    if (buffer == nullptr) {
        // The size query gives the room for the longest name.
        if (names.empty() || length == nullptr) return fail(names.empty() ? ERROR_NO_MORE_ITEMS : ERROR_INVALID_PARAMETER);
        std::size_t longest = 0;
        // Names "a" and "abc" give 4: room for the longest name plus its NUL.
        for (const std::string& name : names) longest = std::max(longest, name.size() + 1);
        *length = static_cast<DWORD>(longest);
        return succeed();
    }
    if (context.nextEntry >= names.size()) return fail(ERROR_NO_MORE_ITEMS);
    const BOOL ok = answerText(names[context.nextEntry], buffer, length);
    // The position advances only on success, so after ERROR_MORE_DATA the caller can ask for the
    // same name again with a larger buffer.
    if (ok) ++context.nextEntry;
    return ok;
}

}  // namespace
}  // namespace zv_capi

using namespace zv_capi;

// C linkage and default visibility let the symbols be found by their plain names in the shared
// object.
#define ZV_EXPORT extern "C" __attribute__((visibility("default")))

ZV_EXPORT BOOL CryptAcquireContextA(HCRYPTPROV* handle, const char* container, const char* provider, DWORD type,
                                    DWORD flags) {
    State& s = state();
    std::lock_guard lock(s.mutex);
    std::ostringstream line;
    line << "acquire container=" << textOrNull(container) << " provider=" << textOrNull(provider)
         << " type=" << type << " flags=" << flags;
    // Every call is journaled before any check, so failed calls appear in the journal too.
    note(s, line.str());
    if (handle == nullptr) return fail(ERROR_INVALID_PARAMETER);
    // For an unknown provider, a missing name reports NTE_PROV_TYPE_NOT_DEF because only the type
    // can be wrong; a given name reports NTE_KEYSET_NOT_DEF.
    if (!knownProvider(provider, type)) return fail(provider == nullptr ? NTE_PROV_TYPE_NOT_DEF : NTE_KEYSET_NOT_DEF);
    try {
        auto context = std::make_unique<Context>();
        // A verify context opens no container and reads no configuration; it must be requested
        // with a null container name.
        if ((flags & CRYPT_VERIFYCONTEXT) == CRYPT_VERIFYCONTEXT) {
            if (container != nullptr) return fail(NTE_BAD_FLAGS);
            context->verify = true;
        } else {
            if (container == nullptr) return fail(NTE_BAD_KEYSET);
            const Config& cfg = config(s);
            for (std::size_t i = 0; i < cfg.containers.size(); ++i) {
                // Either the plain or the unique name matches; with duplicates, the first
                // container in file order wins.
                if (cfg.containers[i].name == container || cfg.containers[i].uniqueName == container) {
                    context->container = i;
                    break;
                }
            }
            if (!context->container) return fail(NTE_BAD_KEYSET);
            // A configured acquireError fails the open after the container is found; the
            // unique_ptr then discards the context.
            if (const DWORD error = cfg.containers[*context->container].acquireError) return fail(error);
        }
        // The handle is the object's address; the map keeps the object alive until
        // CryptReleaseContext erases it.
        const auto id = reinterpret_cast<HCRYPTPROV>(context.get());
        s.contexts.emplace(id, std::move(context));
        *handle = id;
        return succeed();
    } catch (const std::exception&) {
        return fail(NTE_BAD_DATA);  // a configuration the stand-in cannot read
    }
}

ZV_EXPORT BOOL CryptReleaseContext(HCRYPTPROV handle, DWORD flags) {
    State& s = state();
    std::lock_guard lock(s.mutex);
    // Non-zero flags fail before the lookup, so the context stays open.
    if (flags != 0) return fail(NTE_BAD_FLAGS);
    if (s.contexts.erase(handle) == 0) return fail(ERROR_INVALID_HANDLE);
    return succeed();
}

ZV_EXPORT BOOL CryptGetProvParam(HCRYPTPROV handle, DWORD parameter, BYTE* data, DWORD* length, DWORD flags) {
    State& s = state();
    std::lock_guard lock(s.mutex);
    Context* context = contextOf(s, handle);
    if (context == nullptr) return fail(ERROR_INVALID_HANDLE);
    try {
        // Enumeration works on any context, including verify contexts. PP_CONTAINER and
        // PP_UNIQUE_CONTAINER need an opened container; otherwise they fall through to
        // NTE_BAD_TYPE.
        if (parameter == PP_ENUMCONTAINERS) return enumContainers(s, *context, data, length, flags);
        if ((parameter == PP_CONTAINER || parameter == PP_UNIQUE_CONTAINER) && context->container) {
            const ContainerDef& container = config(s).containers[*context->container];
            return answerText(parameter == PP_CONTAINER ? container.name : container.uniqueName, data, length);
        }
    } catch (const std::exception&) {
        return fail(NTE_BAD_DATA);
    }
    return fail(NTE_BAD_TYPE);
}

ZV_EXPORT BOOL CryptSetProvParam(HCRYPTPROV handle, DWORD parameter, const BYTE* data, DWORD flags) {
    State& s = state();
    std::lock_guard lock(s.mutex);
    Context* context = contextOf(s, handle);
    if (context == nullptr) return fail(ERROR_INVALID_HANDLE);
    if (data == nullptr || flags != 0) return fail(ERROR_INVALID_PARAMETER);
    // data is read as a NUL-terminated string for both parameters.
    const std::string text(reinterpret_cast<const char*>(data));
    try {
        // With filterParameter false in the configuration, the filter parameter is refused with
        // NTE_BAD_TYPE.
        if (parameter == PP_CONTAINER_FILTER && config(s).knowsFilter) {
            note(s, "filter " + text);
            // The pattern uses POSIX extended syntax. If it fails to compile, emplace has already
            // destroyed the old filter, so the context is left without one.
            context->filter.emplace(text, std::regex::extended);
            return succeed();
        }
        if (parameter == PP_KEYEXCHANGE_PIN && context->container) {
            const ContainerDef& container = config(s).containers[*context->container];
            note(s, "pin container=\"" + container.name + "\" pin=\"" + text + "\"");
            // A container without a configured pin accepts any PIN.
            if (container.pin && *container.pin != text) return fail(SCARD_W_WRONG_CHV);
            return succeed();
        }
    } catch (const std::regex_error&) {
        return fail(NTE_BAD_DATA);
    } catch (const std::exception&) {
        return fail(NTE_BAD_DATA);
    }
    return fail(NTE_BAD_TYPE);
}

ZV_EXPORT BOOL CryptGetUserKey(HCRYPTPROV handle, DWORD spec, HCRYPTKEY* keyHandle) {
    State& s = state();
    std::lock_guard lock(s.mutex);
    Context* context = contextOf(s, handle);
    if (context == nullptr) return fail(ERROR_INVALID_HANDLE);
    if (keyHandle == nullptr) return fail(ERROR_INVALID_PARAMETER);
    if (!context->container) return fail(NTE_NO_KEY);
    // Each call makes a new Key copying the first KeyDef with the requested spec, so two calls
    // give two handles that must each be destroyed.
    for (const KeyDef& def : config(s).containers[*context->container].keys) {
        if (def.spec != spec) continue;
        auto key = std::make_unique<Key>(Key{def});
        const auto id = reinterpret_cast<HCRYPTKEY>(key.get());
        s.keys.emplace(id, std::move(key));
        *keyHandle = id;
        return succeed();
    }
    return fail(NTE_NO_KEY);
}

ZV_EXPORT BOOL CryptImportKey(HCRYPTPROV handle, const BYTE* blob, DWORD blobLength, HCRYPTKEY importKey,
                              DWORD flags, HCRYPTKEY* keyHandle) {
    State& s = state();
    std::lock_guard lock(s.mutex);
    note(s, "import length=" + std::to_string(blobLength) + " flags=" + std::to_string(flags));
    if (contextOf(s, handle) == nullptr) return fail(ERROR_INVALID_HANDLE);
    if (importKey != 0 || keyHandle == nullptr) return fail(ERROR_INVALID_PARAMETER);
    // Public-key blobs only: the header, the algorithm id and at least one byte.
    if (blob == nullptr || blobLength <= kBlobParametersOffset || blob[0] != PUBLICKEYBLOB) return fail(NTE_BAD_DATA);
    KeyDef def;
    // An imported key has spec 0 and no certificate, and it exports exactly the bytes it was
    // given.
    def.spec = 0;
    def.blob.assign(blob, blob + blobLength);
    // The algorithm id is copied out of the blob at kBlobAlgIdOffset in host byte order.
    std::memcpy(&def.algId, blob + kBlobAlgIdOffset, sizeof def.algId);
    auto key = std::make_unique<Key>(Key{std::move(def)});
    const auto id = reinterpret_cast<HCRYPTKEY>(key.get());
    s.keys.emplace(id, std::move(key));
    *keyHandle = id;
    return succeed();
}

ZV_EXPORT BOOL CryptGetKeyParam(HCRYPTKEY handle, DWORD parameter, BYTE* data, DWORD* length, DWORD flags) {
    State& s = state();
    std::lock_guard lock(s.mutex);
    Key* key = keyOf(s, handle);
    // A zero handle reports NTE_BAD_KEY and any other unknown handle ERROR_INVALID_HANDLE; the
    // other key functions follow the same rule.
    if (key == nullptr) return fail(handle == 0 ? NTE_BAD_KEY : ERROR_INVALID_HANDLE);
    if (flags != 0) return fail(NTE_BAD_FLAGS);
    switch (parameter) {
        case KP_CERTIFICATE:
            // A key with no stored certificate fails with SCARD_E_NO_SUCH_CERTIFICATE rather than
            // answering with zero bytes.
            if (key->def.certificate.empty()) return fail(SCARD_E_NO_SUCH_CERTIFICATE);
            return answer(key->def.certificate.data(), key->def.certificate.size(), data, length);
        case KP_PERMISSIONS:
            // Permissions and algorithm id go through answer as sizeof(DWORD) bytes, so a size
            // query reports that size.
            return answer(reinterpret_cast<const BYTE*>(&key->def.permissions), sizeof(DWORD), data, length);
        case KP_ALGID:
            return answer(reinterpret_cast<const BYTE*>(&key->def.algId), sizeof(DWORD), data, length);
        default:
            return fail(NTE_BAD_TYPE);
    }
}

ZV_EXPORT BOOL CryptSetKeyParam(HCRYPTKEY handle, DWORD parameter, const BYTE* data, DWORD flags) {
    State& s = state();
    std::lock_guard lock(s.mutex);
    Key* key = keyOf(s, handle);
    if (key == nullptr) return fail(handle == 0 ? NTE_BAD_KEY : ERROR_INVALID_HANDLE);
    if (data == nullptr || flags != 0) return fail(ERROR_INVALID_PARAMETER);
    if (parameter != KP_PERMISSIONS) return fail(NTE_BAD_TYPE);
    // Reads sizeof(DWORD) bytes from data. The change affects only this handle's copy of the
    // KeyDef, not the configuration or other handles to the same key.
    std::memcpy(&key->def.permissions, data, sizeof(DWORD));
    return succeed();
}

ZV_EXPORT BOOL CryptExportKey(HCRYPTKEY handle, HCRYPTKEY exportKey, DWORD blobType, DWORD flags, BYTE* data,
                              DWORD* length) {
    State& s = state();
    std::lock_guard lock(s.mutex);
    Key* key = keyOf(s, handle);
    if (key == nullptr) return fail(handle == 0 ? NTE_BAD_KEY : ERROR_INVALID_HANDLE);
    // Only plain public-key export is served; any other blob type, any flags or any export key
    // give NTE_BAD_TYPE.
    if (exportKey != 0 || flags != 0 || blobType != PUBLICKEYBLOB) return fail(NTE_BAD_TYPE);
    // A configured exportError takes precedence over the empty-blob check.
    if (key->def.exportError != 0) return fail(key->def.exportError);
    if (key->def.blob.empty()) return fail(NTE_BAD_KEY);
    return answer(key->def.blob.data(), key->def.blob.size(), data, length);
}

ZV_EXPORT BOOL CryptDestroyKey(HCRYPTKEY handle) {
    State& s = state();
    std::lock_guard lock(s.mutex);
    // Releasing the same handle twice fails the second time, because the first erase removed it.
    if (s.keys.erase(handle) == 0) return fail(handle == 0 ? NTE_BAD_KEY : ERROR_INVALID_HANDLE);
    return succeed();
}

ZV_EXPORT DWORD GetLastError() {
    // Only the result of this thread's most recent call is visible here.
    return lastError;
}

// Test hooks, reached by tests through dlopen(..., RTLD_NOLOAD).

// Forgets the journal and reads ZV_CAPI_CONFIG again.
ZV_EXPORT void zv_capi_test_reset() {
    State& s = state();
    std::lock_guard lock(s.mutex);
    // Open contexts and keys are kept; their container indexes then refer to the reloaded
    // configuration.
    s.journal.clear();
    s.config.reset();
}

// One line per noted call; valid until the next hook call.
ZV_EXPORT const char* zv_capi_test_journal() {
    static std::string copy;
    State& s = state();
    std::lock_guard lock(s.mutex);
    // Copying under the lock gives a consistent snapshot while other threads go on adding journal
    // lines.
    copy = s.journal;
    return copy.c_str();
}

// Contexts and keys not yet released.
ZV_EXPORT int zv_capi_test_open_handles() {
    State& s = state();
    std::lock_guard lock(s.mutex);
    // Both maps are counted together, so a test expecting zero sees any context or key left open.
    return static_cast<int>(s.contexts.size() + s.keys.size());
}

// Each assertion checks that an export has exactly the function-pointer type declared in
// capi_api.h, so a signature mismatch fails the build.
static_assert(std::is_same_v<decltype(CryptAcquireContextA), CryptAcquireContextAFn>);
static_assert(std::is_same_v<decltype(CryptReleaseContext), CryptReleaseContextFn>);
static_assert(std::is_same_v<decltype(CryptGetProvParam), CryptGetProvParamFn>);
static_assert(std::is_same_v<decltype(CryptSetProvParam), CryptSetProvParamFn>);
static_assert(std::is_same_v<decltype(CryptGetUserKey), CryptGetUserKeyFn>);
static_assert(std::is_same_v<decltype(CryptImportKey), CryptImportKeyFn>);
static_assert(std::is_same_v<decltype(CryptGetKeyParam), CryptGetKeyParamFn>);
static_assert(std::is_same_v<decltype(CryptSetKeyParam), CryptSetKeyParamFn>);
static_assert(std::is_same_v<decltype(CryptExportKey), CryptExportKeyFn>);
static_assert(std::is_same_v<decltype(CryptDestroyKey), CryptDestroyKeyFn>);
static_assert(std::is_same_v<decltype(GetLastError), GetLastErrorFn>);
