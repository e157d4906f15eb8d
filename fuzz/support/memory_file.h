// Bytes behind a file-system path without touching a disk: the import code
// reads files by path, the way the user's choice reaches it.
#pragma once

#include <sys/mman.h>
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <span>
#include <string>

namespace zv_fuzz {

class MemoryFile {
public:
    explicit MemoryFile(std::span<const std::uint8_t> content) : fd_(::memfd_create("zv-fuzz-input", MFD_CLOEXEC)) {
        if (fd_ < 0) std::abort();
        std::size_t done = 0;
        while (done < content.size()) {
            const ssize_t written = ::write(fd_, content.data() + done, content.size() - done);
            if (written <= 0) std::abort();
            done += static_cast<std::size_t>(written);
        }
    }
    ~MemoryFile() { ::close(fd_); }
    MemoryFile(const MemoryFile&) = delete;
    MemoryFile& operator=(const MemoryFile&) = delete;

    std::filesystem::path path() const { return "/proc/self/fd/" + std::to_string(fd_); }

private:
    int fd_;
};

}  // namespace zv_fuzz
