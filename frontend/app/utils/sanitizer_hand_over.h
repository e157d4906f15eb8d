// Hand-overs between threads that the thread sanitizer cannot see by itself.
// Qt passes a task to a pool thread, and its result back through a future,
// under its own locks; in a Qt not built with the sanitizer those leave no
// trace, so the sanitizer would take every such hand-over for a race. The
// marks here tell it where the hand-overs really happen. In other builds they
// are empty and HandedOver<T> is a plain T.
#pragma once

#include <type_traits>
#include <utility>

#if defined(__SANITIZE_THREAD__)
#include <sanitizer/tsan_interface.h>
#endif

namespace Utils::detail {

// Everything this thread wrote before is visible to the thread that next
// receives at the same address.
inline void handOver([[maybe_unused]] const void* point)
{
#if defined(__SANITIZE_THREAD__)
    __tsan_release(const_cast<void*>(point));
#endif
}

// Receives what was handed over at this address before.
inline void receive([[maybe_unused]] const void* point)
{
#if defined(__SANITIZE_THREAD__)
    __tsan_acquire(const_cast<void*>(point));
#endif
}

// A value that Qt copies and destroys on whichever thread it pleases (a
// result in a future's store): each copy receives from its source before
// reading it, each object hands itself over after every write, and its
// destruction receives first. So the copy the worker writes into the store,
// the copies the GUI thread reads out of it and the store's clean-up on
// either thread are ordered for the sanitizer as Qt's locks order them.
template <typename T>
class HandedOver {
public:
    HandedOver() { handOver(this); }
    explicit HandedOver(T initial) : value(std::move(initial)) { handOver(this); }

    HandedOver(const HandedOver& other) : value(other.received())
    {
        handOver(&other);
        handOver(this);
    }
    HandedOver(HandedOver&& other) noexcept(std::is_nothrow_move_constructible_v<T>) : value(std::move(other.received()))
    {
        handOver(&other);
        handOver(this);
    }
    HandedOver& operator=(const HandedOver& other)
    {
        if (this != &other) {
            received() = other.received();
            handOver(&other);
        }
        handOver(this);
        return *this;
    }
    HandedOver& operator=(HandedOver&& other) noexcept(std::is_nothrow_move_assignable_v<T>)
    {
        if (this != &other) {
            received() = std::move(other.received());
            handOver(&other);
        }
        handOver(this);
        return *this;
    }
    ~HandedOver() { receive(this); }

    // Calls `f` with the value, handing the object over afterwards even when
    // `f` throws.
    template <typename F>
    decltype(auto) use(F&& f)
    {
        struct HandOverAtEnd {
            const HandedOver* self;
            ~HandOverAtEnd() { handOver(self); }
        } atEnd{this};
        return std::forward<F>(f)(received());
    }

private:
    T& received()
    {
        receive(this);
        return value;
    }
    const T& received() const
    {
        receive(this);
        return value;
    }

    T value;
};

}  // namespace Utils::detail
