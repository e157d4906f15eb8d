// What the administration tests share: the backend over the stand-in's demo
// tokens and token kinds for the whole process, waiting for a dialog's result page, finding
// a button by its text and saving a dialog as the side panel shows it.
#pragma once

#include "backend/backend_interface.h"
#include "frontend/primitives/circular_waiting.h"
#include "frontend/primitives/dialog.h"
#include "frontend/primitives/helm_params.h"
#include "frontend/primitives/label.h"
#include "frontend/primitives/status_dialog_page.h"
#include "frontend/primitives/text_button.h"
#include "tests/backend/interface/interface_support.h"
#include "tests/frontend/support/qt_test_env.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QPalette>
#include <QTest>
#include <QThreadPool>

#include <gtest/gtest.h>

#include <functional>
#include <memory>

namespace AdminTest {

class DemoBackend : public testing::Environment {
public:
    void SetUp() override
    {
        folders = std::make_unique<interface_test::Folders>();
        // Both sets: the demo tokens and the token kinds (the flash model among them).
        interface_test::tool({"demo"});
        interface_test::tool({"kinds"});
        ASSERT_NO_THROW(Backend::initBackend());
    }

    void TearDown() override
    {
        // Background calls of the dialogs end before the backend stops.
        QThreadPool::globalInstance()->waitForDone();
        EXPECT_NO_THROW(Backend::deinitBackend());
        folders.reset();
    }

private:
    std::unique_ptr<interface_test::Folders> folders;
};

// Processes events until the predicate holds or 20 s passed.
inline bool waitUntil(const std::function<bool()>& done)
{
    QElapsedTimer timer;
    timer.start();
    while (!done()) {
        if (timer.elapsed() > 20000) return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
    return true;
}

// The status page over the dialog once the waiting one has gone; null after 20 s.
inline Primitives::StatusDialogPage* resultPage(Primitives::Dialog& dialog)
{
    Primitives::StatusDialogPage* page = nullptr;
    waitUntil([&] {
        page = dynamic_cast<Primitives::StatusDialogPage*>(dialog.overlay());
        return page != nullptr && dynamic_cast<Primitives::CircularWaiting*>(page->picture()) == nullptr;
    });
    return page;
}

inline QString resultText(Primitives::Dialog& dialog)
{
    Primitives::StatusDialogPage* page = resultPage(dialog);
    return page != nullptr && page->textLabel() != nullptr ? page->textLabel()->text() : QString("(no result)");
}

inline Primitives::TextButton* button(QWidget& parent, const QString& text)
{
    for (auto* candidate : parent.findChildren<Primitives::TextButton*>())
        if (candidate->text() == text && candidate->isVisibleTo(&parent)) return candidate;
    return nullptr;
}

inline void show(Primitives::Dialog& dialog)
{
    QPalette white;
    white.setBrush(QPalette::Window, HelmParams::instance().color(0));
    dialog.setPalette(white);
    dialog.resize(384, 760);
    dialog.show();
}

inline void save(QWidget& widget, const QString& name)
{
    for (int i = 0; i < 8; ++i) {
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QCoreApplication::processEvents();
    }
    QTest::qWait(300);
    TestEnv::saveScreenshot(widget, name);
}

} // namespace AdminTest
