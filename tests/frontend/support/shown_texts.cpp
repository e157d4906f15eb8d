#include "tests/frontend/support/shown_texts.h"

#include "frontend/common/translation.h"
#include "frontend/primitives/label.h"
#include "frontend/primitives/text_button.h"

#include <QAbstractScrollArea>
#include <QFontMetrics>
#include <QRegularExpression>
#include <QWidget>

#include <algorithm>

namespace FrontendTest {

namespace {

// The height a label needs so that no glyph is cut: its laid-out height,
// less the rows under the lowest glyph of a one-line text that the font
// keeps free anyway (a button may be one pixel lower than the font's line).
int inkHeight(const Primitives::Label& label)
{
    const int laidOut = label.hasHeightForWidth() ? label.heightForWidth(label.width()) : label.sizeHint().height();
    QString plain = label.text();
    plain.remove(QRegularExpression("<[^>]*>"));
    if (plain.contains('\n') || label.text().contains("<br")) return laidOut;
    const QFontMetrics metrics(label.font());
    const int freeRows = metrics.descent() - (metrics.tightBoundingRect(plain).bottom() + 1);
    return laidOut - std::max(0, freeRows);
}

// Whether every widget from the label's parent up to `root` (and the window)
// holds the whole label; inside a scroll area only the part up to the area
// counts, since the area shows the rest on scrolling.
bool shownWhole(const QWidget& label, const QWidget& root)
{
    for (const QWidget* parent = label.parentWidget(); parent != nullptr; parent = parent->parentWidget()) {
        if (qobject_cast<const QAbstractScrollArea*>(parent->parentWidget()) != nullptr) return true; // a viewport
        const QRect inParent(label.mapTo(parent, QPoint(0, 0)), label.size());
        if (!parent->rect().contains(inParent)) return false;
        if (parent == &root || parent->isWindow()) break;
    }
    const QRect inWindow(label.mapTo(label.window(), QPoint(0, 0)), label.size());
    return label.window()->rect().contains(inWindow);
}

} // namespace

QStringList cutTexts(QWidget& root)
{
    QStringList cut;
    for (const Primitives::Label* label : root.findChildren<Primitives::Label*>()) {
        if (!label->isVisibleTo(root.window()) || label->text().isEmpty()) continue;
        const QString shown = "\"" + label->text() + "\"";
        if (label->height() < inkHeight(*label)) cut << shown + " cut at the bottom";
        if (label->width() < label->minimumSizeHint().width()) cut << shown + " cut at the side";
        if (!shownWhole(*label, root)) cut << shown + " runs out of its box";
    }
    return cut;
}

namespace {

// Visible labels with text below `root`: a page that shows none cannot pass
// for one whose texts fit.
int shownLabels(QWidget& root)
{
    int shown = 0;
    for (const Primitives::Label* label : root.findChildren<Primitives::Label*>())
        shown += label->isVisibleTo(root.window()) && !label->text().isEmpty() ? 1 : 0;
    return shown;
}

} // namespace

testing::AssertionResult textsFit(QWidget& root)
{
    if (shownLabels(root) == 0) return testing::AssertionFailure() << "no text is shown";
    const QStringList cut = cutTexts(root);
    if (cut.isEmpty()) return testing::AssertionSuccess();
    return testing::AssertionFailure() << cut.join('\n').toStdString();
}

QStringList untranslatedTexts(QWidget& root)
{
    QStringList texts;
    for (const Primitives::Label* label : root.findChildren<Primitives::Label*>())
        if (label->isVisibleTo(root.window())) texts << label->text();
    for (const Primitives::TextButton* button : root.findChildren<Primitives::TextButton*>())
        if (button->isVisibleTo(root.window())) texts << button->text();
    QStringList untranslated;
    for (const QString& text : texts) {
        if (!text.isEmpty() && translateToQString(text.toUtf8().constData()) != text) untranslated << "\"" + text + "\"";
    }
    return untranslated;
}

testing::AssertionResult textsTranslated(QWidget& root)
{
    if (shownLabels(root) == 0) return testing::AssertionFailure() << "no text is shown";
    const QStringList untranslated = untranslatedTexts(root);
    if (untranslated.isEmpty()) return testing::AssertionSuccess();
    return testing::AssertionFailure() << "shown untranslated: " << untranslated.join(", ").toStdString();
}

} // namespace FrontendTest
