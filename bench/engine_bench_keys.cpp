// Signatures, verification and certificates: ours through OpenSSL's key and
// certificate calls with the engine as the default, the peers nettle's
// gostdsa (on the two curves it has) and GnuTLS's certificate import and
// signature check.
#include "engine_bench_case.h"

#include <gnutls/abstract.h>
#include <gnutls/gnutls.h>
#include <gnutls/x509.h>
#include <nettle/ecc-curve.h>
#include <nettle/ecc.h>
#include <nettle/gostdsa.h>
#include <openssl/ec.h>
#include <openssl/evp.h>
#include <openssl/obj_mac.h>
#include <openssl/rand.h>
#include <openssl/x509.h>

#include <algorithm>
#include <memory>
#include <stdexcept>

namespace engine_bench {
namespace {

using PkeyPtr = std::unique_ptr<EVP_PKEY, decltype(&EVP_PKEY_free)>;
using PkeyCtxPtr = std::unique_ptr<EVP_PKEY_CTX, decltype(&EVP_PKEY_CTX_free)>;
using X509Ptr = std::unique_ptr<X509, decltype(&X509_free)>;

// nettle draws the signature's random scalar from the generator our engine uses.
void opensslRandom(void *, size_t length, uint8_t *out)
{
    // The nettle context argument is unused; any RAND_bytes result other than 1 throws rather than
    // returning with the output unfilled. RAND_bytes takes an int, so the length is narrowed.
    if (RAND_bytes(out, static_cast<int>(length)) != 1)
        throw std::runtime_error("RAND_bytes failed");
}

// Holds one GMP integer: it is initialised on construction and cleared on destruction, and copying
// is deleted so each mpz_t is cleared once.
struct Mpz {
    mpz_t v;
    Mpz() { mpz_init(v); }
    ~Mpz() { mpz_clear(v); }
    Mpz(const Mpz &) = delete;
    Mpz &operator=(const Mpz &) = delete;
};

// A key pair of ours on the curve nettle has for the size (CryptoPro A as
// tc26 256 B, tc26 512 A), with the same key loaded into nettle.
struct KeyPair {
    // Scalar length in bytes, 32 or 64. Signatures are twice this long. Any value other than 32
    // selects the 512-bit algorithm, parameter set A and nettle's 512-bit curve.
    std::size_t bytes;
    PkeyPtr key{nullptr, EVP_PKEY_free};
    // Both contexts are initialised once in the constructor, so the timed sign and verify calls
    // reuse them without another init step.
    PkeyCtxPtr signer{nullptr, EVP_PKEY_CTX_free};
    PkeyCtxPtr verifier{nullptr, EVP_PKEY_CTX_free};
    // d is the private scalar copied from the OpenSSL key, and q is nettle's own d·G. Both belong
    // to the curve chosen in the constructor and are cleared in the destructor.
    ecc_scalar d;
    ecc_point q;

    explicit KeyPair(std::size_t size) : bytes(size)
    {
        ensureEngine();
        const int nid = size == 32 ? NID_id_GostR3410_2012_256 : NID_id_GostR3410_2012_512;
        PkeyCtxPtr gen(EVP_PKEY_CTX_new_id(nid, nullptr), EVP_PKEY_CTX_free);
        EVP_PKEY *made = nullptr;
        // Parameter set B goes with 32-byte keys and A with 64-byte keys, matching the nettle
        // curves picked below. Any failing step throws before key takes ownership.
        if (gen == nullptr || EVP_PKEY_keygen_init(gen.get()) != 1 ||
            EVP_PKEY_CTX_ctrl_str(gen.get(), "paramset", size == 32 ? "B" : "A") != 1 ||
            EVP_PKEY_keygen(gen.get(), &made) != 1)
            throw std::runtime_error("key not generated");
        key.reset(made);
        signer.reset(EVP_PKEY_CTX_new(made, nullptr));
        verifier.reset(EVP_PKEY_CTX_new(made, nullptr));
        if (EVP_PKEY_sign_init(signer.get()) != 1 || EVP_PKEY_verify_init(verifier.get()) != 1)
            throw std::runtime_error("key contexts not made");

        // d and q are sized by this curve, so it must be the one that matches the parameter set
        // above.
        const ecc_curve *curve = size == 32 ? nettle_get_gost_gc256b() : nettle_get_gost_gc512a();
        ecc_scalar_init(&d, curve);
        ecc_point_init(&q, curve);
        Bytes priv(size);
        const EC_KEY *ec = static_cast<const EC_KEY *>(EVP_PKEY_get0(made));
        // The private key is written little-endian and zero-padded to exactly size bytes. For
        // example, a value 0x0102 with size 32 gives priv[0]=0x02, priv[1]=0x01 and 30 zero bytes.
        // Any other return count throws.
        if (BN_bn2lebinpad(EC_KEY_get0_private_key(ec), priv.data(), static_cast<int>(size)) != static_cast<int>(size))
            throw std::runtime_error("private key not read");
        Mpz z;
        // Order -1 with word size 1 reads the bytes least significant first, so the little-endian
        // buffer gives back the same integer, and the zero padding adds nothing.
        mpz_import(z.v, priv.size(), -1, 1, 0, 0, priv.data());
        // nettle rejects a value outside its scalar range for the curve, and that case throws.
        if (ecc_scalar_set(&d, z.v) != 1)
            throw std::runtime_error("private key refused by nettle");
        // The public point for gostdsa_verify is computed by nettle from d rather than read from
        // the OpenSSL key.
        ecc_point_mul_g(&q, &d);
    }
    ~KeyPair()
    {
        ecc_scalar_clear(&d);
        ecc_point_clear(&q);
    }
    KeyPair(const KeyPair &) = delete;
    KeyPair &operator=(const KeyPair &) = delete;

