// The state folder: one JSON file per virtual token, written atomically, with
// an advisory lock so the module and the tool never lose each other's writes.
#pragma once

#include "platform/softtoken/token_data.h"

#include <sys/types.h>

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace zvst {

// ZV_SOFTTOKEN_DIR, else ~/.local/share/zv-softtoken.
std::filesystem::path stateFolder();

// Identity of a file's current content: a rename or a rewrite changes it.
struct FileStamp {
    ino_t inode = 0;
    long long mtimeNs = 0;
    off_t size = -1;
    bool operator==(const FileStamp&) const = default;
};

// Stamp of the file, or nullopt when it does not exist.
std::optional<FileStamp> stampOf(const std::filesystem::path& file);

// Token names (file names without ".json") in the folder, sorted.
std::vector<std::string> listTokenNames(const std::filesystem::path& folder);

std::filesystem::path tokenFile(const std::filesystem::path& folder, const std::string& name);

// Reads and parses a token file; throws on a missing or malformed file.
TokenData readTokenFile(const std::filesystem::path& file);

// Writes through a temporary file and a rename; throws std::runtime_error.
void writeTokenFile(const std::filesystem::path& file, const TokenData& token);

// Exclusive advisory lock on the folder, held while a read-modify-write runs.
class FolderLock {
public:
    explicit FolderLock(const std::filesystem::path& folder);
    ~FolderLock();
    FolderLock(const FolderLock&) = delete;
    FolderLock& operator=(const FolderLock&) = delete;

private:
    int fd_ = -1;
};

}  // namespace zvst
