// Key parameters of GOST R 34.10-2001 keys through OpenSSL's parameter
// functions (DER and PEM), with the program's engine as the default.
#include "integration_support.h"

#include <openssl/objects.h>

#include <string>

namespace {

using namespace zv_int;
using PkeyCtxPtr = std::unique_ptr<EVP_PKEY_CTX, decltype(&EVP_PKEY_CTX_free)>;

// Builds a fresh key of the given type on the named set through the "paramset" control string. If
// context creation, init, the control or key generation fails, key stays null, so the caller gets
// a null PkeyPtr and the reasons stay queued for its assertion message.
PkeyPtr keyOn(int keyNid, const char* paramset) {
    PkeyCtxPtr ctx(EVP_PKEY_CTX_new_id(keyNid, nullptr), EVP_PKEY_CTX_free);
    EVP_PKEY* key = nullptr;
    if (ctx && EVP_PKEY_keygen_init(ctx.get()) == 1 && EVP_PKEY_CTX_ctrl_str(ctx.get(), "paramset", paramset) == 1)
        EVP_PKEY_keygen(ctx.get(), &key);
    return PkeyPtr(key, EVP_PKEY_free);
}

// An empty result means the key has no parameter encoding or encoding failed; derOf frees
// OpenSSL's output buffer itself.
Bytes encodeParams(EVP_PKEY* key) { return derOf(i2d_KeyParams, static_cast<const EVP_PKEY*>(key)); }

// d2i_KeyParams advances the local pointer in, never der itself. The key type is passed
// explicitly, and a refused encoding gives a null PkeyPtr.
PkeyPtr decodeParams(int keyNid, const Bytes& der) {
    const unsigned char* in = der.data();
    return PkeyPtr(d2i_KeyParams(keyNid, nullptr, &in, static_cast<long>(der.size())), EVP_PKEY_free);
}

// Prints at indent 0 into a memory BIO. BIO_get_mem_data only points into the BIO's buffer, so the
// text is copied into the string before bio is freed at the end of scope.
std::string printedParams(EVP_PKEY* key) {
    BioPtr bio(BIO_new(BIO_s_mem()), BIO_free);
    EVP_PKEY_print_params(bio.get(), key, 0, nullptr);
    char* data = nullptr;
    const long len = BIO_get_mem_data(bio.get(), &data);
    return std::string(data, static_cast<std::size_t>(len));
}

// One parameter set: the control value, the curve whose long name the print must show, and the
// expected hex of its DER parameters.
struct ParamsCase {
    const char* paramset;  // "paramset" control value
    int curveNid;
    const char* oidDer;
};

// Order matters: the first entry is the set expected from the key fixture, and the second serves
// there as a different set.
const ParamsCase kParamSets[] = {
    {"A", NID_id_GostR3410_2001_CryptoPro_A_ParamSet, "06072a850302022301"},
    {"B", NID_id_GostR3410_2001_CryptoPro_B_ParamSet, "06072a850302022302"},
    {"C", NID_id_GostR3410_2001_CryptoPro_C_ParamSet, "06072a850302022303"},
    {"XA", NID_id_GostR3410_2001_CryptoPro_XchA_ParamSet, "06072a850302022400"},
    {"XB", NID_id_GostR3410_2001_CryptoPro_XchB_ParamSet, "06072a850302022401"},
};

// For each set, the key goes through DER encode and decode, a printed check, a PEM round trip read
// by hand, and finally key generation from the decoded parameters alone.
TEST(IntegrationKeyParams2001, DerAndPemRoundTrip) {
    for (const ParamsCase& c : kParamSets) {
        SCOPED_TRACE(c.paramset);
        PkeyPtr key = keyOn(NID_id_GostR3410_2001, c.paramset);
        // Streamed only when the assertion fails, so the error queue is emptied into the message
        // only on failure.
        ASSERT_NE(key, nullptr) << testing::PrintToString(drainReasons());

        const Bytes der = encodeParams(key.get());
        EXPECT_EQ(toHex(der), c.oidDer);
        PkeyPtr decoded = decodeParams(NID_id_GostR3410_2001, der);
        ASSERT_NE(decoded, nullptr) << testing::PrintToString(drainReasons());
        EXPECT_EQ(EVP_PKEY_get_base_id(decoded.get()), NID_id_GostR3410_2001);
        // 0 means the decoded key carries complete parameters, not just a type.
        EXPECT_EQ(EVP_PKEY_missing_parameters(decoded.get()), 0);
        EXPECT_EQ(EVP_PKEY_parameters_eq(decoded.get(), key.get()), 1);
        // The print must be exactly one line: the prefix, the curve's long name and a newline.
        EXPECT_EQ(printedParams(decoded.get()),
                  std::string("Parameter set: ") + OBJ_nid2ln(c.curveNid) + "\n");

        // OpenSSL 3 reads PEM parameters through provider decoders only, so
        // the block is read back by hand: the name comes from the key method.
        BioPtr pem(BIO_new(BIO_s_mem()), BIO_free);
        // The PEM block is written from the generated key, so its name comes from that key's
        // method.
        ASSERT_EQ(PEM_write_bio_Parameters(pem.get(), key.get()), 1);
        char *name = nullptr, *header = nullptr;
        unsigned char* body = nullptr;
        long bodyLength = 0;
        // PEM_read_bio allocates name, header and body with OpenSSL's allocator; they are released
        // by the OPENSSL_free calls below.
        ASSERT_EQ(PEM_read_bio(pem.get(), &name, &header, &body, &bodyLength), 1);
        EXPECT_STREQ(name, "gost2001 PARAMETERS");
        // The PEM body must be byte for byte the same DER that i2d_KeyParams gave.
        EXPECT_EQ(toHex(Bytes(body, body + bodyLength)), c.oidDer);
        OPENSSL_free(name);
        OPENSSL_free(header);
        OPENSSL_free(body);

        // The decoded parameters are enough to make a key on the same set.
        PkeyCtxPtr gen(EVP_PKEY_CTX_new(decoded.get(), nullptr), EVP_PKEY_CTX_free);
        EVP_PKEY* made = nullptr;
        // No paramset control is given here; the set can only come from the decoded key the
        // context was made from.
        ASSERT_EQ(EVP_PKEY_keygen_init(gen.get()), 1);
        ASSERT_EQ(EVP_PKEY_keygen(gen.get(), &made), 1);
        PkeyPtr madeKey(made, EVP_PKEY_free);
        // Equal encodings show the new key landed on the same set as the decoded parameters.
        EXPECT_EQ(encodeParams(madeKey.get()), der);
    }
}

TEST(IntegrationKeyParams2001, ParametersOfAKeyFromAFileAndOtherSetsDiffer) {
    PkeyPtr fromFile = readPrivateKey(std::string(ZV_CIPHERS_FIXTURES) + "/gost01-key.pem");
    ASSERT_NE(fromFile, nullptr) << testing::PrintToString(drainReasons());
    // The fixture's key is expected on the first set of the table.
    EXPECT_EQ(toHex(encodeParams(fromFile.get())), kParamSets[0].oidDer);
    // A key holding only the second set's parameters; comparing it with the file's key must give
    // 0, not an error.
    PkeyPtr onB = decodeParams(NID_id_GostR3410_2001, fromHex(kParamSets[1].oidDer));
    ASSERT_NE(onB, nullptr);
    EXPECT_EQ(EVP_PKEY_parameters_eq(onB.get(), fromFile.get()), 0);
}

TEST(IntegrationKeyParams2001, BadEncodingsAreRefused) {
    // Not an OBJECT IDENTIFIER; an OID that names no curve.
    for (const char* hex : {"0401aa", "06062a8503020213"}) {
        SCOPED_TRACE(hex);
        // Both encodings must yield a null key.
        EXPECT_EQ(decodeParams(NID_id_GostR3410_2001, fromHex(hex)), nullptr);
        // Clears the refusal's errors so they cannot show up in a later test's reason checks.
        drainReasons();
    }
}

// Only 2001 keys have a parameter encoding of their own.
TEST(IntegrationKeyParams2001, KeysOf2012HaveNoParameterEncoding) {
    // A 2012 key on set "A", made by the same control path as the 2001 keys.
    PkeyPtr key = keyOn(NID_id_GostR3410_2012_256, "A");
    ASSERT_NE(key, nullptr) << testing::PrintToString(drainReasons());
    // With a null output pointer i2d_KeyParams only reports a length; a result of 0 or less means
    // no encoding exists.
    EXPECT_LE(i2d_KeyParams(key.get(), nullptr), 0);
    drainReasons();
}

}  // namespace
