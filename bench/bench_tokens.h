// The large token set of the benchmarks: `tokens` tokens holding
// `certificatesPerToken` distinct certificates each, written into the
// stand-in's state folder in place of the demo tokens there.
#pragma once

#include "tests/support/generated_certificates.h"

#include <nlohmann/json.hpp>

#include <openssl/evp.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>

namespace bench {

inline void writeCertificateTokens(const std::filesystem::path& stateFolder, int tokens, int certificatesPerToken) {
    namespace fs = std::filesystem;
    // An empty demo token as the template of every bench token.
    nlohmann::json token = nlohmann::json::parse(std::ifstream(stateFolder / "classic-key.json"));
    for (const auto& entry : fs::directory_iterator(stateFolder))
        if (entry.path().extension() == ".json") fs::remove(entry.path());

    EVP_PKEY* key = EVP_EC_gen("P-256");
    for (int index = 0; index < tokens; ++index) {
        char serial[16];
        std::snprintf(serial, sizeof serial, "5C000%03X", index);
        token["serial"] = serial;
        token["label"] = "bench-" + std::to_string(index);
        token["totalMemory"] = 16 * 1024 * 1024;
        nlohmann::json objects = nlohmann::json::array();
        for (const auto& object : token["objects"])
            if (object.at("attributes").contains("CKA_HW_FEATURE_TYPE")) objects.push_back(object);
        for (int n = 0; n < certificatesPerToken; ++n) {
            const long certificateSerial = index * certificatesPerToken + n + 1;
            unsigned char id[2] = {static_cast<unsigned char>(n >> 8), static_cast<unsigned char>(n)};
            objects.push_back({{"attributes",
                                {{"CKA_CLASS", "CKO_CERTIFICATE"},
                                 {"CKA_CERTIFICATE_TYPE", "CKC_X_509"},
                                 {"CKA_TOKEN", true},
                                 {"CKA_ID", zv_support::hexText(id, 2)},
                                 {"CKA_VALUE", zv_support::selfSignedCertificateHex(key, certificateSerial)}}}});
        }
        token["objects"] = objects;
        std::ofstream(stateFolder / ("bench-" + std::to_string(index) + ".json")) << token.dump();
    }
    EVP_PKEY_free(key);
}

}  // namespace bench
