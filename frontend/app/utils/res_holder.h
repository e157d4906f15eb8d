// What a background call brings back to the GUI thread: its value or the
// exception it threw. Copyable, because a future hands out copies of its
// result; default-constructible, because the thread pool's task keeps one
// before the call has run.
#pragma once

#include <exception>
#include <optional>
#include <stdexcept>
#include <utility>

#if defined(__SANITIZE_THREAD__)
#include <sanitizer/tsan_interface.h>
#endif

namespace Utils {

namespace detail {

// Qt hands a task from the GUI thread to a pool thread, and its result back,
// under its own locks, which the thread sanitizer cannot see in an
// uninstrumented Qt. These mark both hand-overs for it (and do nothing in
// other builds): the GUI thread hands a task over once its captures are
// complete and the pool thread receives it before running it; the worker
// publishes once the holder is complete, take() receives before reading.
inline char taskHandOver;
inline char resultHandOver;
inline void handOver([[maybe_unused]] char& point)
{
#if defined(__SANITIZE_THREAD__)
    __tsan_release(&point);
#endif
}
inline void receive([[maybe_unused]] char& point)
{
#if defined(__SANITIZE_THREAD__)
    __tsan_acquire(&point);
#endif
}
inline void publishResult() { handOver(resultHandOver); }
inline void receiveResult() { receive(resultHandOver); }

}  // namespace detail

template <typename R>
class ResHolder {
public:
    ResHolder() = default;
    explicit ResHolder(R result) : value(std::move(result)) {}
    explicit ResHolder(std::exception_ptr thrown) : error(std::move(thrown)) {}

    // Rethrows the call's exception, or moves the value out. The value can be
    // taken once: a holder without one throws "Result already moved".
    R take()
    {
        detail::receiveResult();
        if (error) std::rethrow_exception(error);
        if (!value) throw std::runtime_error("Result already moved");
        R result = std::move(*value);
        value.reset();
        return result;
    }

private:
    std::optional<R> value;
    std::exception_ptr error;
};

// A call without result carries back only its exception.
template <>
class ResHolder<void> {
public:
    ResHolder() = default;
    explicit ResHolder(std::exception_ptr thrown) : error(std::move(thrown)) {}

    // Rethrows the call's exception, if it threw.
    void take()
    {
        detail::receiveResult();
        if (error) std::rethrow_exception(error);
    }

private:
    std::exception_ptr error;
};

}  // namespace Utils
