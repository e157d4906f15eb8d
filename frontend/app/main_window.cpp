// The window's construction and end: the header, the backend start, the token
// area (preview or token list and side menu) and the dialog host.
#include "frontend/app/main_window.h"

#include "backend/backend_interface.h"
#include "backend/log.h"
#include "frontend/primitives/app_header.h"
#include "frontend/primitives/backend_error.h"
#include "frontend/primitives/helm_params.h"
#include "frontend/primitives/layout_animation_delegate.h"
#include "frontend/primitives/preview.h"
#include "frontend/primitives/shadow.h"
#include "frontend/primitives/side_panel.h"
#include "frontend/primitives/smart_property_animation.h"
#include "frontend/primitives/token_list.h"
#include "frontend/primitives/token_management_panel.h"

#include <QHBoxLayout>
#include <QPalette>
#include <QResizeEvent>
#include <QStackedLayout>
#include <QThreadPool>
#include <QVBoxLayout>

namespace {

// Set by the constructor and cleared by the destructor only while it still points at this window.
MainWindow* theWindow = nullptr;

// Length of the dim fade; the same animation runs it in both directions.
constexpr int kDimMs = 400;
// Palette index of the dim colour; its transparent end keeps the hue and only zeroes the alpha.
constexpr int kDimColorId = 31;

} // namespace

MainWindow* getMainWindow()
{
    return theWindow;
}

MainWindow::MainWindow()
    : QWidget(nullptr)
{
    QPalette windowPalette;
    windowPalette.setBrush(QPalette::All, QPalette::Window, QBrush(HelmParams::instance().color(0)));
    setPalette(windowPalette);
    setAutoFillBackground(true);
    setMinimumSize(HelmParams::scaled(1024), HelmParams::scaled(640));
    // Assigned before initBackend, so getMainWindow already returns this window while the backend
    // starts, and also when it fails.
    theWindow = this;

    mainLayout = new QVBoxLayout(this);
    mainLayout->setContentsMargins(0, 0, 0, 0);
    mainLayout->setSpacing(0);

    header = new Primitives::AppHeader(false, this);
    mainLayout->addWidget(header);
    connect(header->aboutButton, &QAbstractButton::clicked, this, &MainWindow::showAbout);
    // Created before the backend starts because buildTokenArea takes it. On failure no layout owns
    // it yet, so the failure branch deletes it.
    auto* shadow = new Primitives::Shadow();

    try {
        Backend::initBackend();
    } catch (const Backend::BackendInterfaceException& e) {
        Backend::log("initBackend failed", e.what());
        delete shadow;
        // backendStarted stays false on this path, so the destructor skips deinitBackend, and the
        // token area, monitor connections and monitor start are all skipped.
        mainLayout->addWidget(new Primitives::BackendError());
        header->settingsButton->hide();
        // About stays offered, so the dialog host is built here too.
        buildDialogHost();
        header->raise();
        return;
    }
    backendStarted = true;
    try {
        // A failing read only leaves the header's mode as it was; the window still builds.
        header->setControlMode(Backend::isGodMode());
    } catch (const std::exception& e) {
        Backend::log("isGodMode failed", e.what());
    }

    buildTokenArea(shadow);
    buildDialogHost();
    connect(header->settingsButton, &QAbstractButton::clicked, this, &MainWindow::showSettings);
    connect(this, &MainWindow::godModeChanged, this, [this] {
        try {
            header->setControlMode(Backend::isGodMode());
        } catch (const std::exception& e) {
            Backend::log("isGodMode failed", e.what());
        }
    });
    connect(this, &MainWindow::tokenUpdated, this, &MainWindow::onCurrentTokenUpdated);
    connectMonitor();
    header->raise();
    // Started only after every monitor signal is connected, so no token event is emitted before
    // its slot exists.
    monitor.start();
}

