// A fresh state folder with the demo token set for each test, the tool that
// inserts and removes tokens, and the stand-in's fault hooks. The module
// itself is loaded by the wrapper, by bare name, as the program loads it.
#pragma once

#include "pkcs11/pkcs11.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>

namespace zorvana::pkcs11::testing {

// Demo tokens by serial number; their PINs are the demo set's.
inline constexpr char kFlashKey[] = "3A5F0001";      // flash-key: certificates, RSA key pair
inline constexpr char kNfcCard[] = "3A5F0002";       // nfc-card: User PIN change pending
inline constexpr char kBluetoothKey[] = "3A5F0003";  // bt-key: User PIN blocked
inline constexpr char kTouchKey[] = "3A5F0004";      // touch-key: PIN policy and touch objects
inline constexpr char kClassicKey[] = "3A5F0005";    // classic-key: no PIN-policy support
inline constexpr char kNamedKey[] = "3A5F0006";      // named-key: reports its model name
inline constexpr char kUserPin[] = "12345678";
inline constexpr char kAdminPin[] = "87654321";

class StandInTest : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;

    // Runs zv-softtoken with `arguments` on this test's state folder.
    void tool(const std::string& arguments) const;

    // The stand-in's fault hooks and call counters, counting from the first
    // use; the module stays loaded from then to the end of the test, so
    // faults can be set before the wrapper loads it.
    void watchModule();
    void failCall(const char* function, unsigned long nth, CK_RV rv);
    unsigned long callCount(const char* function);

    std::shared_ptr<Slot> slotWithSerial(const Pkcs11& module, const std::string& serial) const;
    std::shared_ptr<Token> tokenWithSerial(const Pkcs11& module, const std::string& serial) const;

    std::filesystem::path folder_;

private:
    void* keepLoaded_ = nullptr;
    void (*reset_)() = nullptr;
    void (*failCall_)(const char*, unsigned long, CK_RV) = nullptr;
    unsigned long (*callCount_)(const char*) = nullptr;
};

}  // namespace zorvana::pkcs11::testing
