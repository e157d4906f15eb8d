// One comparison of the engine bench: the same work done by our GOST engine
// (through OpenSSL as the program uses it, or its software library where the
// program calls that) and by an outside peer (nettle or GnuTLS).
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace engine_bench {

using Bytes = std::vector<unsigned char>;

struct Case {
    std::string name;
    std::string peer;           // "nettle" or "GnuTLS"
    std::size_t bytes = 0;      // message length; 0 = counted per operation
    double goal = 1.2;          // speed of ours over the peer's that the case must reach
    std::function<void()> ours; // one operation each
    std::function<void()> theirs;
    // Run once before timing: both sides' results agree. Empty = fine.
    std::function<std::string()> disagreement;
};

using CaseMaker = Case (*)();

// Creates the engine once and makes it OpenSSL's default but for random numbers.
void ensureEngine();

Bytes pattern(std::size_t length, unsigned seed);
Bytes fixture(const std::string &name);
// "" when equal, else what differs.
std::string compare(const char *what, const Bytes &ours, const Bytes &theirs);

// Hashes, HMAC, ciphers and MACs over 1 MiB and 64-byte messages; a cipher
// or MAC of 64 bytes is keyed anew (key and IV) for every message.
Case streebog256_1MiB();
Case streebog256_64B();
Case streebog512_1MiB();
Case streebog512_64B();
Case hmacStreebog256_1MiB();
Case gost94_1MiB();
Case gost94_64B();
Case gost89Cnt_1MiB();
Case gost89Cfb_1MiB();
Case magmaCtrAcpkm_1MiB();
Case kuznyechikCtrAcpkm_1MiB();
Case gost89Cnt_64B();
Case gost89Cfb_64B();
Case magmaCtrAcpkm_64B();
Case kuznyechikOmac_1MiB();
Case gost89Imit_1MiB();
Case magmaOmac_1MiB();
Case gost89Imit_64B();
Case magmaOmac_64B();
// The generator draw of a 64-bit key set alone, against the peer's whole IMIT.
Case maskDrawAgainstImit_64B();

// Signatures, verification and certificates.
Case sign256();
Case sign512();
Case verify256();
Case verify512();
Case certificateDecode256();
Case certificateDecode512();
Case certificateVerify256();
Case certificateVerify512();

} // namespace engine_bench
