// What the object dialogs (deletion, export, import) share of the dialog
// flow: the waiting overlay, the "Unknown error" status, and watching a
// background call whose result comes back to the dialog on the GUI thread.
#pragma once

#include "backend/source/log.h"
#include "frontend/app/utils/res_holder.h"
#include "frontend/primitives/dialog.h"
#include "frontend/primitives/status_dialog_page.h"

#include <QFuture>
#include <QFutureWatcher>

#include <utility>

namespace ObjectDialogs {

// The status shown for a failure the dialog does not name.
Primitives::StatusDialogPage::Status unknownError();

// Covers the dialog's pages with a spinner and `text` while a call runs.
void showWaiting(Primitives::Dialog& dialog, const QString& header, const QString& text);

// Hands the call's result holder to `handler` on the GUI thread once the call
// ends. The watcher is a child of the dialog: a dialog that is gone by then
// never sees the result. `handler` shows what failed itself; whatever still
// escapes it is logged and kept inside the slot. The watcher is deleted later.
template <typename R, typename Handler>
void whenFinished(Primitives::Dialog& dialog, QFuture<Utils::ResHolder<R>> future, Handler handler)
{
    auto* watcher = new QFutureWatcher<Utils::ResHolder<R>>(&dialog);
    QObject::connect(watcher, &QFutureWatcherBase::finished, watcher, [watcher, handler = std::move(handler)]() mutable {
        try {
            handler(watcher->result());
        } catch (...) {
            Backend::log("An object dialog could not show a result");
        }
        watcher->deleteLater();
    });
    watcher->setFuture(future);
}

} // namespace ObjectDialogs
