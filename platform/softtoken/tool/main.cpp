// zv-softtoken: manages the virtual tokens of the token-module stand-in.
//   zv-softtoken demo          writes the demo token set (all inserted)
//   zv-softtoken kinds         writes the token kinds the window tells apart (all inserted)
//   zv-softtoken list          lists the tokens and whether they are inserted
//   zv-softtoken insert NAME   inserts a token
//   zv-softtoken remove NAME   removes a token
// The state folder is ZV_SOFTTOKEN_DIR, else ~/.local/share/zv-softtoken.
#include "platform/softtoken/token_store.h"
#include "platform/softtoken/tool/demo_set.h"

#include <cstdio>
#include <filesystem>
#include <iostream>
#include <string>

namespace fs = std::filesystem;
using namespace zvst;

namespace {

int usage() {
    std::cerr << "usage: zv-softtoken demo | kinds | list | insert NAME | remove NAME\n"
                 "state folder: $ZV_SOFTTOKEN_DIR, else ~/.local/share/zv-softtoken\n";
    return 2;
}

// Token names become file names: nothing that could leave the folder.
bool validName(const std::string& name) {
    if (name.empty() || name.size() > 64 || name[0] == '.' || name[0] == '-') return false;
    for (const char c : name)
        if (!std::isalnum(static_cast<unsigned char>(c)) && c != '-' && c != '_' && c != '.') return false;
    return true;
}

int writeSet(const fs::path& folder, const std::string& setFile) {
    fs::create_directories(folder);
    fs::permissions(folder, fs::perms::owner_all, fs::perm_options::replace);
    const std::vector<DemoToken> tokens = buildDemoTokens(setFile);
    FolderLock lock(folder);
    for (DemoToken token : tokens) {
        const fs::path file = tokenFile(folder, token.name);
        // A token written over a present one is a new token in that slot.
        if (fs::exists(file)) {
            try {
                token.data.insertion = readTokenFile(file).insertion + 1;
            } catch (const std::exception&) {
            }
        }
        token.data.inserted = true;
        writeTokenFile(file, token.data);
    }
    std::cout << "Demo tokens in " << folder.string() << "\n\n";
    std::printf("%-18s %-9s %-9s %s\n", "NAME", "USER PIN", "ADMIN PIN", "WHAT IT SHOWS");
    for (const DemoToken& token : tokens)
        std::printf("%-18s %-9s %-9s %s\n", token.name.c_str(), token.userPin.c_str(), token.adminPin.c_str(),
                    token.about.c_str());
    return 0;
}

int list(const fs::path& folder) {
    for (const std::string& name : listTokenNames(folder)) {
        try {
            const TokenData token = readTokenFile(tokenFile(folder, name));
            std::printf("%-16s %-8s %-24s %-16s %s\n", name.c_str(), token.inserted ? "inserted" : "removed",
                        token.label.empty() ? "<no label>" : token.label.c_str(), token.model.c_str(),
                        token.serial.c_str());
        } catch (const std::exception& error) {
            std::printf("%-16s unreadable: %s\n", name.c_str(), error.what());
        }
    }
    return 0;
}

int setInserted(const fs::path& folder, const std::string& name, bool inserted) {
    if (!validName(name)) {
        std::cerr << "zv-softtoken: invalid token name\n";
        return 2;
    }
    const fs::path file = tokenFile(folder, name);
    if (!fs::exists(file)) {
        std::cerr << "zv-softtoken: no token " << name << " in " << folder.string() << "\n";
        return 1;
    }
    FolderLock lock(folder);
    TokenData token = readTokenFile(file);
    if (token.inserted == inserted) {
        std::cout << name << " is already " << (inserted ? "inserted" : "removed") << "\n";
        return 0;
    }
    token.inserted = inserted;
    if (inserted) ++token.insertion;
    writeTokenFile(file, token);
    std::cout << name << (inserted ? " inserted" : " removed") << "\n";
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 2) return usage();
    const std::string command = argv[1];
    try {
        const fs::path folder = stateFolder();
        if (command == "demo" && argc == 2) return writeSet(folder, "demo-tokens.json");
        if (command == "kinds" && argc == 2) return writeSet(folder, "kinds-tokens.json");
        if (command == "list" && argc == 2) return list(folder);
        if (command == "insert" && argc == 3) return setInserted(folder, argv[2], true);
        if (command == "remove" && argc == 3) return setInserted(folder, argv[2], false);
    } catch (const std::exception& error) {
        std::cerr << "zv-softtoken: " << error.what() << "\n";
        return 1;
    }
    return usage();
}
