// The token-module stand-in's token files: the JSON read into a token and
// written back, and the module itself answering a client about a token
// read from such a file (slots, token information, the vendor's extended
// information, sessions, objects and their attributes).
//
// Input: the text of one token file.
#include "pkcs11/vendor.h"
#include "platform/softtoken/token_data.h"

#include <nlohmann/json.hpp>

#include <dlfcn.h>
#include <stdlib.h>
#include <unistd.h>

#include <array>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;
namespace v = zorvana::pkcs11::vendor;

// The loaded module's standard function list, three entry points taken from its extended list, and
// the folder it reads token files from; all are set once in LLVMFuzzerInitialize before any input
// runs.
struct Module {
    CK_FUNCTION_LIST* list = nullptr;
    v::GetTokenInfoExtendedFn tokenInfoExtended = nullptr;
    v::GetTokenLabelFn tokenLabel = nullptr;
    v::SlotOptionFn slotOption = nullptr;
    fs::path folder;
};

Module module;

// A token read from a file writes back to the same token, as text that
// reads again.
void checkRoundTrip(const std::string& text) {
    // With exceptions turned off, text that is not JSON gives a discarded value instead of
    // throwing, so such input skips the round trip but still reaches askModule.
    const nlohmann::json json = nlohmann::json::parse(text, nullptr, false);
    if (json.is_discarded()) return;
    zvst::TokenData token;
    try {
        token = zvst::tokenFromJson(json);
    } catch (const std::exception&) {
        return;  // a malformed file: the slot shows no token
    }
    // The check compares against the first write rather than the input, so the input's formatting
    // or field order does not count; the second read is outside the try, so a written file the
    // reader rejects escapes as a fault.
    const nlohmann::json written = zvst::tokenToJson(token);
    const std::string writtenText = written.dump(2);
    if (zvst::tokenToJson(zvst::tokenFromJson(nlohmann::json::parse(writtenText))) != written) std::abort();
}

constexpr std::array<CK_ATTRIBUTE_TYPE, 24> kAttributes = {
    CKA_CLASS,     CKA_TOKEN,       CKA_PRIVATE,        CKA_LABEL,           CKA_ID,
    CKA_VALUE,     CKA_KEY_TYPE,    CKA_CERTIFICATE_TYPE, CKA_SUBJECT,       CKA_ISSUER,
    CKA_SERIAL_NUMBER, CKA_MODULUS, CKA_PUBLIC_EXPONENT, CKA_EC_PARAMS,      CKA_EC_POINT,
    CKA_EXTRACTABLE, CKA_SENSITIVE, CKA_START_DATE,     CKA_END_DATE,        CKA_HW_FEATURE_TYPE,
    CKA_GOSTR3410_PARAMS, v::CKA_VENDOR_OBJECT_ATTRIBUTE, v::CKA_VENDOR_PIN_MIN_LENGTH, 0x80001234UL,
};

void readObject(CK_SESSION_HANDLE session, CK_OBJECT_HANDLE object) {
    for (const CK_ATTRIBUTE_TYPE type : kAttributes) {
        // The first call passes a null pValue to learn only the length; refused or unavailable
        // attributes are skipped.
        CK_ATTRIBUTE attribute{type, nullptr, 0};
        if (module.list->C_GetAttributeValue(session, object, &attribute, 1) != CKR_OK ||
            attribute.ulValueLen == CK_UNAVAILABLE_INFORMATION)
            continue;
        // One spare byte keeps the buffer non-null when the length is 0; the second call's result
        // is ignored, since only crashes and sanitizer reports matter here.
        std::vector<unsigned char> value(attribute.ulValueLen + 1);
        attribute.pValue = value.data();
        module.list->C_GetAttributeValue(session, object, &attribute, 1);
    }
}

