// The background step of a dialog: the backend calls run on Qt's global
// thread pool while the dialog shows its waiting page; the outcome comes back
// to the GUI thread as the worker's exception (null when it ran through). The
// watcher is a child of the dialog, so a dialog that is gone never hears of
// its worker, which still finishes its backend calls.
#pragma once

#include "backend/log.h"
#include "frontend/app/utils/run_non_blocking.h"

#include <QFutureWatcher>
#include <QObject>

#include <exception>
#include <functional>
#include <utility>

namespace Utils {

// `work` returns nothing and holds copies of what it needs (never a widget).
// Nothing `finished` throws leaves it: it is logged.
template <typename F>
void runDialogWorker(QObject* dialog, F&& work, std::function<void(std::exception_ptr failure)> finished)
{
    auto* watcher = new QFutureWatcher<ResHolder<void>>(dialog);
    QObject::connect(watcher, &QFutureWatcherBase::finished, watcher, [watcher, finished = std::move(finished)] {
        std::exception_ptr failure;
        try {
            watcher->result().take();
        } catch (...) {
            failure = std::current_exception();
        }
        watcher->deleteLater();
        try {
            finished(failure);
        } catch (...) {
            Backend::log("A dialog could not show the outcome of its background call");
        }
    });
    watcher->setFuture(runNonBlocking(std::forward<F>(work)));
}

}  // namespace Utils
