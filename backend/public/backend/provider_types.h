// The kinds of provider that hold a token's objects.
#pragma once

namespace Backend {

// A plain int wherever it is stored (maps, sets, interface records).
enum ProviderType : int {
    Pkcs11 = 0,     // the token's PKCS#11 module: reads and writes, always present
    CryptoPro = 1,  // CryptoPro CSP containers on the token: read only
    MarvoCsp = 2,   // the maker's own CSP: no provider exists, writes to it are refused
};

}  // namespace Backend
