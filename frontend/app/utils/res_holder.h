// What a background call brings back to the GUI thread: its value or the
// exception it threw. Copyable, because a future hands out copies of its
// result; default-constructible, because the thread pool's task keeps one
// before the call has run.
#pragma once

#include <exception>
#include <optional>
#include <stdexcept>
#include <utility>

namespace Utils {

template <typename R>
class ResHolder {
public:
    ResHolder() = default;
    explicit ResHolder(R result) : value(std::move(result)) {}
    explicit ResHolder(std::exception_ptr thrown) : error(std::move(thrown)) {}

    // Rethrows the call's exception, or moves the value out. The value can be
    // taken once: a holder without one throws "Result already moved".
    R take() {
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
    void take() {
        if (error) std::rethrow_exception(error);
    }

private:
    std::exception_ptr error;
};

}  // namespace Utils
