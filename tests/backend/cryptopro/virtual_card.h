// A virtual card in the reader "Virtual PCD 00 00" of the pcscd that the
// test command runs: platform/vcard/vcard.py, started per test and stopped
// when this object goes, each time waiting until pcscd has seen it.
#pragma once

#include <gtest/gtest.h>

#include <PCSC/winscard.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <stdlib.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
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
        // vpcd now and then does not take a new card's connection in time; a
        // second card started afresh has always been taken.
        for (int attempt = 1;; ++attempt) {
            if (start(tree, protocol)) return;
            if (attempt == 2)
                throw std::runtime_error(
                    "the virtual card did not appear in \"Virtual PCD 00 00\" (is pcscd running, and was it started "
                    "after vsmartcard-vpcd was installed?)");
        }
    }

private:
    bool start(const std::string& tree, const std::string& protocol) {
        // Another card in the reader would be checked in place of this one.
        if (!waitForReader(kVirtualReader, false))
            throw std::runtime_error("\"Virtual PCD 00 00\" is missing or holds another card");
        char log[] = "/tmp/zv-vcard.XXXXXX";
        const int fd = ::mkstemp(log);
        ::close(fd);
        log_ = log;

        int out[2];
        if (::pipe(out) != 0) throw std::runtime_error("pipe");
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_adddup2(&actions, out[1], STDOUT_FILENO);
        posix_spawn_file_actions_addclose(&actions, out[0]);
        const std::string script = ZV_VCARD_SCRIPT;
        std::vector<std::string> args = {"/usr/bin/python3", script, "--tree", tree, "--protocol", protocol, "--log", log_};
        std::vector<char*> argv;
        for (std::string& arg : args) argv.push_back(arg.data());
        argv.push_back(nullptr);
        const int spawned = posix_spawn(&pid_, argv[0], &actions, nullptr, argv.data(), environ);
        posix_spawn_file_actions_destroy(&actions);
        ::close(out[1]);
        if (spawned != 0) {
            ::close(out[0]);
            std::filesystem::remove(log_);
            throw std::runtime_error("cannot start the virtual card");
        }

        // The card says "connected" once vpcd has taken its connection.
        pollfd ready{out[0], POLLIN, 0};
        char line[32] = {};
        const bool connected = ::poll(&ready, 1, 90000) == 1 && ::read(out[0], line, sizeof line - 1) > 0 &&
                               std::string(line).starts_with("connected");
        ::close(out[0]);
        if (!connected || !waitForReader(kVirtualReader, true)) {
            stop();
            std::filesystem::remove(log_);
            return false;
        }
        return true;
    }

public:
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
    void stop() {
        if (pid_ <= 0) return;
        ::kill(pid_, SIGTERM);
        ::waitpid(pid_, nullptr, 0);
        pid_ = -1;
        waitForReader(kVirtualReader, false);
    }

    pid_t pid_ = -1;
    std::string log_;
};

}  // namespace cryptopro_test
