// The container of every dialog: a stack of pages (the last pushed is shown,
// "back" returns to the one below) and above it at most one overlay, a status
// page or a nested dialog. Pages and overlays that leave are deleted later
// through the event loop, so a page may ask to leave from its own handler.
#pragma once

#include "frontend/primitives/status_dialog_page.h"

#include <QWidget>

class QStackedWidget;

namespace Primitives {

class DialogPage;

class Dialog : public QWidget {
    Q_OBJECT
public:
    explicit Dialog(QWidget* parent = nullptr);

    // Shows the page on top of the stack; an overlay goes away.
    void pushPage(DialogPage* page);
    // Shows the widget (a nested dialog, say) as the overlay and takes it
    // over; the previous overlay is deleted later. Showing the overlay that is
    // shown already does nothing.
    void showWidget(QWidget* widget);
    // Leaves the overlay: the pages show as they were.
    void showPages();
    // Shows a status page as the overlay; its back and close requests act
    // like a pushed page's.
    void showStatusPage(StatusDialogPage* page);
    // A status page with one "Close" button that closes the dialog.
    void showStatus(const QString& header, const StatusDialogPage::Status& status);

    // The page on top of the stack (null when there is none).
    DialogPage* currentPage() const;
    int pageCount() const;
    // The overlay shown (null while the pages show).
    QWidget* overlay() const;

signals:
    // The dialog is finished: its host closes it (and an owning dialog
    // decides what a nested one's end means).
    void closeRequested();

public slots:
    void onClose();
    // Leaves the overlay, else drops the top page; asks to close once no
    // page is left.
    void onBack();

private:
    void connectPage(DialogPage* page);

    QStackedWidget* outerStack;
    QStackedWidget* pageStack;
};

} // namespace Primitives