void MainWindow::buildTokenArea(QWidget* shadow)
{
    preview = new Primitives::Preview(this);
    managementPanel = new Primitives::TokenManagementPanel(this);
    managementPanel->hide();

    // The preview stays as the first content when the token list is empty or cannot be read.
    QWidget* firstContent = preview;
    try {
        if (!Backend::getTokenList().empty()) {
            preview->hide();
            managementPanel->show();
            firstContent = managementPanel;
        }
    } catch (const std::exception& e) {
        Backend::log("getTokenList failed", e.what());
    }
    contentSwitcher = new Primitives::LayoutAnimationDelegate(mainLayout, firstContent);

    managementLayout = new QHBoxLayout(managementPanel);
    managementLayout->setContentsMargins(0, 0, 0, 0);
    managementLayout->setSpacing(0);
    tokenList = new Primitives::TokenList({});
    managementLayout->addWidget(tokenList);
    connect(tokenList, &Primitives::TokenList::tokenChoosen, this, &MainWindow::onTokenChoosen);

    // The shadow lies over the content, just under the header.
    auto* stack = new QStackedLayout();
    mainLayout->addLayout(stack);
    stack->addWidget(shadow);
    stack->addWidget(contentSwitcher);
    // StackAll keeps every widget of the stack visible at once, so the shadow overlaps the content
    // instead of replacing it.
    stack->setStackingMode(QStackedLayout::StackAll);
}

void MainWindow::buildDialogHost()
{
    overlay = new QWidget(this);
    overlay->setObjectName("dimOverlay");
    overlay->setAutoFillBackground(true);
    QColor transparent = HelmParams::instance().color(kDimColorId);
    transparent.setAlpha(0);
    dimAnimation = new Primitives::SmartPropertyAnimation(
        this, "dimColor", kDimMs, {{0, transparent}, {1, HelmParams::instance().color(kDimColorId)}});
    // Hidden only once the fade-out has run, so that it stays visible.
    connect(dimAnimation, &QAbstractAnimation::finished, this, [this] {
        // The end value tells which way the last run went: alpha 0 means a fade-out, after which
        // the overlay is hidden; after a fade-in it stays shown.
        if (dimAnimation->endValue().value<QColor>().alpha() == 0) overlay->hide();
    });
    // Puts the animation at its transparent key, so the first dim fades in from nothing.
    dimAnimation->setStateImmediately(0);
    overlay->setFixedSize(size());
    overlay->hide();

    sidePanel = new Primitives::SidePanel(this);
    connect(sidePanel, &Primitives::SidePanel::closePanelRequested, this, &MainWindow::closeDialog);
}

void MainWindow::connectMonitor()
{
    // Queued because the monitor emits from its own thread; the slots then run on the GUI thread.
    connect(&monitor, &Utils::TokenMonitor::tokenAdded, this, &MainWindow::onTokenAdded, Qt::QueuedConnection);
    connect(&monitor, &Utils::TokenMonitor::tokenRemoved, this, &MainWindow::onTokenRemoved, Qt::QueuedConnection);
    connect(&monitor, &Utils::TokenMonitor::tokenUpdated, this, &MainWindow::onTokenUpdated, Qt::QueuedConnection);
    // A login change refreshes the menu in place (keepPage true) and does not rebuild it.
    connect(
        &monitor, &Utils::TokenMonitor::loginStateUpdate, this, [this] { updateMenuChoose(true); },
        Qt::QueuedConnection);
}

MainWindow::~MainWindow()
{
    // Dialog and page workers reach the backend and this window (through
    // getMainWindow): none may outlive either.
    QThreadPool::globalInstance()->waitForDone();
    if (backendStarted) {
        try {
            Backend::deinitBackend();
        } catch (...) {
            Backend::log("deinitBackend failed");
        }
    }
    if (theWindow == this) theWindow = nullptr;
    // The monitor member joins its thread after this body, which the stop
    // above has ended.
}

void MainWindow::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    // The null check covers resize events before buildDialogHost has created the overlay.
    if (overlay != nullptr) overlay->setFixedSize(event->size());
}

QColor MainWindow::dimColor() const
{
    return dimColor_;
}

void MainWindow::setDimColor(const QColor& color)
{
    // Called by the dim animation through the dimColor property, so the overlay must exist before
    // the animation runs; buildDialogHost creates it first.
    QPalette overlayPalette = overlay->palette();
    overlayPalette.setBrush(QPalette::All, QPalette::Window, QBrush(color));
    overlay->setPalette(overlayPalette);
    dimColor_ = color;
}
