// Mechanisms the module offers: the GOST mechanisms of the engine, on tokens
// whose file enables them. C_GetMechanismList/Info answer from this table.
#pragma once

#include "platform/softtoken/token_data.h"

#include <p11-kit/pkcs11.h>

#include <vector>

namespace zvst {

struct Mechanism {
    CK_MECHANISM_TYPE type;
    CK_MECHANISM_INFO info;
};

const std::vector<Mechanism>& supportedMechanisms(const TokenData& token);

}  // namespace zvst
