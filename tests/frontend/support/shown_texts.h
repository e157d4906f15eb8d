// Whether the texts a widget shows look finished: every label's text fits
// (none cut at the bottom or at the side, none running out of the widgets
// that hold it) and no label or button shows a message the catalogue in use
// would translate.
#pragma once

#include <QStringList>

#include <gtest/gtest.h>

class QWidget;

namespace FrontendTest {

// What is wrong with each visible, non-empty label below `root`, one line a
// label ("\"text\" cut at the bottom"); empty when every text fits. Lay the
// widget out first (settle).
QStringList cutTexts(QWidget& root);
// For EXPECT_TRUE: success when every text below `root` fits, else a
// failure naming each label cut (or saying that no text is shown).
testing::AssertionResult textsFit(QWidget& root);

// The visible label and button texts below `root` that are message ids the
// installed catalogue translates: shown untranslated.
QStringList untranslatedTexts(QWidget& root);
// For EXPECT_TRUE: success when texts are shown and none is left
// untranslated.
testing::AssertionResult textsTranslated(QWidget& root);

} // namespace FrontendTest
