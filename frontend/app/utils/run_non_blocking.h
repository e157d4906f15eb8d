// Runs a call that may block (most backend calls do: they talk to a token)
// on Qt's global thread pool. Whatever the call returns or throws comes back
// in a ResHolder; nothing reaches Qt's own exception transport, so a future
// watcher on the GUI thread always gets a result to take.
//
// The callable and its arguments are copied into the task: capture by value
// what the worker needs and never a widget.
#pragma once

#include "frontend/app/utils/res_holder.h"
#include "frontend/app/utils/sanitizer_hand_over.h"

#include <QFuture>
#include <QFutureInterface>
#include <QRunnable>
#include <QThreadPool>

#include <exception>
#include <tuple>
#include <type_traits>
#include <utility>

namespace Utils {

template <typename F, typename... Args>
using NonBlockingResult = std::remove_cvref_t<std::invoke_result_t<std::decay_t<F>&, std::decay_t<Args>&...>>;

namespace detail {

// One call on the pool and the promise its future is made from, started the
// way QtConcurrent::run starts its tasks (a waiting future may also run it
// on its own thread). QtConcurrent builds its task inside the call that
// starts it, which leaves no point to mark the hand-over of a fully built
// task; this one is handed over after its last write and received first
// thing on the thread that runs it.
template <typename R, typename Call>
class PoolCall final : public QRunnable {
public:
    explicit PoolCall(Call call) : call(std::move(call)) {}

    // Queues the call on `pool`; the pool deletes it once it has run.
    QFuture<ResHolder<R>> start(QThreadPool* pool)
    {
        promise.setThreadPool(pool);
        promise.setRunnable(this);
        promise.reportStarted();
        QFuture<ResHolder<R>> future = promise.future();
        handOver(this);
        pool->start(this);
        return future;
    }

private:
    void run() override
    {
        receive(this);
        if (!promise.isCanceled()) {
            const ResHolder<R> outcome = invoke();
            promise.reportResult(outcome);
        }
        promise.reportFinished();
    }

    ResHolder<R> invoke()
    {
        try {
            if constexpr (std::is_void_v<R>) {
                call();
                return ResHolder<R>();
            } else {
                return ResHolder<R>(call());
            }
        } catch (...) {
            return ResHolder<R>(std::current_exception());
        }
    }

    QFutureInterface<ResHolder<R>> promise;
    Call call;
};

}  // namespace detail

template <typename F, typename... Args>
QFuture<ResHolder<NonBlockingResult<F, Args...>>> runNonBlocking(F&& f, Args&&... args)
{
    using R = NonBlockingResult<F, Args...>;
    auto call = [function = std::forward<F>(f),
                 arguments = std::tuple<std::decay_t<Args>...>(std::forward<Args>(args)...)]() mutable -> R {
        return std::apply(function, arguments);
    };
    return (new detail::PoolCall<R, decltype(call)>(std::move(call)))->start(QThreadPool::globalInstance());
}

}  // namespace Utils
