// The backend of this test process, started once over a fresh demo token
// set (plus one token that cannot be taken in) and stopped at the end.
// CTest runs every test in a process of its own.
#pragma once

#include "interface_support.h"

#include <gtest/gtest.h>

#include <memory>

namespace interface_test {

// The token whose information object is missing: present, but invalid.
inline constexpr std::uint64_t kBrokenToken = 0x3A5F00FF;

class RunningBackend : public testing::Environment {
public:
    void SetUp() override;
    void TearDown() override;

    static const Folders& folders() { return *folders_; }

private:
    static inline std::unique_ptr<Folders> folders_;
};

}  // namespace interface_test
