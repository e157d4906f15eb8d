// One certificate or key pair in the object list: its name, an optional
// second line, the validity of the certificate and of its key as coloured
// date lines, a selected state and a pop-up menu of actions. Names and dates
// come from outside and are shown as text. Summaries sharing a parent are
// exclusive: checking one unchecks the others.
#pragma once

#include "frontend/primitives/animated_button.h"
#include "frontend/primitives/cert_menu_entry.h"

#include <QColor>
#include <QString>

#include <cstdint>
#include <optional>
#include <vector>

class QVBoxLayout;

namespace Primitives {

class CertMenu;

class ObjectShortDesc : public AnimatedButton {
    Q_OBJECT
    Q_PROPERTY(QColor background READ background WRITE setBackground)
public:
    // Chosen by the page (the certificates page passes the object's type);
    // only stored and handed back with the signals.
    using ObjectType = int;

    struct Validity {
        // 0 valid (the expiry date follows), 1 expired, 2 not yet valid (the
        // start date follows); other values show the bare date.
        int status = 0;
        QString date;
    };

    struct Description {
        QString name;
        ObjectType type = 0;
        QString subtitle;  // no second line when empty
        std::optional<Validity> certificate;
        std::optional<Validity> key;
    };

    ObjectShortDesc(std::uint64_t id, const Description& description, QWidget* parent = nullptr);

    std::uint64_t objectId() const;
    ObjectType objectType() const;
    // The present action menu (none before the first setActions).
    CertMenu* menu() const;

    // Replaces the action menu; the old one is deleted.
    void setActions(const std::vector<CertMenuEntry::EntryType>& actions);

    QColor background() const;
    void setBackground(const QColor& colour);

    // 1 checked, else 4 pressed, else 2 under the pointer, else 0.
    int state() const override;

signals:
    // The user selected this summary (sent before it turns checked).
    void objectChoosen(std::uint64_t id, Primitives::ObjectShortDesc::ObjectType type);
    // An action was chosen from the menu; a double click asks for View.
    void actionRequested(std::uint64_t id, Primitives::CertMenuEntry::EntryType action);

protected:
    void mousePressEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    void contextMenuEvent(QContextMenuEvent* event) override;

private:
    void addValidityLine(QVBoxLayout* layout, const std::optional<Validity>& validity, bool certificate);

    QColor background_;
    std::uint64_t id;
    CertMenu* menu_ = nullptr;
    ObjectType type;
};

} // namespace Primitives

Q_DECLARE_METATYPE(Primitives::ObjectShortDesc::ObjectType)
