/*
 * Wraps nettle's GOST primitives for the token. Parameter-set OIDs map to one of two curves
 * through a fixed table. Private keys and peer coordinates arrive as little-endian byte strings
 * and are reversed into nettle numbers, and small RAII holders release the GMP and nettle objects
 * on every return path. Signing and VKO both load the key through loadPrivate, which checks its
 * length against coordinateSize before setting the scalar. The hashes share one templated helper,
 * and kdfTree256 runs HMAC-Streebog-256 once per 32-byte block.
 */
#include "platform/softtoken/gost_crypto.h"

#include <nettle/bignum.h>
#include <nettle/ecc-curve.h>
#include <nettle/ecc.h>
#include <nettle/gostdsa.h>
#include <nettle/gosthash94.h>
#include <nettle/hmac.h>
#include <nettle/streebog.h>
#include <openssl/crypto.h>
#include <openssl/rand.h>

#include <algorithm>
#include <array>
#include <stdexcept>

namespace zvst::gost {
namespace {

// Entry of the OID table: der has room for 11 bytes and size says how many count, so the shorter
// encodings leave trailing bytes that curveOf never compares.
struct OidCurve {
    std::array<unsigned char, 11> der;
    std::size_t size;
    Curve curve;
};

// DER of the parameter-set OIDs on nettle's two curves.
constexpr OidCurve kCurves[] = {
    {{0x06, 0x07, 0x2A, 0x85, 0x03, 0x02, 0x02, 0x23, 0x01}, 9, Curve::Gc256b},  // 1.2.643.2.2.35.1
    {{0x06, 0x07, 0x2A, 0x85, 0x03, 0x02, 0x02, 0x24, 0x00}, 9, Curve::Gc256b},  // 1.2.643.2.2.36.0
    {{0x06, 0x09, 0x2A, 0x85, 0x03, 0x07, 0x01, 0x02, 0x01, 0x01, 0x02}, 11, Curve::Gc256b},  // tc26 256 B
    {{0x06, 0x09, 0x2A, 0x85, 0x03, 0x07, 0x01, 0x02, 0x01, 0x02, 0x01}, 11, Curve::Gc512a},  // tc26 512 A
};

// Any value other than Gc512a, None included, yields the 256-bit curve.
const ecc_curve* nettleCurve(Curve curve) {
    return curve == Curve::Gc512a ? nettle_get_gost_gc512a() : nettle_get_gost_gc256b();
}

// Has the shape of nettle's random callback (context, length, output) and ignores the context. A
// RAND_bytes failure throws instead of leaving the nonce bytes unfilled, so sign can throw
// std::runtime_error.
void randomBytes(void*, std::size_t length, uint8_t* out) {
    if (RAND_bytes(out, static_cast<int>(length)) != 1) throw std::runtime_error("no random bytes");
}

// mpz from a little-endian byte string.
struct Number {
    mpz_t value;
    // Reverses a copy into big-endian order, because nettle_mpz_set_str_256_u reads the most
    // significant byte first. For example, little-endian 01 02 becomes 02 01, which is 513. The
    // copy is wiped afterwards since it may hold a private key.
    Number(const unsigned char* le, std::size_t length) {
        mpz_init(value);
        Bytes be(le, le + length);
        std::reverse(be.begin(), be.end());
        nettle_mpz_set_str_256_u(value, be.size(), be.data());
        OPENSSL_cleanse(be.data(), be.size());
    }
    ~Number() { mpz_clear(value); }
};

// Scoped holders, so every early return in sign and vkoPoint clears the nettle scalar or point it
// created.
struct Scalar {
    ecc_scalar value;
    explicit Scalar(const ecc_curve* ecc) { ecc_scalar_init(&value, ecc); }
    ~Scalar() { ecc_scalar_clear(&value); }
};

struct Point {
    ecc_point value;
    explicit Point(const ecc_curve* ecc) { ecc_point_init(&value, ecc); }
    ~Point() { ecc_point_clear(&value); }
};

// A key whose byte count differs from the curve's coordinate size is refused, so a 32-byte key
// never loads onto the 512-bit curve. ecc_scalar_set returns 0 for a value outside the curve's
// scalar range, such as zero, and that comes back as false. The temporary number is zeroed before
// its destructor frees it.
bool loadPrivate(Scalar& scalar, Curve curve, const Bytes& privateKey) {
    if (privateKey.size() != coordinateSize(curve)) return false;
    Number d(privateKey.data(), privateKey.size());
    const bool ok = ecc_scalar_set(&scalar.value, d.value) == 1;
    mpz_set_ui(d.value, 0);
    return ok;
}

// One-shot hash: Init, a single Update over the whole input, then Digest into a buffer of the
// given size. Each hash supplies its own context type and functions, and Streebog-256 runs on the
// streebog512_ctx state.
template <class Ctx, void (*Init)(Ctx*), void (*Update)(Ctx*, std::size_t, const uint8_t*),
          void (*Digest)(Ctx*, std::size_t, uint8_t*)>
Bytes hashWith(std::size_t size, const unsigned char* data, std::size_t length) {
    Ctx ctx;
    Init(&ctx);
    Update(&ctx, length, data);
    Bytes out(size);
    Digest(&ctx, out.size(), out.data());
    return out;
}

}  // namespace

// The length must equal the entry's size before the bytes are compared, so a prefix or a longer
// encoding of a known OID matches nothing and yields None.
Curve curveOf(const Bytes& paramsDer) {
    for (const OidCurve& known : kCurves)
        if (paramsDer.size() == known.size && std::equal(paramsDer.begin(), paramsDer.end(), known.der.begin()))
            return known.curve;
    return Curve::None;
}

std::size_t coordinateSize(Curve curve) { return curve == Curve::Gc512a ? 64 : 32; }

// The digest goes to gostdsa_sign as given, with no length check here, and each call draws a fresh
// nonce through randomBytes. The output is s then r, each big-endian and left-padded to the
// coordinate size. On the 256-bit curve that gives 64 bytes: s in bytes 0..31 and r in bytes
// 32..63.
bool sign(Curve curve, const Bytes& privateKey, const unsigned char* digest, std::size_t digestLength, Bytes& signature) {
    const ecc_curve* ecc = nettleCurve(curve);
    Scalar key(ecc);
    if (!loadPrivate(key, curve, privateKey)) return false;
    dsa_signature sig;
    dsa_signature_init(&sig);
    gostdsa_sign(&key.value, nullptr, randomBytes, digestLength, digest, &sig);
    const std::size_t half = coordinateSize(curve);
    signature.assign(2 * half, 0);
    nettle_mpz_get_str_256(half, signature.data(), sig.s);
    nettle_mpz_get_str_256(half, signature.data() + half, sig.r);
    dsa_signature_clear(&sig);
    return true;
}

Bytes vkoPoint(Curve curve, const Bytes& privateKey, const unsigned char* peer, std::size_t peerLength,
               const unsigned char* ukm, std::size_t ukmLength) {
    const std::size_t half = coordinateSize(curve);
    // The peer key must be exactly x then y, each little-endian; on the 256-bit curve that is 64
    // bytes. A UKM that is empty or all zero bytes is refused before any key material is loaded.
    if (peerLength != 2 * half || ukmLength == 0 || std::all_of(ukm, ukm + ukmLength, [](unsigned char b) { return b == 0; }))
        return {};
    const ecc_curve* ecc = nettleCurve(curve);
    Scalar key(ecc);
    if (!loadPrivate(key, curve, privateKey)) return {};
    Point pub(ecc);
    Number x(peer, half), y(peer + half, half);
    // ecc_point_set fails for coordinates that are not on the curve, which turns a bad peer key
    // into an empty result.
    if (ecc_point_set(&pub.value, x.value, y.value) != 1) return {};
    Bytes out(2 * half);
    // gostdsa_vko fills the whole 2 * half buffer. An empty vector is the caller's only sign of
    // failure.
    gostdsa_vko(&key.value, &pub.value, ukmLength, ukm, out.data());
    return out;
}

Bytes gosthash94cp(const unsigned char* data, std::size_t length) {
    return hashWith<gosthash94_ctx, gosthash94cp_init, gosthash94cp_update, gosthash94cp_digest>(
        GOSTHASH94CP_DIGEST_SIZE, data, length);
}

Bytes streebog256(const unsigned char* data, std::size_t length) {
    return hashWith<streebog512_ctx, streebog256_init, streebog256_update, streebog256_digest>(STREEBOG256_DIGEST_SIZE,
                                                                                                 data, length);
}

Bytes streebog512(const unsigned char* data, std::size_t length) {
    return hashWith<streebog512_ctx, streebog512_init, streebog512_update, streebog512_digest>(STREEBOG512_DIGEST_SIZE,
                                                                                                 data, length);
}

// The trailing length field is the bit count in big-endian with no leading zero bytes: 32 bytes is
// 256 bits, encoded 01 00. Blocks of 32 bytes are appended with counters 1, 2, … until length is
// covered, then the result is cut. A length of 40 runs two blocks and keeps 40 of the 64 bytes. A
// zero length runs no block and returns an empty result.
Bytes kdfTree256(const Bytes& key, const Bytes& label, const Bytes& seed, std::size_t length) {
    const std::size_t bits = length * 8;
    Bytes lengthBytes;
    for (std::size_t rest = bits; rest != 0; rest >>= 8) lengthBytes.insert(lengthBytes.begin(), static_cast<unsigned char>(rest));
    Bytes out;
    for (unsigned counter = 1; out.size() < length; ++counter) {
        hmac_streebog256_ctx ctx;
        hmac_streebog256_set_key(&ctx, key.size(), key.data());
        const unsigned char i = static_cast<unsigned char>(counter), zero = 0;
        hmac_streebog256_update(&ctx, 1, &i);
        hmac_streebog256_update(&ctx, label.size(), label.data());
        hmac_streebog256_update(&ctx, 1, &zero);
        hmac_streebog256_update(&ctx, seed.size(), seed.data());
        hmac_streebog256_update(&ctx, lengthBytes.size(), lengthBytes.data());
        unsigned char block[STREEBOG256_DIGEST_SIZE];
        hmac_streebog256_digest(&ctx, sizeof block, block);
        out.insert(out.end(), block, block + sizeof block);
        // The HMAC state and the block derive from the key, so both are wiped on every round.
        OPENSSL_cleanse(&ctx, sizeof ctx);
        OPENSSL_cleanse(block, sizeof block);
    }
    out.resize(length);
    return out;
}

}  // namespace zvst::gost
