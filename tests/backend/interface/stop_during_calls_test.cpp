// Stopping the backend while object calls, logins, an import and token loads
// run on other threads: every call either completes or fails as for a stopped
// backend, nothing crashes and nothing hangs. OpenSSL's clean-up is final
// for a process, so each round runs in a child process of this program,
// which starts the backend, keeps the calls going, stops it and exits the
// way the program does.
#include "interface_support.h"

#include "tests/support/softtoken_tool.h"

#include <gtest/gtest.h>

#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <mutex>
#include <stdexcept>
#include <string>
#include <thread>
#include <utility>
#include <vector>

extern char** environ;

namespace interface_test {
namespace {

using Backend::ImportStatus;
using Backend::UserType;
using namespace std::chrono_literals;
namespace fs = std::filesystem;

const fs::path kData = ZV_OBJECTS_DATA;
constexpr char kP12Password[] = "objects-test";
constexpr char kClassicUserPin[] = "30719602";
// Set in a child's environment to the number of the round it runs.
constexpr char kRoundVariable[] = "ZV_STOP_TEST_ROUND";
// The token that comes and goes while a round runs, so loaders are busy at the stop.
constexpr char kHotPlugToken[] = "named-key";

// What went wrong in a child; every thread may add to it.
class Failures {
public:
    void add(std::string text) {
        std::lock_guard lock(mutex_);
        texts_.push_back(std::move(text));
    }
    // Written to standard error; the exit status of the round.
    int report(unsigned round) const {
        std::lock_guard lock(mutex_);
        for (const auto& text : texts_) std::fprintf(stderr, "round %u: %s\n", round, text.c_str());
        return texts_.empty() ? 0 : 1;
    }

private:
    mutable std::mutex mutex_;
    std::vector<std::string> texts_;
};

Backend::Types::tid_t presentToken(std::uint64_t serial) {
    for (const auto tid : Backend::getTokenList())
        if (Backend::getTokenInfo(tid).serialNumber == serial) return tid;
    throw std::runtime_error("no token with serial " + std::to_string(serial));
}

// Repeats `body` on a thread of its own until a call fails as for a stopped
// backend; any other failure is recorded and ends the thread too. `busy`
// counts the threads that have been through their body once (or gave up).
std::thread callUntilStopped(Failures& failures, std::atomic<int>& busy, std::function<void()> body) {
    return std::thread([&failures, &busy, body = std::move(body)] {
        bool counted = false;
        const auto count = [&] {
            if (!std::exchange(counted, true)) ++busy;
        };
        for (;;) {
            try {
                body();
            } catch (const Backend::NotInitializedException&) {
                break;
            } catch (const std::exception& e) {
                failures.add(std::string("a call failed with ") + e.what());
                break;
            } catch (...) {
                failures.add("a call failed with a non-standard exception");
                break;
            }
            count();
        }
        count();
    });
}

void describeAll(Backend::Types::tid_t tid) {
    for (const auto oid : Backend::getObjectList(tid)) Backend::getObjectInfo(oid);
}

// A whole import of a PKCS#12 file, as the import dialog drives it.
ImportStatus importContainer(Backend::Types::tid_t tid, const fs::path& file) {
    const auto import = Backend::createObjectImportManager(tid, file);
    ImportStatus status = import->run();
    if (status == ImportStatus::PasswordRequired) {
        import->setPassword(kP12Password);
        status = import->run();
    }
    if (status == ImportStatus::ObjectExists) {
        import->confirmOverwrite();
        status = import->run();
    }
    return status;
}

template <typename Call>
void expectStopped(Failures& failures, const char* what, Call call) {
    try {
        call();
        failures.add(std::string(what) + " succeeded after the stop");
    } catch (const Backend::NotInitializedException&) {
    } catch (const std::exception& e) {
        failures.add(std::string(what) + " after the stop failed with " + e.what());
    }
}

// One round, in a child process: the status it exits with.
int runRound(unsigned round) {
    Failures failures;
    Backend::Types::tid_t described = 0, refreshed = 0, importedTo = 0, loggedInAndOut = 0;
    std::shared_ptr<Backend::ObjectImportManager> held;
    try {
        Backend::initBackend();
        described = presentToken(kFlashKey);
        refreshed = presentToken(kBluetoothKey);
        importedTo = presentToken(kTouchKey);
        loggedInAndOut = presentToken(kClassicKey);
        Backend::login(described, UserType::User, kUserPin);
        Backend::login(importedTo, UserType::User, kUserPin);
        // What an import dialog still holds at the stop: a container waiting for its password.
        held = Backend::createObjectImportManager(importedTo, kData / "ec.p12");
        if (held->run() != ImportStatus::PasswordRequired) throw std::runtime_error("the held import wants no password");
    } catch (const std::exception& e) {
        std::fprintf(stderr, "round %u: setting up failed with %s\n", round, e.what());
        held.reset();
        try {
            Backend::deinitBackend();
        } catch (const std::exception&) {
        }
        return 2;
    }

    const fs::path exported = fs::path(std::getenv("HOME")) / ("export-" + std::to_string(round) + ".pem");
    std::atomic<int> busy{0};
    std::vector<std::thread> threads;
    threads.push_back(callUntilStopped(failures, busy, [&] { describeAll(described); }));
    threads.push_back(callUntilStopped(failures, busy, [&] { describeAll(described); }));
    threads.push_back(callUntilStopped(failures, busy, [&] {
        const auto oid = Backend::getObjectList(described).front();
        Backend::getObjectInfoEx(described, oid);
        Backend::exportObject(oid, exported, 1, "");
    }));
    threads.push_back(callUntilStopped(failures, busy, [&] {
        Backend::updateToken(refreshed);
        describeAll(refreshed);
    }));
    threads.push_back(callUntilStopped(failures, busy, [&, next = 0]() mutable {
        const char* file = next++ % 2 == 0 ? "rsa.p12" : "ec.p12";
        const ImportStatus status = importContainer(importedTo, kData / file);
        if (status != ImportStatus::Done)
            failures.add(std::string("importing ") + file + " ended with status " + std::to_string(int(status)));
    }));
    threads.push_back(callUntilStopped(failures, busy, [&] {
        Backend::login(loggedInAndOut, UserType::User, kClassicUserPin);
        Backend::logout(loggedInAndOut);
    }));
    const int callers = static_cast<int>(threads.size());

    // Tokens come and go until the stop has returned.
    std::atomic<bool> stopped{false};
    std::thread hotPlug([&] {
        while (!stopped) {
            zv_support::runSofttokenTool({"insert", kHotPlugToken});
            zv_support::runSofttokenTool({"remove", kHotPlugToken});
        }
    });

    // Every caller is under way; the stop then lands at a different point of their work each round.
    const auto deadline = std::chrono::steady_clock::now() + 60s;
    while (busy < callers && std::chrono::steady_clock::now() < deadline) std::this_thread::sleep_for(1ms);
    if (busy < callers) failures.add("the callers did not get going");
    std::this_thread::sleep_for(std::chrono::milliseconds(round % 8 * 3));
    try {
        Backend::deinitBackend();
    } catch (const std::exception& e) {
        failures.add(std::string("the stop failed with ") + e.what());
    }
    stopped = true;
    for (auto& thread : threads) thread.join();
    hotPlug.join();

    expectStopped(failures, "getObjectList", [&] { Backend::getObjectList(described); });
    expectStopped(failures, "updateToken", [&] { Backend::updateToken(refreshed); });
    expectStopped(failures, "login", [&] { Backend::login(loggedInAndOut, UserType::User, kClassicUserPin); });
    held->setPassword(kP12Password);
    expectStopped(failures, "the held import", [&] { held->run(); });
    // The dialog lets go of it only now, after OpenSSL's clean-up.
    held.reset();
    return failures.report(round);
}

// Runs one round in a child process; its exit status, or a text saying how
// it ended otherwise. A child that hangs is killed.
std::string runChild(unsigned round) {
    std::vector<std::string> variables;
    for (char** variable = environ; *variable != nullptr; ++variable) variables.emplace_back(*variable);
    variables.push_back(std::string(kRoundVariable) + "=" + std::to_string(round));
    std::vector<char*> envp;
    for (auto& variable : variables) envp.push_back(variable.data());
    envp.push_back(nullptr);
    std::string self = fs::read_symlink("/proc/self/exe").string();
    char* argv[] = {self.data(), nullptr};

    pid_t child = 0;
    if (posix_spawn(&child, self.c_str(), nullptr, nullptr, argv, envp.data()) != 0) return "not started";
    const auto deadline = std::chrono::steady_clock::now() + 240s;
    int status = 0;
    while (waitpid(child, &status, WNOHANG) == 0) {
        if (std::chrono::steady_clock::now() > deadline) {
            kill(child, SIGKILL);
            waitpid(child, &status, 0);
            return "hung";
        }
        std::this_thread::sleep_for(10ms);
    }
    if (WIFSIGNALED(status)) return "killed by signal " + std::to_string(WTERMSIG(status));
    return "exited " + std::to_string(WEXITSTATUS(status));
}

unsigned roundCount() {
    const char* count = std::getenv("ZV_STOP_TEST_ROUNDS");
    return count != nullptr ? static_cast<unsigned>(std::stoul(count)) : 12;
}

TEST(StopDuringCalls, EveryCallCompletesOrFailsAsStopped) {
    Folders folders;
    tool({"demo"});
    tool({"remove", kHotPlugToken});
    const unsigned rounds = roundCount();
    for (unsigned round = 0; round < rounds; ++round) {
        ASSERT_EQ(runChild(round), "exited 0") << "round " << round;
        // A round may end with the hot-plug token inserted.
        zv_support::runSofttokenTool({"remove", kHotPlugToken});
    }
}

}  // namespace
}  // namespace interface_test

int main(int argc, char** argv) {
    if (const char* round = std::getenv(interface_test::kRoundVariable))
        return interface_test::runRound(static_cast<unsigned>(std::stoul(round)));
    testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
