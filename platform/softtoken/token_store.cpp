/*
 * Maps the state folder onto the file system: finding it, listing token files, stamping them for
 * change detection, reading, writing and locking. A write goes to a hidden temporary file that is
 * fsynced and then renamed over the target, so a reader sees either the whole old content or the
 * whole new content. FolderLock holds an flock on a hidden .lock file for its lifetime. The
 * leading dot keeps both the lock file and temporaries out of listTokenNames.
 */
#include "platform/softtoken/token_store.h"

#include <nlohmann/json.hpp>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>
#include <stdexcept>

namespace zvst {
namespace fs = std::filesystem;

namespace {
constexpr char kExtension[] = ".json";
}

fs::path stateFolder() {
    // An empty variable counts as unset. A HOME that is unset or empty falls back to /tmp.
    if (const char* dir = std::getenv("ZV_SOFTTOKEN_DIR"); dir && *dir) return dir;
    const char* home = std::getenv("HOME");
    return fs::path(home && *home ? home : "/tmp") / ".local/share/zv-softtoken";
}

std::optional<FileStamp> stampOf(const fs::path& file) {
    struct stat st {};
    if (::stat(file.c_str(), &st) != 0) return std::nullopt;
    // Modification time in nanoseconds. A rename-based write gives the file a new inode, so the
    // stamp changes even if size and time happen to match.
    return FileStamp{st.st_ino, static_cast<long long>(st.st_mtim.tv_sec) * 1000000000LL + st.st_mtim.tv_nsec,
                     st.st_size};
}

std::vector<std::string> listTokenNames(const fs::path& folder) {
    std::vector<std::string> names;
    std::error_code error;
    // The error_code form means a missing or unreadable folder gives an empty list instead of
    // throwing.
    for (const fs::directory_entry& entry : fs::directory_iterator(folder, error)) {
        const std::string file = entry.path().filename().string();
        // Temporary files and the lock file start with a dot.
        if (file.empty() || file[0] == '.' || entry.path().extension() != kExtension) continue;
        names.push_back(entry.path().stem().string());
    }
    // Sorting makes scanAll hand out new slot ids in name order.
    std::sort(names.begin(), names.end());
    return names;
}

fs::path tokenFile(const fs::path& folder, const std::string& name) { return folder / (name + kExtension); }

TokenData readTokenFile(const fs::path& file) {
    std::ifstream in(file, std::ios::binary);
    if (!in) throw std::runtime_error("cannot open " + file.string());
    std::stringstream text;
    text << in.rdbuf();
    return tokenFromJson(nlohmann::json::parse(text.str()));
}

void writeTokenFile(const fs::path& file, const TokenData& token) {
    const std::string text = tokenToJson(token).dump(2) + "\n";
    // The temporary file sits beside the target, so the rename stays on one file system. mkstemp
    // replaces the XXXXXX.
    std::string temp = (file.parent_path() / ("." + file.filename().string() + ".XXXXXX")).string();
    const int fd = ::mkstemp(temp.data());
    if (fd < 0) throw std::runtime_error("cannot create a temporary file beside " + file.string());
    std::size_t written = 0;
    while (written < text.size()) {
        const ssize_t n = ::write(fd, text.data() + written, text.size() - written);
        // A write cut short by a signal is retried. Zero or any other error ends the loop, and the
        // size check below then fails.
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) break;
        written += static_cast<std::size_t>(n);
    }
    const bool ok = written == text.size() && ::fsync(fd) == 0;
    ::close(fd);
    // On any failure the temporary file is deleted and the target stays as it was.
    if (!ok || ::rename(temp.c_str(), file.c_str()) != 0) {
        ::unlink(temp.c_str());
        throw std::runtime_error("cannot write " + file.string());
    }
}

FolderLock::FolderLock(const fs::path& folder) {
    fd_ = ::open((folder / ".lock").c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
    if (fd_ < 0) throw std::runtime_error("cannot open the lock file in " + folder.string());
    // Blocks until every other holder has closed its descriptor, retrying when a signal
    // interrupts.
    while (::flock(fd_, LOCK_EX) != 0) {
        if (errno != EINTR) {
            ::close(fd_);
            throw std::runtime_error("cannot lock " + folder.string());
        }
    }
}

FolderLock::~FolderLock() {
    if (fd_ >= 0) ::close(fd_);  // closing releases the lock
}

}  // namespace zvst
