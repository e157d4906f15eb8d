// A fresh state folder of the token-module stand-in, filled with its demo
// tokens, and the event chain of the backend built on the real module: the
// module object, Store, Dispatcher and TokenMonitor wired as the program
// wires them, with test handlers where the token and provider managers go.
#pragma once

#include "backend/source/dispatcher.h"
#include "backend/source/store.h"
#include "backend/source/token_monitor.h"
#include "pkcs11/pkcs11.h"
#include "pkcs11/vendor.h"

#include "log_capture.h"
#include "tests/support/softtoken_tool.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <future>
#include <memory>
#include <string>
#include <thread>
#include <vector>


class SoftTokenBackend : public testing::Test {
protected:
    // The demo set's token names.
    static inline const std::vector<std::string> kDemoTokens = {"flash-key", "nfc-card", "bt-key",
                                                                "touch-key", "classic-key", "named-key"};

    SoftTokenBackend() {
        char pattern[] = "/tmp/zv-backend-events-XXXXXX";
        folder_ = mkdtemp(pattern);
        setenv("ZV_SOFTTOKEN_DIR", (folder_ / "state").c_str(), 1);
        tool({"demo"});
    }

    ~SoftTokenBackend() override {
        shutDown();
        std::filesystem::remove_all(folder_);
    }

    // Runs zv-softtoken (beside this test program) on the fixture's folder.
    static void tool(const std::vector<std::string>& args) {
        ASSERT_EQ(zv_support::runSofttokenTool(args), 0) << "zv-softtoken " << args.front() << " failed";
    }

    // Builds the chain; `before` and `after` are token-event handlers that
    // run before and after the queue handler.
    void build(std::vector<Backend::Dispatcher::TokenEventHandler> before = {},
               std::vector<Backend::Dispatcher::InvalidTokenHandler> invalid = {}) {
        module_ = std::make_shared<zorvana::pkcs11::Pkcs11>(zorvana::pkcs11::vendor::kModuleFileName);
        dispatcher_ = std::make_shared<Backend::Dispatcher>(store_, module_);
        // The deleter reports when the last holder, the detached monitoring
        // thread, lets go: then nothing of this test touches the module anymore.
        monitorGone_ = {};
        monitor_.reset(new Backend::TokenMonitor(module_), [gone = &monitorGone_](Backend::TokenMonitor* monitor) {
            delete monitor;
            gone->set_value();
        });
        before.push_back(monitor_->getEventHandler());
        dispatcher_->connectTokenEventHandlers(before);
        dispatcher_->connectInvalidTokenHandlers(invalid);
        monitor_->Subscribe({dispatcher_->getEventHandler()});
    }

    // The slot holding the named token; the stand-in names each reader after its token.
    CK_SLOT_ID slotNamed(const std::string& name) const {
        for (const auto& slot : module_->getSlots(true)) {
            const auto token = slot->getToken();
            if (token && token->getReaderName().ends_with(" " + name)) return slot->getId();
        }
        ADD_FAILURE() << "no slot holds " << name;
        return ~CK_SLOT_ID{0};
    }

    Backend::Types::TokenEvent nextEvent() {
        Backend::Types::TokenEvent event;
        EXPECT_EQ(monitor_->WaitForTokenEvents(event), Backend::StatusCode::Success);
        return event;
    }

    // The program's shutdown order: finalise the module, then stop the
    // monitor. Then wait until the detached monitoring thread has returned
    // (it holds the last reference), so the next test starts on a clean module.
    void shutDown() {
        if (!monitor_) return;
        if (module_->isInitialized()) module_->finalize();
        monitor_->Stop();
        monitor_.reset();
        dispatcher_.reset();
        module_.reset();
        monitorGone_.get_future().wait();
    }

    // First, so it outlives every backend thread that may still log.
    LogCapture log_;
    std::filesystem::path folder_;
    std::shared_ptr<zorvana::pkcs11::Pkcs11> module_;
    std::shared_ptr<Backend::Store> store_ = std::make_shared<Backend::Store>();
    std::shared_ptr<Backend::Dispatcher> dispatcher_;
    std::shared_ptr<Backend::TokenMonitor> monitor_;
    std::promise<void> monitorGone_;
};
