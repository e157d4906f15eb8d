// Collects the texts passed to the backend's logging hook while it lives.
#pragma once

#include "backend/log.h"

#include <algorithm>
#include <mutex>
#include <string>
#include <vector>

// While it lives, it replaces the backend's log sink with one that stores each text, and its
// destructor puts back the sink it replaced. Nested captures therefore have to end in the reverse
// order of their creation.
class LogCapture {
public:
    LogCapture() {
        // setLogSink returns the sink being replaced, which is kept for the destructor. The lambda
        // captures this, which is why copying is deleted below.
        previous_ = Backend::setLogSink([this](std::string_view text, const std::source_location&) {
            // Appends under the mutex, so sink calls from other threads do not race with texts().
            std::lock_guard lock(mutex_);
            texts_.emplace_back(text);
        });
    }
    ~LogCapture() { Backend::setLogSink(std::move(previous_)); }
    LogCapture(const LogCapture&) = delete;
    LogCapture& operator=(const LogCapture&) = delete;

    // Returns a copy taken under the lock, so callers can read it while logging goes on.
    std::vector<std::string> texts() const {
        std::lock_guard lock(mutex_);
        return texts_;
    }
    // Compares whole texts, not substrings.
    bool contains(const std::string& text) const {
        const auto all = texts();
        return std::find(all.begin(), all.end(), text) != all.end();
    }

private:
    // Mutable so that the const readers can lock it.
    mutable std::mutex mutex_;
    std::vector<std::string> texts_;
    Backend::LogSink previous_;
};
