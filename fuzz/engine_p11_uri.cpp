// "pkcs11:" URIs as the engine's standalone mode reads them: the attribute
// syntax, percent-decoding into secure strings, the token filter over a
// list of tokens, and a handler that stops the parse part way.
//
// Input: one byte that chooses after how many attributes the stopping
// handler stops, then the URI.
#include "engine/engine.h"
#include "engine/p11/template.h"
#include "engine/standalone/devices.h"
#include "engine/standalone/uri.h"
#include "fuzz/support/fuzz_input.h"

#include <openssl/err.h>

#include <cstdlib>
#include <cstring>
#include <vector>

namespace {

void pad(unsigned char* field, std::size_t width, const char* text) {
    std::memset(field, ' ', width);
    std::memcpy(field, text, std::min(width, std::strlen(text)));
}

zv_eng_device device(CK_SLOT_ID slot, const char* label, const char* serial) {
    zv_eng_device item{};
    item.slot = slot;
    pad(item.info.label, sizeof item.info.label, label);
    pad(item.info.manufacturerID, sizeof item.info.manufacturerID, "Zorvana");
    pad(item.info.model, sizeof item.info.model, "VPX 3.0");
    pad(item.info.serialNumber, sizeof item.info.serialNumber, serial);
    return item;
}

struct Collected {
    std::size_t uriLength = 0;
    int calls = 0;
    int stopAfter = 0;
    zv_eng_p11_template tmpl{};
};

// Every attribute has a known kind and a value no longer than the URI; ID
// and label values go into a template as the key loader puts them.
int collect(void* context, const zv_eng_p11_uri_attr* attr) {
    auto* collected = static_cast<Collected*>(context);
    if (attr->kind < ZV_ENG_URI_MANUFACTURER || attr->kind > ZV_ENG_URI_PIN_SOURCE) std::abort();
    if (attr->value.length > collected->uriLength) std::abort();
    if (attr->value.length > 0 && attr->value.data == nullptr) std::abort();
    if (attr->kind == ZV_ENG_URI_ID)
        zv_eng_p11_template_add(&collected->tmpl, CKA_ID, attr->value.data, attr->value.length);
    if (attr->kind == ZV_ENG_URI_OBJECT)
        zv_eng_p11_template_add(&collected->tmpl, CKA_LABEL, attr->value.data, attr->value.length);
    return ++collected->calls == collected->stopAfter ? 0 : 1;
}

}  // namespace

// The standalone mode's objects need the engine bound.
extern "C" int LLVMFuzzerInitialize(int*, char***) {
    if (zv_eng_create() != 1) std::abort();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    zv_fuzz::InputReader input(data, size);
    const int stopAfter = input.byte() % 8;
    const std::string_view text = zv_fuzz::asText(input.rest());
    const zv_eng_string_view uri = zv_eng_string_view_new(text.data(), text.size());

    Collected collected;
    collected.uriLength = text.size();
    collected.stopAfter = stopAfter;
    collected.tmpl = zv_eng_p11_template_new();
    const int result = zv_eng_p11_uri_parse(collect, &collected, uri);
    if (result > 1 || (result == 1 && stopAfter != 0 && collected.calls >= stopAfter)) std::abort();
    zv_eng_p11_template_release(&collected.tmpl);

    std::vector<zv_eng_device> items = {device(1, "User token", "0A0B0C0D"), device(2, "user token ", "0a0b0c0d"),
                                        device(3, "", "1")};
    zv_eng_device_list devices{items.data(), items.size()};
    zv_eng_p11_uri_parse(zv_eng_match_token, &devices, uri);
    if (devices.count > items.size()) std::abort();

    ERR_clear_error();
    return 0;
}
