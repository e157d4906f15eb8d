// One token per row of the model identification tables, each chosen so that
// its row is the first to match, plus the routing cases. Shared by the pure
// table test and the run through the token-module stand-in.
#pragma once

#include "pkcs11/vendor.h"

#include <cstdint>
#include <string>
#include <vector>

namespace token_test {

namespace vendor = zorvana::pkcs11::vendor;

// Inputs of one identification case and its expected modelId. Designated initialisers must follow
// member order, and each omitted field takes its default: minor 0, vendorClass 1, no flash, flag9
// or network, and USB as the only interface.
struct ModelRow {
    std::string name;
    std::int32_t modelId;
    // Rows in a and b pairs expect the same model for two versions, as usb07a and usb07b do with
    // hw 55 and 59.
    int hw;
    int fw;
    int minor = 0;
    // Only usb01, usb02 and fw32-unnamed set 2; fw32-unnamed repeats usb02's model 21 with hw 70
    // and fw 32.
    std::uint64_t vendorClass = 1;
    bool flash = false;
    bool flag9 = false;
    // iso-and-usb repeats usb05's hw 55, fw 24 and flash with kIso added and expects 0 instead of
    // 10.
    std::uint64_t interfaces = vendor::kInterfaceUsb;
    // Set only on the network row, which otherwise repeats usb05's values yet expects 24 instead
    // of 10.
    bool network = false;
};

// Short names for the interface bits, combined with | in the rows, as in kUsb | kBluetooth.
inline constexpr std::uint64_t kUsb = vendor::kInterfaceUsb;
inline constexpr std::uint64_t kIso = vendor::kInterfaceIso;
inline constexpr std::uint64_t kBluetooth = vendor::kInterfaceBluetooth;
inline constexpr std::uint64_t kNfc = vendor::kInterfaceNfc;
inline constexpr std::uint64_t kNfc2 = vendor::kInterfaceNfc2;

// Built once on the first call and returned by reference; C++ makes that first initialisation of a
// function-local static thread-safe.
inline const std::vector<ModelRow>& modelRows() {
    // card-none repeats card6's hw 60 and fw 31 with kNfc in place of kNfc2 and expects 0 instead
    // of 15, while usb14 and card2 share hw 54, fw 23 and minor 0 and both expect 23 over
    // different interfaces.
    static const std::vector<ModelRow> rows = {
        // USB list, in order.
        {.name = "usb01", .modelId = 22, .hw = 10, .fw = 10, .vendorClass = 2, .flash = true},
        {.name = "usb02", .modelId = 21, .hw = 10, .fw = 10, .vendorClass = 2},
        {.name = "usb03", .modelId = 11, .hw = 55, .fw = 24, .flash = true, .flag9 = true},
        {.name = "usb04", .modelId = 9, .hw = 55, .fw = 24, .flag9 = true},
        {.name = "usb05", .modelId = 10, .hw = 55, .fw = 24, .flash = true},
        {.name = "usb06", .modelId = 10, .hw = 59, .fw = 26, .flash = true},
        {.name = "usb07a", .modelId = 11, .hw = 55, .fw = 27, .flash = true, .flag9 = true},
        {.name = "usb07b", .modelId = 11, .hw = 59, .fw = 27, .flash = true, .flag9 = true},
        {.name = "usb08a", .modelId = 10, .hw = 55, .fw = 27, .flash = true},
        {.name = "usb08b", .modelId = 10, .hw = 58, .fw = 27, .flash = true},
        {.name = "usb09a", .modelId = 12, .hw = 30, .fw = 21, .interfaces = kUsb | kBluetooth},
        {.name = "usb09b", .modelId = 12, .hw = 30, .fw = 25, .interfaces = kUsb | kBluetooth},
        {.name = "usb10", .modelId = 20, .hw = 61, .fw = 30, .interfaces = kUsb | kBluetooth},
        {.name = "usb11", .modelId = 14, .hw = 60, .fw = 30, .interfaces = kUsb | kNfc},
        {.name = "usb12", .modelId = 13, .hw = 60, .fw = 30},
        {.name = "usb13", .modelId = 2, .hw = 55, .fw = 19, .flash = true},
        {.name = "usb14", .modelId = 23, .hw = 54, .fw = 23, .minor = 0},
        {.name = "usb15", .modelId = 23, .hw = 54, .fw = 15, .minor = 1},
        {.name = "usb16", .modelId = 1, .hw = 20, .fw = 18, .minor = 2},
        {.name = "usb17", .modelId = 4, .hw = 20, .fw = 23},
        {.name = "usb18", .modelId = 5, .hw = 54, .fw = 23, .minor = 2},
        {.name = "usb19", .modelId = 6, .hw = 20, .fw = 24},
        {.name = "usb20", .modelId = 7, .hw = 20, .fw = 26},
        {.name = "usb21", .modelId = 8, .hw = 55, .fw = 24},
        {.name = "usb22", .modelId = 4, .hw = 59, .fw = 26},
        {.name = "usb23", .modelId = 7, .hw = 59, .fw = 27},
        {.name = "usb24", .modelId = 17, .hw = 59, .fw = 30},
        {.name = "usb25", .modelId = 18, .hw = 65, .fw = 30},
        {.name = "usb26", .modelId = 19, .hw = 65, .fw = 31},
        {.name = "usb27", .modelId = 16, .hw = 67, .fw = 31},
        {.name = "usb28", .modelId = 3, .hw = 20, .fw = 19, .minor = 0},
        {.name = "usb-none", .modelId = 0, .hw = 99, .fw = 29},
        // Smart-card list (ISO without USB), in order.
        {.name = "card1", .modelId = 23, .hw = 60, .fw = 19, .interfaces = kIso},
        {.name = "card2", .modelId = 23, .hw = 54, .fw = 23, .minor = 0, .interfaces = kIso},
        {.name = "card3", .modelId = 5, .hw = 54, .fw = 23, .minor = 2, .interfaces = kIso},
        {.name = "card4a", .modelId = 14, .hw = 60, .fw = 28, .interfaces = kIso | kNfc},
        {.name = "card4b", .modelId = 14, .hw = 60, .fw = 30, .interfaces = kIso | kNfc},
        {.name = "card5", .modelId = 13, .hw = 60, .fw = 30, .interfaces = kIso},
        {.name = "card6", .modelId = 15, .hw = 60, .fw = 31, .interfaces = kIso | kNfc2},
        {.name = "card-none", .modelId = 0, .hw = 60, .fw = 31, .interfaces = kIso | kNfc},
        // Routing before the lists.
        {.name = "network", .modelId = 24, .hw = 55, .fw = 24, .flash = true, .network = true},
        {.name = "iso-and-usb", .modelId = 0, .hw = 55, .fw = 24, .flash = true, .interfaces = kIso | kUsb},
        {.name = "neither", .modelId = 0, .hw = 61, .fw = 30, .interfaces = kBluetooth},
        {.name = "fw32-unnamed", .modelId = 21, .hw = 70, .fw = 32, .vendorClass = 2},
    };
    return rows;
}

}  // namespace token_test