    // The data to sign is a fixed pattern as long as the scalar, 32 or 64 bytes.
    Bytes digest() const { return pattern(bytes, 9); }

    Bytes sign(const Bytes &tbs) const
    {
        // Room for two scalars: 64 bytes for the 256-bit key, 128 for the 512-bit key.
        Bytes sig(2 * bytes);
        size_t length = sig.size();
        if (EVP_PKEY_sign(signer.get(), sig.data(), &length, tbs.data(), tbs.size()) != 1)
            throw std::runtime_error("EVP_PKEY_sign failed");
        return sig;
    }
    bool verify(const Bytes &sig, const Bytes &tbs) const
    {
        // Only a result of 1 counts: a mismatch (0) and an error (negative) both give false.
        return EVP_PKEY_verify(verifier.get(), sig.data(), sig.size(), tbs.data(), tbs.size()) == 1;
    }

    // Our signature form s || r, each big-endian, to and from nettle's.
    void toNettle(const Bytes &sig, dsa_signature *out) const
    {
        // With bytes=32, sig[0..31] becomes s and sig[32..63] becomes r. Order 1 means the most
        // significant byte comes first.
        mpz_import(out->s, bytes, 1, 1, 0, 0, sig.data());
        mpz_import(out->r, bytes, 1, 1, 0, 0, sig.data() + bytes);
    }
    Bytes fromNettle(const dsa_signature &sig) const
    {
        // The buffer is zero-filled because exportBigEndian writes only a value's significant
        // bytes, right-aligned, so the leading bytes must already be zero.
        Bytes out(2 * bytes, 0);
        exportBigEndian(sig.s, out.data(), bytes);
        exportBigEndian(sig.r, out.data() + bytes, bytes);
        return out;
    }
    // Writes v right-aligned into size bytes. For example, a 240-bit value has used=(240+7)/8=30,
    // so it goes to out+2..out+31 and out[0..1] keep the caller's zeros.
    static void exportBigEndian(const mpz_t v, unsigned char *out, std::size_t size)
    {
        const std::size_t used = (mpz_sizeinbase(v, 2) + 7) / 8;
        size_t count = 0;
        mpz_export(out + size - used, &count, 1, 1, 0, 0, v);
    }
};

struct NettleSignature {
    dsa_signature sig;
    NettleSignature() { dsa_signature_init(&sig); }
    ~NettleSignature() { dsa_signature_clear(&sig); }
    NettleSignature(const NettleSignature &) = delete;
    NettleSignature &operator=(const NettleSignature &) = delete;
};

// Returns an empty string when both directions agree, otherwise the first failure. First nettle
// signs with d and our verifier checks the converted result, then our signature is converted and
// checked by nettle against q.
std::string signaturesCrossVerify(const KeyPair &k, const Bytes &tbs)
{
    NettleSignature theirs, mine;
    // The null random context is handed to opensslRandom, which ignores it.
    gostdsa_sign(&k.d, nullptr, opensslRandom, tbs.size(), tbs.data(), &theirs.sig);
    if (!k.verify(k.fromNettle(theirs.sig), tbs))
        return "nettle's signature does not verify with ours";
    k.toNettle(k.sign(tbs), &mine.sig);
    if (gostdsa_verify(&k.q, tbs.size(), tbs.data(), &mine.sig) != 1)
        return "our signature does not verify with nettle";
    return {};
}

// Key, data and output signature sit in shared_ptrs so that the lambdas stored in the Case keep
// them alive after this returns. The nettle lambda overwrites the same signature on every call.
Case signCase(const char *name, std::size_t bytes)
{
    auto k = std::make_shared<KeyPair>(bytes);
    auto tbs = std::make_shared<Bytes>(k->digest());
    auto sig = std::make_shared<NettleSignature>();
    Case c;
    c.name = name;
    c.peer = "nettle";
    // The signature is discarded: only the time counts, and a failed sign throws.
    c.ours = [k, tbs] { k->sign(*tbs); };
    c.theirs = [k, tbs, sig] { gostdsa_sign(&k->d, nullptr, opensslRandom, tbs->size(), tbs->data(), &sig->sig); };
    c.disagreement = [k, tbs] { return signaturesCrossVerify(*k, *tbs); };
    return c;
}

// One signature is made by OpenSSL and converted to nettle's form before timing, so every timed
// call verifies that same signature. A rejection throws.
Case verifyCase(const char *name, std::size_t bytes)
{
    auto k = std::make_shared<KeyPair>(bytes);
    auto tbs = std::make_shared<Bytes>(k->digest());
    auto sig = std::make_shared<Bytes>(k->sign(*tbs));
    auto nsig = std::make_shared<NettleSignature>();
    k->toNettle(*sig, &nsig->sig);
    Case c;
    c.name = name;
    c.peer = "nettle";
    c.ours = [k, tbs, sig] {
        if (!k->verify(*sig, *tbs))
            throw std::runtime_error("signature does not verify");
    };
    c.theirs = [k, tbs, nsig] {
        if (gostdsa_verify(&k->q, tbs->size(), tbs->data(), &nsig->sig) != 1)
            throw std::runtime_error("nettle: signature does not verify");
    };
    c.disagreement = [k, tbs] { return signaturesCrossVerify(*k, *tbs); };
    return c;
}

X509Ptr decodeCertificate(const Bytes &der)
{
    const unsigned char *in = der.data();
    // d2i_X509 advances the pointer it is given, hence the local copy of der.data(). A decode
    // failure throws.
    X509Ptr x509(d2i_X509(nullptr, &in, static_cast<long>(der.size())), X509_free);
    if (x509 == nullptr)
        throw std::runtime_error("certificate not decoded");
    return x509;
}

// Length of the DER element at p: header and contents.
std::size_t elementLength(const unsigned char *p)
{
    // Short form: p[1] below 0x80 is the length and the header is 2. Long form: the low seven bits
    // count big-endian length bytes. For example, 30 82 01 F4 gives count 2, length 500, header 4,
    // result 504.
    std::size_t length = p[1], header = 2;
    if (length & 0x80) {
        const std::size_t count = length & 0x7f;
        length = 0;
        for (std::size_t i = 0; i < count; ++i)
            length = (length << 8) | p[2 + i];
        header += count;
    }
    return header + length;
}

// A certificate as GnuTLS holds it: the certificate, its public key, the
// signed part and the signature.
struct GnutlsCertificate {
    // Both handles are null while released; release() relies on that to free only what was made.
    gnutls_x509_crt_t crt = nullptr;
    gnutls_pubkey_t key = nullptr;
    Bytes tbs, signature;
    gnutls_sign_algorithm_t algorithm = GNUTLS_SIGN_UNKNOWN;

