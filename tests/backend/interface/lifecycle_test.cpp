// Start and stop of the backend. The backend is process-wide and cannot be
// set up again after a stop, so CTest runs each case in a process of its own
// (see CMakeLists.txt); some with a library path lacking the token module.
#include "interface_support.h"

#include "pkcs11/vendor.h"

#include "../log_capture.h"

#include <dlfcn.h>

#include <gtest/gtest.h>

#include <condition_variable>
#include <functional>
#include <future>
#include <mutex>
#include <string>
#include <vector>

namespace interface_test {
namespace {

using Backend::UserType;

TEST(Lifecycle, EveryCallFailsBeforeStart) {
    const Backend::Types::TouchSettings touch;
    const Backend::Types::PinPoliciesInfo policies;
    const Backend::FormatParams format;
    const std::function<void()> calls[] = {
        [] { Backend::getTokenList(); },
        [] { Backend::waitForTokenEvent(); },
        [] { Backend::getTokenInfo(0); },
        [] { Backend::getAccessLevel(0); },
        [] { Backend::login(0, UserType::User, kUserPin); },
        [] { Backend::logout(0); },
        [] { Backend::changePin(0, UserType::User, kUserPin); },
        [] { Backend::unblockUserPin(0); },
        [] { Backend::setTokenLabel(0, "label"); },
        [] { Backend::getPinPoliciesInfo(0); },
        [&] { Backend::setPinPolicies(0, policies); },
        [] { Backend::forceUserPinChange(0); },
        [] { Backend::getTouchSettings(0); },
        [&] { Backend::setTouchSettings(0, touch); },
        [] { Backend::isGodMode(); },
        [] { Backend::isGodModeRestored(); },
        [] { Backend::setGodModeRestored(true); },
        [] { Backend::enableGodMode(""); },
        [] { Backend::disableGodMode(); },
        [] { Backend::getObjectList(0); },
        [] { Backend::getObjectInfo(0); },
        [] { Backend::getObjectInfoEx(0, 0); },
        [] { Backend::deleteObject(0); },
        [] { Backend::exportObject(0, "/tmp/never-written.cer", 0, ""); },
        [&] { Backend::formatToken(0, format); },
        [] { Backend::updateToken(0); },
        [] { Backend::hasForeignObjects(1, 0); },
    };
    for (std::size_t i = 0; i < std::size(calls); ++i)
        EXPECT_THROW(calls[i](), Backend::NotInitializedException) << "call " << i;
    EXPECT_FALSE(Backend::hasSettingsPassword());
    EXPECT_NE(Backend::createObjectImportManager(0, "/nonexistent"), nullptr);
}

// Run with a library path that lacks the token module.
TEST(Lifecycle, MissingModuleIsReportedAsSuchAndLogsNothing) {
    Folders folders;
    tool({"demo"});
    LogCapture log;
    EXPECT_THROW(Backend::initBackend(), Backend::Zvpkcs11NotPresentException);
    EXPECT_TRUE(log.texts().empty());
    EXPECT_THROW(Backend::getTokenList(), Backend::NotInitializedException);
    EXPECT_THROW(Backend::isGodMode(), Backend::NotInitializedException);
}

// Run with neither PC/SC service nor token module: the PC/SC probe comes first.
TEST(Lifecycle, MissingPcscServiceComesFirst) {
    Folders folders;
    EXPECT_THROW(Backend::initBackend(), Backend::PcscdNotPresentException);
    EXPECT_THROW(Backend::getTokenList(), Backend::NotInitializedException);
}

TEST(Lifecycle, SettingsFileOfTheWrongTypeStopsTheStartUntilFixed) {
    Folders folders;
    tool({"demo"});
    std::filesystem::create_directories(folders.settingsFile().parent_path());
    writeJson(folders.settingsFile(), nlohmann::json::array());
    {
        LogCapture log;
        EXPECT_THROW(Backend::initBackend(), Backend::NotInitializedException);
        EXPECT_EQ(log.texts(), (std::vector<std::string>{"Initialization failed",
                                                         "Application is not initialized because of error: 14"}));
    }
    EXPECT_THROW(Backend::getTokenList(), Backend::NotInitializedException);
    EXPECT_THROW(Backend::isGodMode(), Backend::NotInitializedException);

    // The failed start finalised the module and left nothing behind: a
    // second start builds everything again.
    writeJson(folders.settingsFile(), {{"restore_state", true}, {"control_mode", true}});
    ASSERT_NO_THROW(Backend::initBackend());
    EXPECT_EQ(Backend::getTokenList().size(), 6u);
    EXPECT_TRUE(Backend::isGodMode());
    EXPECT_TRUE(Backend::isGodModeRestored());
    Backend::deinitBackend();
}

TEST(Lifecycle, UnreadableSettingsFileDoesNotStopTheStart) {
    Folders folders;
    tool({"demo"});
    std::filesystem::create_directories(folders.settingsFile());  // a folder where the file should be
    {
        LogCapture log;
        ASSERT_NO_THROW(Backend::initBackend());
        EXPECT_TRUE(log.contains("Cannot open config.json file."));
    }
    EXPECT_EQ(Backend::getTokenList().size(), 6u);
    EXPECT_FALSE(Backend::isGodMode());
    EXPECT_FALSE(Backend::isGodModeRestored());
    Backend::deinitBackend();
}

// The first scan meets a slot whose token left after the scan began: the
// token manager's handler throws. The log sink, which the scanning thread
// calls while it fails to load the token in the middle, takes the tokens on
// either side out and waits until the module object has seen both go; the
// one the scan has not reached yet then fails it, whichever way it runs.
class ScanSaboteur {
public:
    ScanSaboteur() {
        previous_ = Backend::setLogSink([this](std::string_view text, const std::source_location&) { onLog(text); });
    }
    ~ScanSaboteur() { Backend::setLogSink(std::move(previous_)); }

