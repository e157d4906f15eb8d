/*
 * Styles a QLineEdit for dialogs: a rounded, filled field whose background colour is a Qt
 * property. Mouse and hover events set a visual state (0, 2 or 4). A SmartPropertyAnimation tweens
 * the "background" property toward that state's colour. Each step calls setBackground, which
 * rebuilds the style sheet. A placeholder is painted by hand whenever the text is empty.
 */
#include "frontend/primitives/dialog_line_edit.h"

#include "frontend/primitives/helm_params.h"
#include "frontend/primitives/smart_property_animation.h"
#include "frontend/primitives/text_utils.h"

#include <QEvent>
#include <QMouseEvent>
#include <QPainter>

namespace Primitives {

namespace {

// State 2 blends theme colour 13 over the base, state 4 blends colour 14, and any other state uses
// the base colour 23.
QColor stateBackground(int state)
{
    const HelmParams& theme = HelmParams::instance();
    switch (state) {
    case 2:
        return blendColors(theme.color(23), theme.color(13));
    case 4:
        return blendColors(theme.color(23), theme.color(14));
    default:
        return theme.color(23);
    }
}

QFont fieldFont()
{
    QFont font(HelmParams::instance().fontFamily());
    font.setPixelSize(HelmParams::scaled(14));
    // This weight value is passed straight to QFont::setWeight.
    font.setWeight(50);
    return font;
}

} // namespace

DialogLineEdit::DialogLineEdit(const QString& placeholder, QWidget* parent)
    : QLineEdit(parent)
    , placeholder_(placeholder)
{
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    setAttribute(Qt::WA_Hover);
    setFixedHeight(HelmParams::scaled(40));
    setFont(fieldFont());
    QPalette colours = palette();
    colours.setBrush(QPalette::All, QPalette::WindowText, HelmParams::instance().color(1));
    setPalette(colours);
    // The three target colours are computed once, at construction.
    backgroundAnimation = new SmartPropertyAnimation(
        this, "background", 200, {{0, stateBackground(0)}, {2, stateBackground(2)}, {4, stateBackground(4)}});
    // Set directly, because no animation has run yet and the style sheet needs a colour from the
    // start.
    background_ = stateBackground(0);
    updateStyleSheet();
}

QColor DialogLineEdit::background() const
{
    return background_;
}

void DialogLineEdit::setBackground(const QColor& colour)
{
    // Each animation step lands here, so the style sheet is rebuilt once per frame during a
    // transition.
    background_ = colour;
    updateStyleSheet();
}

QString DialogLineEdit::placeholder() const
{
    return placeholder_;
}

int DialogLineEdit::visualState() const
{
    return visualState_;
}

void DialogLineEdit::updateStyleSheet()
{
    // Padding, radius and the text colour are rebuilt every time along with the background,
    // because setting a style sheet replaces the whole previous one.
    setStyleSheet(QStringLiteral("QLineEdit {padding-left:%1px;padding-right:%1px;background: %2;color: %3;"
                                 "border-radius: %4px;}")
                      .arg(HelmParams::scaled(12))
                      .arg(background_.name(QColor::HexArgb))
                      .arg(HelmParams::instance().color(1).name(QColor::HexArgb))
                      .arg(HelmParams::scaled(8)));
}

void DialogLineEdit::setVisualState(int state)
{
    // Repeated events of the same kind, such as several hover events, do not restart the
    // animation.
    if (state == visualState_) {
        return;
    }
    visualState_ = state;
    backgroundAnimation->animateToState(static_cast<short>(state));
}

bool DialogLineEdit::event(QEvent* event)
{
    switch (event->type()) {
    case QEvent::MouseButtonPress:
        // Only a press that includes the left button shows the pressed state.
        if (static_cast<QMouseEvent*>(event)->buttons() & Qt::LeftButton) {
            setVisualState(4);
        }
        break;
    case QEvent::MouseButtonRelease:
    // Both a release and the mouse entering the field lead to the hover state; the field does not
    // check whether the pointer is still over it after a release.
    case QEvent::HoverEnter:
        setVisualState(2);
        break;
    case QEvent::HoverLeave:
        setVisualState(0);
        break;
    default:
        break;
    }
    // The base handler always runs, so editing and cursor behaviour are unchanged.
    return QLineEdit::event(event);
}

void DialogLineEdit::paintEvent(QPaintEvent* event)
{
    QLineEdit::paintEvent(event);
    // The placeholder is drawn over the base painting only while the text is empty, regardless of
    // focus.
    if (!text().isEmpty()) {
        return;
    }
    QPainter painter(this);
    painter.setFont(fieldFont());
    painter.setPen(HelmParams::instance().color(3));
    const int left = HelmParams::scaled(14);
    painter.drawText(QRect(left, 0, width() - left, height()), Qt::AlignLeft | Qt::AlignVCenter, placeholder_);
}

} // namespace Primitives