    // Imports first, then copies the signed part and signature out for verify(). Failure to import
    // or to read the signature throws.
    explicit GnutlsCertificate(const Bytes &der)
    {
        if (!import(der))
            throw std::runtime_error("GnuTLS did not import the certificate");
        const unsigned char *outer = der.data();
        // Skips the outer tag, length byte and any long-form length bytes. For example, 30 82 05
        // 10 puts first at outer+4, the start of the signed part.
        const unsigned char *first = outer + 2 + ((outer[1] & 0x80) ? (outer[1] & 0x7f) : 0);
        tbs.assign(first, first + elementLength(first));
        size_t size = 0;
        // The first call with a null buffer only reports the needed size into size; its return
        // value is ignored.
        gnutls_x509_crt_get_signature(crt, nullptr, &size);
        signature.resize(size);
        if (gnutls_x509_crt_get_signature(crt, reinterpret_cast<char *>(signature.data()), &size) != 0)
            throw std::runtime_error("GnuTLS did not give the signature");
        algorithm = static_cast<gnutls_sign_algorithm_t>(gnutls_x509_crt_get_signature_algorithm(crt));
    }
    ~GnutlsCertificate() { release(); }
    GnutlsCertificate(const GnutlsCertificate &) = delete;
    GnutlsCertificate &operator=(const GnutlsCertificate &) = delete;

