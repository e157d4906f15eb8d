#include "backend/log.h"

#include <memory>
#include <mutex>
#include <string>
#include <utility>

namespace Backend {
namespace {

std::mutex sinkMutex;
std::shared_ptr<const LogSink> currentSink;

}  // namespace

void log(std::string_view message, const std::source_location& where) noexcept {
    try {
        std::shared_ptr<const LogSink> sink;
        {
            std::lock_guard lock(sinkMutex);
            sink = currentSink;
        }
        if (sink && *sink) (*sink)(message, where);
    } catch (...) {
        // A failing sink must not turn a logged failure into a new one.
    }
}

void log(std::string_view message, std::string_view detail, const std::source_location& where) noexcept {
    try {
        std::string text;
        text.reserve(message.size() + 2 + detail.size());
        text.append(message).append(": ").append(detail);
        log(text, where);
    } catch (...) {
        log(message, where);  // no memory for the joined text: the fixed part still goes out
    }
}

LogSink setLogSink(LogSink sink) {
    auto replacement = std::make_shared<const LogSink>(std::move(sink));
    std::lock_guard lock(sinkMutex);
    auto previous = std::exchange(currentSink, std::move(replacement));
    return previous ? *previous : LogSink{};
}

}  // namespace Backend
