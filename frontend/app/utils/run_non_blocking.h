// Runs a call that may block (most backend calls do: they talk to a token)
// on Qt's global thread pool. Whatever the call returns or throws comes back
// in a ResHolder; nothing reaches Qt's own exception transport, so a future
// watcher on the GUI thread always gets a result to take.
//
// The callable and its arguments are copied into the task: capture by value
// what the worker needs and never a widget.
#pragma once

#include "frontend/app/utils/res_holder.h"

#include <QFuture>
#include <QThreadPool>
#include <QtConcurrent/QtConcurrentRun>

#include <exception>
#include <functional>
#include <tuple>
#include <type_traits>
#include <utility>

namespace Utils {

template <typename F, typename... Args>
using NonBlockingResult = std::remove_cvref_t<std::invoke_result_t<std::decay_t<F>&, std::decay_t<Args>&...>>;

template <typename F, typename... Args>
QFuture<ResHolder<NonBlockingResult<F, Args...>>> runNonBlocking(F&& f, Args&&... args)
{
    using R = NonBlockingResult<F, Args...>;
    auto task = [call = std::forward<F>(f),
                 arguments = std::tuple<std::decay_t<Args>...>(std::forward<Args>(args)...)]() mutable -> ResHolder<R> {
        detail::receive(detail::taskHandOver);
        ResHolder<R> holder = [&] {
            try {
                if constexpr (std::is_void_v<R>) {
                    std::apply(call, arguments);
                    return ResHolder<R>();
                } else {
                    return ResHolder<R>(std::apply(call, arguments));
                }
            } catch (...) {
                return ResHolder<R>(std::current_exception());
            }
        }();
        detail::publishResult();
        return holder;
    };
    detail::handOver(detail::taskHandOver);
    return QtConcurrent::run(QThreadPool::globalInstance(), std::move(task));
}

}  // namespace Utils
