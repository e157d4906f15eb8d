// Mechanisms the module offers. None yet: the GOST mechanisms of the engine
// are added here, and C_GetMechanismList/Info answer from this table.
#pragma once

#include <p11-kit/pkcs11.h>

#include <vector>

namespace zvst {

struct Mechanism {
    CK_MECHANISM_TYPE type;
    CK_MECHANISM_INFO info;
};

const std::vector<Mechanism>& supportedMechanisms();

}  // namespace zvst
