/*
 * Turns a demo set file, itself one of the built-in demo data files, into TokenData values plus
 * the PINs and notes the tool prints. Each entry is token file JSON with extra keys. The name,
 * about and contents keys are taken out, missing factory default PINs are filled from the set's
 * shared defaults, and the rest goes through tokenFromJson. Contents name PEM data files, and
 * pemObjects turns each into attribute maps that are appended with fresh uids.
 */
#include "platform/softtoken/tool/demo_set.h"

#include "platform/softtoken/tool/pem_objects.h"

#include <nlohmann/json.hpp>

#include <stdexcept>

namespace zvst {
namespace {

// Throws on an unknown name, so a typo in demo data fails the whole build.
const std::string& demoFile(const std::string& name) {
    const auto it = demoFiles().find(name);
    if (it == demoFiles().end()) throw std::runtime_error("no demo file " + name);
    return it->second;
}

PemContent contentFromJson(const nlohmann::json& json) {
    PemContent content;
    if (json.contains("certificate")) content.certificatePem = demoFile(json.at("certificate").get<std::string>());
    if (json.contains("key")) content.keyPem = demoFile(json.at("key").get<std::string>());
    content.id = fromHex(json.value("id", std::string()));
    content.label = json.value("label", std::string());
    content.category = json.value("category", CK_ULONG{0});
    return content;
}

}  // namespace

std::vector<DemoToken> buildDemoTokens(const std::string& setFile) {
    const nlohmann::json demo = nlohmann::json::parse(demoFile(setFile));
    const nlohmann::json& defaults = demo.at("factoryDefaultPins");
    std::vector<DemoToken> tokens;
    // The entry is copied, so the erases and edits below leave the parsed set untouched.
    for (nlohmann::json entry : demo.at("tokens")) {
        DemoToken token;
        token.name = entry.at("name").get<std::string>();
        token.about = entry.value("about", std::string());
        const nlohmann::json contents = entry.value("contents", nlohmann::json::array());
        for (const char* key : {"name", "about", "contents"}) entry.erase(key);

        for (const auto& [field, who] : {std::pair{"userPin", "user"}, std::pair{"adminPin", "admin"}}) {
            nlohmann::json& pin = entry.at(field);
            // The set's factoryDefaultPins must hold both "user" and "admin".
            if (!pin.contains("factoryDefault")) pin["factoryDefault"] = {{"pin", defaults.at(who)}};
        }
        // The current PINs must be plain text in demo data, since they are printed. Reading a
        // hashed block throws here.
        token.userPin = entry.at("userPin").at("current").at("pin").get<std::string>();
        token.adminPin = entry.at("adminPin").at("current").at("pin").get<std::string>();
        // Hardware features are public objects of the token.
        for (nlohmann::json& object : entry.at("objects")) {
            nlohmann::json& attrs = object.at("attributes");
            // Only objects listed in the entry itself get these defaults; objects built from
            // contents are not touched.
            if (!attrs.contains("CKA_TOKEN")) attrs["CKA_TOKEN"] = true;
            if (!attrs.contains("CKA_PRIVATE")) attrs["CKA_PRIVATE"] = false;
        }

        token.data = tokenFromJson(entry);
        for (const nlohmann::json& content : contents)
            for (AttrMap& attrs : pemObjects(contentFromJson(content)))
                token.data.objects.push_back(StoredObject{token.data.nextUid++, std::move(attrs)});
        tokens.push_back(std::move(token));
    }
    return tokens;
}

}  // namespace zvst
