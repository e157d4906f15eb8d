// A virtual card in the reader "Virtual PCD 00 00" of the pcscd that the
// test command runs: platform/vcard/vcard.py, started per test and stopped
// when this object goes, each time waiting until pcscd has seen it.
#pragma once

#include <gtest/gtest.h>

#include <PCSC/winscard.h>
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <stdlib.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <stdexcept>
#include <string>
#include <vector>

extern char** environ;

namespace cryptopro_test {

inline constexpr char kVirtualReader[] = "Virtual PCD 00 00";
inline constexpr char kEmptyVirtualReader[] = "Virtual PCD 00 01";

// Waits until pcscd reports the reader with or without a card; false when
// that does not happen within the limit. A pcscd that has just started may
// not have set up its readers yet.
inline bool waitForReader(const char* reader, bool present) {
    SCARDCONTEXT context = 0;
    if (SCardEstablishContext(SCARD_SCOPE_SYSTEM, nullptr, nullptr, &context) != SCARD_S_SUCCESS) return false;
    SCARD_READERSTATE state{};
    state.szReader = reader;
    state.dwCurrentState = SCARD_STATE_UNAWARE;
    bool reached = false;
    for (int attempt = 0; attempt < 120 && !reached; ++attempt) {
        const LONG result = SCardGetStatusChange(context, 500, &state, 1);
        if (result == SCARD_E_UNKNOWN_READER ||
            (result == SCARD_S_SUCCESS && (state.dwEventState & SCARD_STATE_UNKNOWN) != 0)) {
            ::usleep(500 * 1000);
            state.dwCurrentState = SCARD_STATE_UNAWARE;
            continue;
        }
        if (result != SCARD_S_SUCCESS && result != SCARD_E_TIMEOUT) break;
        reached = ((state.dwEventState & SCARD_STATE_PRESENT) != 0) == present;
        state.dwCurrentState = state.dwEventState;
    }
    SCardReleaseContext(context);
    return reached;
}

class VirtualCard {
public:
    // `tree`: the card's files as vcard.py takes them; `protocol`: "t0" or "t1".
    VirtualCard(const std::string& tree, const std::string& protocol) {
        // Another card in the reader would be checked in place of this one.
        if (!waitForReader(kVirtualReader, false))
            throw std::runtime_error("\"Virtual PCD 00 00\" is missing or holds another card");
        char log[] = "/tmp/zv-vcard.XXXXXX";
        const int fd = ::mkstemp(log);
        if (fd < 0) throw std::runtime_error("cannot make the virtual card's log");
        ::close(fd);
        log_ = log;
        try {
            spawn(tree, protocol);
            if (readLine() != "connected")
                throw std::runtime_error("the virtual card could not connect to vpcd");
            if (!waitForReader(kVirtualReader, true))
                throw std::runtime_error(
                    "the virtual card did not appear in \"Virtual PCD 00 00\" (was pcscd started after "
                    "vsmartcard-vpcd was installed?)");
        } catch (...) {
            stop();
            std::filesystem::remove(log_);
            throw;
        }
    }

    ~VirtualCard() {
        stop();
        std::filesystem::remove(log_);
    }
    VirtualCard(const VirtualCard&) = delete;
    VirtualCard& operator=(const VirtualCard&) = delete;

    // Every command the card received, in upper-case hex.
    std::vector<std::string> commands() const {
        std::ifstream in(log_);
        std::vector<std::string> result;
        for (std::string line; std::getline(in, line);) result.push_back(line.substr(0, line.find(' ')));
        return result;
    }

private:
    void spawn(const std::string& tree, const std::string& protocol) {
        int out[2];
        if (::pipe2(out, O_CLOEXEC) != 0) throw std::runtime_error("pipe");
        output_ = out[0];
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_adddup2(&actions, out[1], STDOUT_FILENO);
        const std::string script = ZV_VCARD_SCRIPT;
        std::vector<std::string> args = {"/usr/bin/python3", script, "--tree", tree, "--protocol", protocol, "--log", log_};
        std::vector<char*> argv;
        for (std::string& arg : args) argv.push_back(arg.data());
        argv.push_back(nullptr);
        const int spawned = posix_spawn(&pid_, argv[0], &actions, nullptr, argv.data(), environ);
        posix_spawn_file_actions_destroy(&actions);
        ::close(out[1]);
        if (spawned != 0) {
            pid_ = -1;
            throw std::runtime_error("cannot start the virtual card");
        }
    }

    // The card's first line on standard output, read whole; empty when the
    // card ends or says nothing in time. The pipe stays open while the card
    // runs: a card writing to a closed pipe would die of it.
    std::string readLine() {
        std::string line;
        for (char c = 0; c != '\n';) {
            pollfd ready{output_, POLLIN, 0};
            if (::poll(&ready, 1, 90000) != 1 || ::read(output_, &c, 1) != 1) return {};
            if (c != '\n') line += c;
        }
        return line;
    }

    void stop() {
        if (pid_ > 0) {
            ::kill(pid_, SIGTERM);
            ::waitpid(pid_, nullptr, 0);
            pid_ = -1;
            waitForReader(kVirtualReader, false);
        }
        if (output_ >= 0) ::close(output_);
        output_ = -1;
    }

    pid_t pid_ = -1;
    int output_ = -1;
    std::string log_;
};

}  // namespace cryptopro_test
