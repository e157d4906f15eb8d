/*
 * Builds one selectable summary of a certificate or key pair: a bold elided name, an optional
 * subtitle, and up to two validity lines whose prefix and colour follow a status code. It stores
 * only the object's id and type and hands them back through objectChoosen and actionRequested,
 * leaving the page to act. A left press or a context menu on an unchecked summary selects it.
 * setActions rebuilds the pop-up action menu. The animated background property is painted as a
 * rounded, outlined rectangle.
 */
#include "frontend/primitives/object_short_desc.h"

#include "frontend/common/translation.h"
#include "frontend/primitives/cert_menu.h"
#include "frontend/primitives/helm_params.h"
#include "frontend/primitives/label_builder.h"

#include <QContextMenuEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QVBoxLayout>

namespace Primitives {

namespace {

// Prefix texts for one status (one for a certificate line, one for a key line) and the colour id
// of the line.
struct ValidityLook {
    const char* certificatePrefix;
    const char* keyPrefix;
    int colorId;
};

ValidityLook lookOf(int status)
{
    switch (status) {
    case 0:
        // The prefixes are kept untranslated here and translated in addValidityLine when the line
        // is built.
        return {N_("Certificate expires: "), N_("Key expires: "), 2};
    case 1:
        return {N_("Certificate expired: "), N_("Key expired: "), 5};
    case 2:
        return {N_("Certificate becomes valid: "), N_("Key becomes valid: "), 6};
    }
    // Any other status gives null prefixes and the default colour, so the line shows the bare
    // date.
    return {nullptr, nullptr, 2};
}

} // namespace

ObjectShortDesc::ObjectShortDesc(std::uint64_t id, const Description& description, QWidget* parent)
    : AnimatedButton(parent)
    , id(id)
    , type(description.type)
{
    auto* layout = new QVBoxLayout(this);
    layout->setSpacing(HelmParams::scaled(8));
    const int margin = HelmParams::scaled(16);
    layout->setContentsMargins(margin, margin, margin, margin);
    layout->addWidget(LabelBuilder()
                          .text(description.name)
                          .outsideText(true)
                          .pixelSize(HelmParams::scaled(14))
                          .weight(63)
                          .colorId(1)
                          .elide(true)
                          .build());
    if (!description.subtitle.isEmpty()) {
        layout->addWidget(LabelBuilder()
                              .text(description.subtitle)
                              .outsideText(true)
                              .pixelSize(HelmParams::scaled(14))
                              .weight(50)
                              .colorId(2)
                              .elide(true)
                              .build());
    }
    addValidityLine(layout, description.certificate, true);
    addValidityLine(layout, description.key, false);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);

    const HelmParams& theme = HelmParams::instance();
    background_ = theme.color(28);
    // Keyed by the values state() returns. The first target matches the idle colour set just
    // above, and the name is the background property declared in the header.
    addAnimation("background", 200,
                 {{0, theme.color(28)}, {2, theme.color(13)}, {4, theme.color(14)}, {1, theme.color(15)}});
    setCheckable(true);
    setAutoExclusive(true);
    applyStateImmediately();
    // Every summary starts with Export and View actions; setActions can replace them.
    setActions({CertMenuEntry::Export, CertMenuEntry::View});
}

std::uint64_t ObjectShortDesc::objectId() const
{
    return id;
}

ObjectShortDesc::ObjectType ObjectShortDesc::objectType() const
{
    return type;
}

CertMenu* ObjectShortDesc::menu() const
{
    return menu_;
}

void ObjectShortDesc::addValidityLine(QVBoxLayout* layout, const std::optional<Validity>& validity, bool certificate)
{
    // An absent validity adds no line.
    if (!validity) {
        return;
    }
    const ValidityLook look = lookOf(validity->status);
    const char* prefix = certificate ? look.certificatePrefix : look.keyPrefix;
    // For a certificate with status 1, the line is the translated 'Certificate expired: ' plus the
    // date, in colour 5. For a key with status 2, it is 'Key becomes valid: ' plus the date, in
    // colour 6.
    const QString text = (prefix != nullptr ? translateToQString(prefix) : QString()) + validity->date;
    layout->addWidget(LabelBuilder()
                          .text(text)
                          .outsideText(true)
                          .pixelSize(HelmParams::scaled(14))
                          .weight(50)
                          .colorId(look.colorId)
                          .build());
}

void ObjectShortDesc::setActions(const std::vector<CertMenuEntry::EntryType>& actions)
{
    // On the first call menu_ is null and the delete does nothing. After that, the previous menu
    // is removed before the new one is built.
    delete menu_;
    std::vector<CertMenuEntry*> entries;
    for (const CertMenuEntry::EntryType action : actions) {
        auto* entry = new CertMenuEntry(action);
        // The action is captured by value for each entry; id is read when the click fires.
        connect(entry, &QAbstractButton::clicked, this, [this, action] { emit actionRequested(id, action); });
        entries.push_back(entry);
    }
    menu_ = new CertMenu(entries, this);
}

QColor ObjectShortDesc::background() const
{
    return background_;
}

void ObjectShortDesc::setBackground(const QColor& colour)
{
    background_ = colour;
    update();
}

int ObjectShortDesc::state() const
{
    // Checked is tested first, so a selected summary keeps its selected colour while hovered or
    // pressed.
    if (isChecked()) {
        return 1;
    }
    if (isDown()) {
        return 4;
    }
    return underMouse() ? 2 : 0;
}

void ObjectShortDesc::mousePressEvent(QMouseEvent* event)
{
    // Only a left press on an unchecked summary announces it, before the base handler runs.
    // Pressing the selected summary again sends nothing.
    if (event->button() == Qt::LeftButton && !isChecked()) {
        emit objectChoosen(id, type);
    }
    AnimatedButton::mousePressEvent(event);
}

void ObjectShortDesc::mouseDoubleClickEvent(QMouseEvent* event)
{
    // The base handler is not called. QWidget's default passes a double click on to
    // mousePressEvent, so here the second press of a double click is not treated as another press.
    if (event->button() == Qt::LeftButton) {
        emit actionRequested(id, CertMenuEntry::View);
    }
}

void ObjectShortDesc::contextMenuEvent(QContextMenuEvent*)
{
    // A right press alone emits nothing, because mousePressEvent reacts only to the left button.
    // This is where an unselected summary gets selected and announced before its menu appears.
    if (!isChecked()) {
        setChecked(true);
        emit objectChoosen(id, type);
    }
    if (menu_ != nullptr) {
        menu_->appear();
    }
}

void ObjectShortDesc::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    QPainterPath path;
    // Along pixel centres, so the outline stays one crisp pixel wide.
    path.addRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 8, 8);
    painter.fillPath(path, background_);
    // The outline is stroked after the fill along the same path, so it stays on top of the
    // background.
    painter.setPen(QPen(HelmParams::instance().color(12), 1, Qt::SolidLine, Qt::SquareCap, Qt::BevelJoin));
    painter.drawPath(path);
}

} // namespace Primitives