void readSlot(CK_SLOT_ID slot) {
    CK_SLOT_INFO slotInfo;
    CK_TOKEN_INFO tokenInfo;
    module.list->C_GetSlotInfo(slot, &slotInfo);
    module.list->C_GetTokenInfo(slot, &tokenInfo);
    // Return codes of the slot queries are ignored, because a token file the module rejects may
    // make them fail without any fault.
    v::TokenInfoExtended extended{};
    extended.fields[0] = v::token_info::kSize;
    module.tokenInfoExtended(slot, &extended);
    CK_ULONG option = 0;
    module.slotOption(slot, v::kSlotOptionPinPolicyState, &option);
    CK_ULONG count = 0;
    if (module.list->C_GetMechanismList(slot, nullptr, &count) == CKR_OK) {
        // count + 1 keeps the buffer non-null when the module reports no mechanisms; the same
        // applies to the label and the slot list.
        std::vector<CK_MECHANISM_TYPE> mechanisms(count + 1);
        module.list->C_GetMechanismList(slot, mechanisms.data(), &count);
    }

    CK_SESSION_HANDLE session = 0;
    // A read-only serial session without callbacks; if none opens, the slot's objects are skipped.
    if (module.list->C_OpenSession(slot, CKF_SERIAL_SESSION, nullptr, nullptr, &session) != CKR_OK) return;
    CK_ULONG labelLength = 0;
    if (module.tokenLabel(session, nullptr, &labelLength) == CKR_OK) {
        std::vector<CK_UTF8CHAR> label(labelLength + 1);
        module.tokenLabel(session, label.data(), &labelLength);
    }
    // A null template with a count of 0 matches every object; objects are fetched 16 at a time
    // until the module returns none or fails, and Final follows every successful Init.
    if (module.list->C_FindObjectsInit(session, nullptr, 0) == CKR_OK) {
        std::array<CK_OBJECT_HANDLE, 16> found{};
        CK_ULONG foundCount = 0;
        while (module.list->C_FindObjects(session, found.data(), found.size(), &foundCount) == CKR_OK &&
               foundCount > 0)
            for (CK_ULONG i = 0; i < foundCount; ++i) readObject(session, found[i]);
        module.list->C_FindObjectsFinal(session);
    }
    module.list->C_CloseSession(session);
}

void askModule(const std::string& text) {
    {
        // The inner scope flushes and closes the stream before C_Initialize reads the folder;
        // truncation replaces the previous input's file under the same name.
        std::ofstream file(module.folder / "fuzzed.json", std::ios::binary | std::ios::trunc);
        file << text;
        if (!file) std::abort();
    }
    // Each input gets its own Initialize/Finalize pair so the module reads the file just written;
    // a failure of either aborts whatever the file holds.
    if (module.list->C_Initialize(nullptr) != CKR_OK) std::abort();
    CK_ULONG count = 0;
    // CK_TRUE lists only slots with a token present, in the usual two-call pattern.
    if (module.list->C_GetSlotList(CK_TRUE, nullptr, &count) == CKR_OK) {
        std::vector<CK_SLOT_ID> slots(count + 1);
        if (module.list->C_GetSlotList(CK_TRUE, slots.data(), &count) == CKR_OK)
            for (CK_ULONG i = 0; i < count; ++i) readSlot(slots[i]);
    }
    if (module.list->C_Finalize(nullptr) != CKR_OK) std::abort();
}

template <typename Fn>
Fn extendedEntry(void** table, v::ExtendedOffset offset) {
    // The offset counts bytes, so it is divided by the pointer size to index the table; an offset
    // of 16 on a 64-bit build gives entry 2.
    return reinterpret_cast<Fn>(table[static_cast<std::size_t>(offset) / sizeof(void*)]);
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    // mkdtemp fills in the XXXXXX in place, so pattern then names the new folder, given to the
    // module through ZV_SOFTTOKEN_DIR before it is loaded.
    char pattern[] = "/tmp/zv-fuzz-softtoken.XXXXXX";
    if (::mkdtemp(pattern) == nullptr) std::abort();
    module.folder = pattern;
    ::setenv("ZV_SOFTTOKEN_DIR", pattern, 1);
    // A static whose destructor removes the folder at exit; the error_code overload keeps a failed
    // removal from throwing then.
    static struct RemoveAtExit {
        ~RemoveAtExit() {
            std::error_code ignored;
            fs::remove_all(module.folder, ignored);
        }
    } removeAtExit;

    // Loaded by bare name through the library path, as the program loads it.
    void* library = ::dlopen(v::kModuleFileName, RTLD_NOW | RTLD_LOCAL);
    if (library == nullptr) {
        std::cerr << "cannot load " << v::kModuleFileName << ": " << ::dlerror() << '\n';
        std::abort();
    }
    auto getList = reinterpret_cast<CK_C_GetFunctionList>(::dlsym(library, v::kGetFunctionListSymbol));
    auto getExtended =
        reinterpret_cast<v::GetFunctionListExtendedFn>(::dlsym(library, v::kGetFunctionListExtendedSymbol));
    void* extended = nullptr;
    // Either getter missing or failing leaves no module to ask, so setup aborts.
    if (getList == nullptr || getList(&module.list) != CKR_OK || getExtended == nullptr ||
        getExtended(&extended) != CKR_OK)
        std::abort();
    auto** table = static_cast<void**>(extended);
    module.tokenInfoExtended = extendedEntry<v::GetTokenInfoExtendedFn>(table, v::ExtendedOffset::GetTokenInfoExtended);
    module.tokenLabel = extendedEntry<v::GetTokenLabelFn>(table, v::ExtendedOffset::GetTokenLabel);
    module.slotOption = extendedEntry<v::SlotOptionFn>(table, v::ExtendedOffset::SlotOption);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string text(reinterpret_cast<const char*>(data), size);
    checkRoundTrip(text);
    askModule(text);
    return 0;
}
