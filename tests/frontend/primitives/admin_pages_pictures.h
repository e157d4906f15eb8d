// Saves a dialog page as the side panel shows it (384 pixels wide, white),
// inside a Dialog, in Russian when the caller installed the catalogue.
#pragma once

#include "frontend/primitives/dialog.h"
#include "frontend/primitives/dialog_page.h"
#include "frontend/primitives/helm_params.h"
#include "tests/frontend/support/qt_test_env.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <QPalette>
#include <QTest>

#include <gtest/gtest.h>

#include <functional>

namespace AdminPagesPictures {

inline void save(Primitives::DialogPage* page, const QString& name, int height = 720,
                 const std::function<void()>& prepare = {})
{
    Primitives::Dialog dialog;
    dialog.pushPage(page);
    QPalette white;
    white.setBrush(QPalette::Window, HelmParams::instance().color(0));
    dialog.setPalette(white);
    dialog.resize(384, height);
    dialog.show();
    if (prepare) prepare();
    // Labels settle their wrapped height over a few layout passes; animations end.
    for (int i = 0; i < 8; ++i) {
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QCoreApplication::processEvents();
    }
    QTest::qWait(300);
    const QString path = TestEnv::saveScreenshot(dialog, name);
    EXPECT_GT(QFileInfo(path).size(), 0) << path.toStdString();
}

} // namespace AdminPagesPictures