    // The decoding that is timed: certificate and public key.
    bool import(const Bytes &der)
    {
        release();
        // gnutls_datum_t holds a non-const pointer, hence the cast.
        const gnutls_datum_t in{const_cast<unsigned char *>(der.data()), static_cast<unsigned>(der.size())};
        return gnutls_x509_crt_init(&crt) == 0 && gnutls_x509_crt_import(crt, &in, GNUTLS_X509_FMT_DER) == 0 &&
               gnutls_pubkey_init(&key) == 0 && gnutls_pubkey_import_x509(key, crt, 0) == 0;
    }
    // Nulling both handles after freeing lets this run again from import() and from the
    // destructor.
    void release()
    {
        if (key != nullptr)
            gnutls_pubkey_deinit(key);
        if (crt != nullptr)
            gnutls_x509_crt_deinit(crt);
        key = nullptr;
        crt = nullptr;
    }
    bool verify() const
    {
        const gnutls_datum_t data{const_cast<unsigned char *>(tbs.data()), static_cast<unsigned>(tbs.size())};
        const gnutls_datum_t sig{const_cast<unsigned char *>(signature.data()),
                                 static_cast<unsigned>(signature.size())};
        // Negative GnuTLS results are errors; zero or above means the signature matched.
        return gnutls_pubkey_verify_data2(key, algorithm, 0, &data, &sig) >= 0;
    }
};

// Checks the certificate against its own public key on both sides. Returns an empty string when
// both pass, otherwise names the first side that failed.
std::string bothVerify(const Bytes &der)
{
    const X509Ptr x509 = decodeCertificate(der);
    if (X509_verify(x509.get(), X509_get0_pubkey(x509.get())) != 1)
        return "our decoded key does not verify the certificate";
    // A fresh import is used here, not the one the timed lambda keeps.
    if (!GnutlsCertificate(der).verify())
        return "GnuTLS's decoded key does not verify the certificate";
    return {};
}

Case certificateDecodeCase(const char *name, const char *file)
{
    ensureEngine();
    auto der = std::make_shared<Bytes>(fixture(file));
    // GnuTLS handles are built once here; each timed call re-imports into them.
    auto peer = std::make_shared<GnutlsCertificate>(*der);
    Case c;
    c.name = name;
    c.peer = "GnuTLS";
    c.ours = [der] {
        const X509Ptr x509 = decodeCertificate(*der);
        // The public key is decoded as part of the timed work. X509_get_pubkey returns a counted
        // reference, which is freed below.
        EVP_PKEY *key = X509_get_pubkey(x509.get());
        if (key == nullptr)
            throw std::runtime_error("public key not decoded");
        EVP_PKEY_free(key);
    };
    c.theirs = [der, peer] {
        if (!peer->import(*der))
            throw std::runtime_error("GnuTLS did not import the certificate");
    };
    c.disagreement = [der] { return bothVerify(*der); };
    return c;
}

Case certificateVerifyCase(const char *name, const char *file)
{
    ensureEngine();
    auto der = std::make_shared<Bytes>(fixture(file));
    // Decoding happens before timing, so only the signature check is timed on both sides.
    auto x509 = std::make_shared<X509Ptr>(decodeCertificate(*der));
    auto peer = std::make_shared<GnutlsCertificate>(*der);
    Case c;
    c.name = name;
    c.peer = "GnuTLS";
    c.ours = [x509] {
        if (X509_verify(x509->get(), X509_get0_pubkey(x509->get())) != 1)
            throw std::runtime_error("certificate does not verify");
    };
    c.theirs = [peer] {
        if (!peer->verify())
            throw std::runtime_error("GnuTLS: certificate does not verify");
    };
    c.disagreement = [der] { return bothVerify(*der); };
    return c;
}

} // namespace

// 32 bytes selects the 256-bit algorithm and 64 the 512-bit one.
Case sign256() { return signCase("GOST R 34.10-2012 sign 256", 32); }
Case sign512() { return signCase("GOST R 34.10-2012 sign 512", 64); }
Case verify256() { return verifyCase("GOST R 34.10-2012 verify 256", 32); }
Case verify512() { return verifyCase("GOST R 34.10-2012 verify 512", 64); }
Case certificateDecode256() { return certificateDecodeCase("certificate decode 256", "gost2012-256.cert.der"); }
Case certificateDecode512() { return certificateDecodeCase("certificate decode 512", "gost2012-512.cert.der"); }
Case certificateVerify256() { return certificateVerifyCase("certificate verify 256", "gost2012-256.cert.der"); }
Case certificateVerify512() { return certificateVerifyCase("certificate verify 512", "gost2012-512.cert.der"); }

} // namespace engine_bench
