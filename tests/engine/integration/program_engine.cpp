// The program's engine for the whole test process (OpenSSL's clean-up is final).
#include "integration_support.h"

namespace {
[[maybe_unused]] ::testing::Environment* const kProgramEngine =
    ::testing::AddGlobalTestEnvironment(new zv_int::ProgramEngine);
}  // namespace
