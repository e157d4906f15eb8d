// What the window hosts over its content: one dialog at a time in the side
// panel, one message box at a time, and the dim overlay behind both.
#include "frontend/app/main_window.h"

#include "backend/log.h"
#include "frontend/app/main_window_openers.h"
#include "frontend/common/translation.h"
#include "frontend/primitives/dialog.h"
#include "frontend/primitives/message_box.h"
#include "frontend/primitives/side_panel.h"
#include "frontend/primitives/smart_property_animation.h"

#include <QPointer>

void MainWindow::showDialog(Primitives::Dialog* newDialog, std::optional<Backend::Types::tid_t> token)
{
    if (newDialog == nullptr) return;
    dialogToken = token;
    setDimmed(true);
    sidePanel->raise();
    sidePanel->setWidget(newDialog);
    sidePanel->showPanel();
    dialog = newDialog;
    connect(newDialog, &Primitives::Dialog::closeRequested, this, &MainWindow::closeDialog);
}

void MainWindow::closeDialog()
{
    dialogToken.reset();
    if (messageBox == nullptr) setDimmed(false);

    // The action deletes the dialog it was meant for. When another dialog
    // came in while the panel slid out, the panel ends its run hidden: show
    // it again for the new one.
    const QPointer<QWidget> leaving = dialog;
    auto onHidden = [this, leaving] {
        if (dialog == leaving) {
            dialog = nullptr;
        } else if (dialog != nullptr) {
            sidePanel->show();
        }
        if (leaving) leaving->deleteLater();
    };
    if (sidePanel->isVisible()) {
        sidePanel->hidePanel(onHidden);
    } else {
        onHidden();
    }
}

void MainWindow::showMessage(const QString& text, const QString& title, bool offerChange)
{
    if (messageBox != nullptr) return;
    setDimmed(true);
    showMessageBox(text, title, offerChange);
    messageBox->show();
    messageBox->raise();
}

void MainWindow::showMessageBox(const QString& text, const QString& title, bool offerChange)
{
    using Policy = Primitives::MessageBox::ButtonPolicy;
    messageBox = new Primitives::MessageBox(this, text, title);
    connect(messageBox, &Primitives::MessageBox::closeMessageBox, this, &MainWindow::closeMessageBox);
    if (!offerChange) {
        messageBox->addCloseButton(translateToQString("OK"), Policy{QSizePolicy::Fixed, QSizePolicy::Fixed});
        return;
    }
    const Policy wide{QSizePolicy::Expanding, QSizePolicy::Preferred};
    messageBox->addCloseButton(translateToQString("Close"), wide);
    Primitives::TextButton* change = messageBox->addButton(translateToQString("Change"), wide);
    connect(change, &QAbstractButton::clicked, this, [this] {
        // The dim stays on for the dialog that replaces the box (if one opens).
        const bool opened = openChangeUserPin();
        if (messageBox != nullptr) messageBox->deleteLater();
        messageBox = nullptr;
        if (!opened) setDimmed(false);
    });
}

void MainWindow::closeMessageBox()
{
    setDimmed(false);
    if (messageBox != nullptr) messageBox->deleteLater();
    messageBox = nullptr;
}

bool MainWindow::openChangeUserPin()
{
    if (!currentToken) return false;
    try {
        Primitives::Dialog* change = Openers::createChangeUserPinDialog(*currentToken);
        showDialog(change, currentToken);
        return change != nullptr;
    } catch (const std::exception& e) {
        Backend::log("Opening the User PIN change failed", e.what());
        return false;
    }
}

void MainWindow::showAbout()
{
    try {
        showDialog(Openers::createAboutDialog(), std::nullopt);
    } catch (const std::exception& e) {
        Backend::log("Opening About failed", e.what());
    }
}

void MainWindow::showSettings()
{
    try {
        showDialog(Openers::createSettingsDialog(), std::nullopt);
    } catch (const std::exception& e) {
        Backend::log("Opening Settings failed", e.what());
    }
}

void MainWindow::setDimmed(bool on)
{
    dimAnimation->animateToState(on ? 1 : 0);
    if (on) {
        overlay->setFixedSize(size());
        overlay->raise();
        overlay->show();
    }
}