    std::vector<std::string> texts() {
        std::lock_guard lock(mutex_);
        return texts_;
    }

private:
    void onLog(std::string_view text) {
        std::unique_lock lock(mutex_);
        texts_.emplace_back(text);
        if (text == "Token monitoring -- WFSE triggered" && removing_) {
            ++slotsUpdated_;
            changed_.notify_all();
        }
        if (text != "Token info feature not found" || removing_) return;
        removing_ = true;
        lock.unlock();
        tool({"remove", "a-late"});
        tool({"remove", "z-late"});
        lock.lock();
        ASSERT_TRUE(changed_.wait_for(lock, std::chrono::seconds(30), [this] { return slotsUpdated_ >= 2; }));
    }

    std::mutex mutex_;
    std::condition_variable changed_;
    bool removing_ = false;
    int slotsUpdated_ = 0;
    std::vector<std::string> texts_;
    Backend::LogSink previous_;
};

TEST(Lifecycle, HandlerFailingDuringTheFirstScanStopsTheStart) {
    Folders folders;
    tool({"demo"});
    cloneToken("classic-key", "a-late", "3A5F00A0");
    cloneToken("classic-key", "m-noinfo", "3A5F00B0", dropTokenInfoObject);
    cloneToken("classic-key", "z-late", "3A5F00C0");
    for (const auto& name : {"bt-key", "classic-key", "flash-key", "named-key", "nfc-card", "touch-key"})
        std::filesystem::remove(folders.state() / (std::string(name) + ".json"));
    {
        ScanSaboteur saboteur;
        EXPECT_THROW(Backend::initBackend(), Backend::NotInitializedException);
        const auto texts = saboteur.texts();
        const auto failed = std::ranges::find(texts, "Initialization failed");
        ASSERT_NE(failed, texts.end());
        EXPECT_EQ(std::find(failed, texts.end(), "Application is not initialized because of error: 14"),
                  std::prev(texts.end()));
    }
    EXPECT_THROW(Backend::getTokenList(), Backend::NotInitializedException);

    // Both guards ran and the module was finalised: the next start works.
    tool({"insert", "a-late"});
    tool({"insert", "z-late"});
    ASSERT_NO_THROW(Backend::initBackend());
    EXPECT_EQ(Backend::getTokenList().size(), 3u);
    EXPECT_EQ(Backend::getTokenInfo(tokenWithSerial(0x3A5F00C0)).serialNumber, 0x3A5F00C0u);
    Backend::deinitBackend();
}

TEST(Lifecycle, StopEndsTheEventWaitAndCannotBeUndone) {
    Folders folders;
    tool({"demo"});
    ASSERT_NO_THROW(Backend::initBackend());
    const auto tid = tokenWithSerial(kFlashKey);
    auto waiter = std::async(std::launch::async, [] { return Backend::waitForTokenEvent(); });

    Backend::deinitBackend();
    EXPECT_THROW(waiter.get(), Backend::TokenManagerInterruptMonitoringException);
    EXPECT_THROW(Backend::waitForTokenEvent(), Backend::TokenManagerInterruptMonitoringException);
    EXPECT_THROW(Backend::isGodMode(), Backend::NotInitializedException);
    // Cached information still answers; the module does not.
    EXPECT_EQ(Backend::getTokenInfo(tid).serialNumber, kFlashKey);
    EXPECT_THROW(Backend::login(tid, UserType::User, kUserPin), Backend::NotInitializedException);
    // A second stop runs every step again; only the module's second
    // finalisation fails.
    EXPECT_THROW(Backend::deinitBackend(), Backend::NotInitializedException);

    LogCapture log;
    EXPECT_THROW(Backend::initBackend(), Backend::NotInitializedException);
    EXPECT_EQ(log.texts(), (std::vector<std::string>{"Parser reinitialization", "Initialization failed",
                                                     "Application is not initialized because of error: 1"}));
    EXPECT_THROW(Backend::getTokenList(), Backend::NotInitializedException);
}

// No tokens: their sessions would be closed at exit, after the stand-in's
// hook state, which this test wakes up, is gone.
TEST(Lifecycle, FailedFinalizeStillStopsEverythingElse) {
    Folders folders;
    ASSERT_NO_THROW(Backend::initBackend());
    // The stand-in's fault hook: the first C_Finalize from now on fails.
    void* module = dlopen(zorvana::pkcs11::vendor::kModuleFileName, RTLD_NOW | RTLD_NOLOAD);
    ASSERT_NE(module, nullptr);
    const auto failCall =
        reinterpret_cast<void (*)(const char*, unsigned long, CK_RV)>(dlsym(module, "zvst_test_fail_call"));
    ASSERT_NE(failCall, nullptr);
    failCall("C_Finalize", 1, CKR_GENERAL_ERROR);

    EXPECT_THROW(Backend::deinitBackend(), Backend::CriticalErrorException);
    EXPECT_THROW(Backend::waitForTokenEvent(), Backend::TokenManagerInterruptMonitoringException);
    EXPECT_THROW(Backend::isGodMode(), Backend::NotInitializedException);

    // Stopping again finalises the module, which ends the monitoring thread.
    EXPECT_NO_THROW(Backend::deinitBackend());
    dlclose(module);
}

}  // namespace
}  // namespace interface_test
