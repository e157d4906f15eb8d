// What a background call brings back to the GUI thread: its value or the
// exception it threw. Copyable, because a future hands out copies of its
// result; default-constructible, because a result store may keep one before
// the call has run.
#pragma once

#include "frontend/app/utils/sanitizer_hand_over.h"

#include <exception>
#include <optional>
#include <stdexcept>
#include <utility>

namespace Utils {

template <typename R>
class ResHolder {
public:
    ResHolder() = default;
    explicit ResHolder(R result) : outcome(Outcome{std::move(result), nullptr}) {}
    explicit ResHolder(std::exception_ptr thrown) : outcome(Outcome{std::nullopt, std::move(thrown)}) {}

    // Rethrows the call's exception, or moves the value out. The value can be
    // taken once: a holder without one throws "Result already moved".
    R take()
    {
        return outcome.use([](Outcome& held) -> R {
            if (held.error) std::rethrow_exception(held.error);
            if (!held.value) throw std::runtime_error("Result already moved");
            R result = std::move(*held.value);
            held.value.reset();
            return result;
        });
    }

private:
    struct Outcome {
        std::optional<R> value;
        std::exception_ptr error;
    };
    detail::HandedOver<Outcome> outcome;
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
        error.use([](const std::exception_ptr& thrown) {
            if (thrown) std::rethrow_exception(thrown);
        });
    }

private:
    detail::HandedOver<std::exception_ptr> error;
};

}  // namespace Utils
