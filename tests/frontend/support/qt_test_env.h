// What window tests share: the catalogue switch and where screenshots go.
#pragma once

#include <QString>

class QWidget;

namespace TestEnv {

// Texts as English message ids (no catalogue), the default of every test.
void useMessageIds();
// Texts from the real Russian catalogue built beside the programs.
void useRussianCatalogue();

// Saves the widget's picture as <build>/screenshots/<name>.png, in place of
// any older one; fails the test unless a non-empty file was written. Returns
// the path. (FrontendTest::saveSettled lets the widget come to rest first.)
QString saveScreenshot(QWidget& widget, const QString& name);

} // namespace TestEnv
