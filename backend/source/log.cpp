#include "backend/log.h"

#include <memory>
#include <mutex>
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

LogSink setLogSink(LogSink sink) {
    auto replacement = std::make_shared<const LogSink>(std::move(sink));
    std::lock_guard lock(sinkMutex);
    auto previous = std::exchange(currentSink, std::move(replacement));
    return previous ? *previous : LogSink{};
}

}  // namespace Backend
