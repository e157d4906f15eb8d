/*
 * Builds and runs the PIN change page. The constructor reads the GuiDesc to decide whose PIN the
 * current field asks for and whether a login chooser is needed. It then places the current PIN
 * field above a stacked area, which buildPinArea fills with the new PIN fields, the rules and, for
 * an Admin login, the default switch. Every edit, chooser change or switch toggle reruns
 * onPinsModified, which stores the verdict in canChange and enables "Change"; the chooser and the
 * switch also rebuild the area through onUpdatePinMenu. A valid request is packed by
 * makeChangeParam and emitted, and the dialog reports a wrong current PIN through
 * onEnteredPinError.
 */
#include "frontend/primitives/change_pin_page.h"

#include "frontend/common/translation.h"
#include "frontend/primitives/combo_box.h"
#include "frontend/primitives/dialog_pin_edit.h"
#include "frontend/primitives/dialog_pin_error.h"
#include "frontend/primitives/framed_area.h"
#include "frontend/primitives/framed_area_builder.h"
#include "frontend/primitives/helm_params.h"
#include "frontend/primitives/label_builder.h"
#include "frontend/primitives/option_switch.h"
#include "frontend/primitives/pin_edit.h"
#include "frontend/primitives/text_button.h"

#include <QHBoxLayout>
#include <QStackedWidget>
#include <QVBoxLayout>

namespace Primitives {

namespace {

// The Admin entry of the chooser; it is also compared against currentText() to tell which login
// was picked, so both uses depend on this one text.
QString adminChoice()
{
    return translateToQString("Current Admin PIN-code");
}

} // namespace

ChangePinPage::ChangePinPage(const QString& title, const GuiDesc& desc, bool userPinBlocked, QWidget* parent)
    : DialogPage({title, QString()}, parent)
    , userType(desc.userType)
{
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
    auto* content = new QWidget(this);
    auto* layout = new QVBoxLayout(content);
    layout->setContentsMargins(pageContentMargins());
    layout->setSpacing(0);
    layout->setAlignment(Qt::AlignTop | Qt::AlignHCenter);

    // The details (control mode, who may change, rules) come with a User PIN change only.
    const bool hasDetails = desc.rules.has_value();
    // userPinChangeBy is only taken when rules are present, so a desc without rules never gets a
    // login chooser, an Admin login or the default switch.
    if (hasDetails) {
        userPinChangeBy = desc.userPinChangers;
        hasRules = !desc.rules->empty();
    }

    QString caption = translateToQString("Enter User PIN-code");
    // An Admin PIN change always asks for the Admin PIN. In control mode, a User PIN change
    // follows userPinChangeBy: 3 adds the chooser, 1 keeps the User caption and 2 asks for the
    // Admin PIN.
    if (userType == 1) {
        caption = translateToQString("Enter Admin PIN-code");
    } else if (hasDetails && desc.controlMode && userPinChangeBy) {
        switch (*userPinChangeBy) {
        case 3:
            caption = translateToQString("Enter PIN-code");
            chooseLogin = true;
            chooser = new ComboBox({translateToQString("Current User PIN-code"), adminChoice()}, 3);
            // With the User PIN blocked, the chooser is fixed on the Admin entry, so
            // loginAsAdmin() is true and the default switch is offered.
            if (userPinBlocked) {
                chooser->select(adminChoice());
                chooser->setEnabled(false);
            }
            // Both slots run on every choice: the first revalidates, since usesDefaultPin()
            // depends on the login, and the second rebuilds the area so that the switch appears or
            // goes.
            connect(chooser, &ComboBox::textChanged, this, &ChangePinPage::onPinsModified);
            connect(chooser, &ComboBox::textChanged, this, &ChangePinPage::onUpdatePinMenu);
            layout->addWidget(chooser);
            layout->addSpacing(HelmParams::scaled(8));
            break;
        case 1:
            chooseLogin = true;
            break;
        case 2:
            caption = translateToQString("Enter Admin PIN-code");
            chooseLogin = true;
            break;
        default:
            break;
        }
    }

    // Only the current PIN field lives in the page layout; the new PIN and confirmation fields are
    // parented to the page and placed by buildPinArea on each rebuild.
    pinFields[CurrentPin] = new DialogPinEdit(caption, false);
    layout->addWidget(pinFields[CurrentPin]);
    layout->addSpacing(HelmParams::scaled(12));
    pinFields[NewPin] = new DialogPinEdit(translateToQString("Create a new PIN-code"), true, this);
    pinFields[Confirmation] = new DialogPinEdit(translateToQString("Confirm new PIN-code"), false, this);

    if (hasRules) {
        rulesView = new DialogPinError(translateToQString("New User PIN-code should:"), *desc.rules, this);
    }

    addCloseButton(translateToQString("Close"));
    change = addButton(translateToQString("Change"));
    // Starts disabled with no animation; onPinsModified enables it once the fields form a valid
    // request.
    change->setEnabled(false);
    change->applyStateImmediately();
    connect(change, &TextButton::clicked, this, &ChangePinPage::onChangePinRequested);

    useDefault = new OptionSwitch(false, this);
    connect(useDefault, &OptionSwitch::toggled, this, &ChangePinPage::onUpdatePinMenu);
    connect(useDefault, &OptionSwitch::toggled, this, &ChangePinPage::onPinsModified);

    // This first call fills the empty stack; later calls from the chooser and the switch replace
    // its area.
    areaStack = new QStackedWidget(this);
    onUpdatePinMenu();
    layout->addWidget(areaStack);
    layout->addStretch(1);
    setContent(content);

    // Enter in any of the three fields requests the change, and every edit in them revalidates.
    for (const auto& [kind, field] : pinFields) {
        connect(field->pinEdit(), &PinEdit::returnPressed, this, &ChangePinPage::onChangePinRequested);
        connect(field->pinEdit(), &PinEdit::textChanged, this, &ChangePinPage::onPinsModified);
    }
}

// Returns null only for a kind the constructor never filled, as all three enum values get a field.
DialogPinEdit* ChangePinPage::pinField(PinField kind) const
{
    const auto found = pinFields.find(kind);
    return found != pinFields.end() ? found->second : nullptr;
}

bool ChangePinPage::loginAsAdmin() const
{
    // Without changers the login is never the Admin, even for an Admin PIN change. With 3 the
    // login follows the chooser, with 2 it is always the Admin, and any other value gives the
    // User.
    if (!userPinChangeBy) {
        return false;
    }
    if (*userPinChangeBy == 3) {
        return chooser != nullptr && chooser->currentText() == adminChoice();
    }
    return *userPinChangeBy == 2;
}

bool ChangePinPage::usesDefaultPin() const
{
    // The switch keeps its checked state when the chooser goes back to the User, so the login test
    // stops a stale "on" switch from dropping the new PIN.
    return useDefault->isChecked() && loginAsAdmin();
}

ChangePinPage::ChangeParam ChangePinPage::makeChangeParam() const
{
    ChangeParam param;
    param.userType = userType;
    param.currentPin = Utils::SecretText(pinFields.at(CurrentPin)->pinEdit()->text());
    // When the default is chosen, newPin stays empty, which asks the receiver to set the default
    // User PIN.
    if (!usesDefaultPin()) {
        param.newPin.emplace(pinFields.at(NewPin)->pinEdit()->text());
    }
    // Example: a User PIN change with changers 3 and the chooser on the Admin entry passes the
    // first three branches and reaches chooseLogin, which gives loginUserType 1. Only changers 3
    // reach that branch, because 1 and 2 are handled above it.
    if (userType == 1) {
        param.loginUserType = 1;
    } else if (userPinChangeBy && *userPinChangeBy == 1) {
        param.loginUserType = 0;
    } else if (userPinChangeBy && *userPinChangeBy == 2) {
        param.loginUserType = 1;
    } else if (chooseLogin) {
        param.loginUserType = chooser != nullptr && chooser->currentText() == adminChoice() ? 1 : 0;
    } else {
        param.loginUserType = 0;
    }
    return param;
}

void ChangePinPage::onPinsModified()
{
    const QString current = pinFields.at(CurrentPin)->pinEdit()->text();
    bool ok = false;
    // With the default PIN, only the current PIN is required; the hidden new fields are neither
    // checked nor cleared of a mismatch error.
    if (usesDefaultPin()) {
        ok = !current.isEmpty();
    } else {
        const QString newPin = pinFields.at(NewPin)->pinEdit()->text();
        const QString confirmation = pinFields.at(Confirmation)->pinEdit()->text();
        // Example: a new PIN of 1234 with a confirmation of 123 shows the mismatch error and keeps
        // ok false. The error clears as soon as both fields match, including when both are empty.
        if (newPin == confirmation) {
            pinFields.at(Confirmation)->setError(false, QString());
        } else {
            pinFields.at(Confirmation)->setError(true, translateToQString("PINs don't match"));
        }
        ok = !current.isEmpty() && !newPin.isEmpty() && !confirmation.isEmpty() && newPin == confirmation;
        if (rulesView != nullptr) {
            // validate() is placed before && so that it runs on every edit, even when ok is
            // already false.
            ok = rulesView->validate(newPin) && ok;
        }
    }
    // Kept separately from the button state because Enter in a field reaches onChangePinRequested
    // without going through the button.
    canChange = ok;
    change->setEnabled(ok);
}

void ChangePinPage::onChangePinRequested()
{
    if (!canChange) {
        return;
    }
    const ChangeParam param = makeChangeParam();
    emit changePinRequested(param);
}

void ChangePinPage::onEnteredPinError(const QString& err)
{
    pinFields.at(CurrentPin)->setError(!err.isEmpty(), err);
}

void ChangePinPage::onUpdatePinMenu()
{
    // The new area is built before the old one is removed, because buildPinArea first moves the
    // shared fields, switch and rules back to the page. Deleting the old area then takes only its
    // own rows, label and frame.
    QWidget* previous = areaStack->currentWidget();
    QWidget* area = buildPinArea();
    areaStack->addWidget(area);
    areaStack->setCurrentWidget(area);
    if (previous != nullptr) {
        // The fields it held have moved to the new area or to the page.
        areaStack->removeWidget(previous);
        previous->hide();
        // deleteLater defers destruction to the event loop, which keeps the old area alive while
        // the toggle or choice that triggered the rebuild is still being delivered.
        previous->deleteLater();
    }
}

QWidget* ChangePinPage::buildPinArea()
{
    // The fields, the switch and the rules outlive every area: park them on
    // the page first, then put back what this area shows.
    QList<QWidget*> kept{pinFields.at(NewPin), pinFields.at(Confirmation), useDefault};
    if (rulesView != nullptr) {
        kept << rulesView;
    }
    // The shared widgets stay hidden while they sit on the page outside any layout; only those
    // placed in the new layout are shown again below.
    for (QWidget* widget : kept) {
        widget->hide();
        widget->setParent(this);
    }
    QList<QWidget*> shown;

    const bool admin = loginAsAdmin();
    auto* area = new QWidget();
    auto* layout = new QVBoxLayout(area);
    layout->setSpacing(0);
    // An Admin login gets an inset area holding the switch, which is framed at the end; a User
    // login gets a bare area.
    const int margin = admin ? HelmParams::scaled(16) : 0;
    layout->setContentsMargins(margin, margin, margin, margin);

    if (admin) {
        auto* row = new QWidget();
        auto* rowLayout = new QHBoxLayout(row);
        rowLayout->setContentsMargins(0, 0, 0, 0);
        rowLayout->setSpacing(0);
        rowLayout->addWidget(LabelBuilder()
                                 .text(translateToQString("Use default PIN-code"))
                                 .colorId(1)
                                 .pixelSize(HelmParams::scaled(14))
                                 .weight(50)
                                 .build());
        rowLayout->addSpacing(HelmParams::scaled(16));
        rowLayout->addWidget(useDefault, 1, Qt::AlignRight);
        shown << useDefault;
        layout->addWidget(row);
    }
    // Example: for a User PIN change with the chooser on the Admin entry and the switch off, the
    // area holds the switch row, both new PIN fields and the rules. Turning the switch on leaves
    // only the switch row.
    if (!(admin && useDefault->isChecked())) {
        layout->addSpacing(HelmParams::scaled(16));
        auto* pins = new QWidget();
        auto* pinsLayout = new QVBoxLayout(pins);
        pinsLayout->setContentsMargins(0, 0, 0, 0);
        pinsLayout->setSpacing(0);
        pinsLayout->addWidget(pinFields.at(NewPin));
        pinsLayout->addSpacing(HelmParams::scaled(8));
        pinsLayout->addWidget(pinFields.at(Confirmation));
        shown << pinFields.at(NewPin) << pinFields.at(Confirmation);
        layout->addWidget(pins);
        layout->addSpacing(HelmParams::scaled(16));
        auto* rules = new QWidget();
        auto* rulesLayout = new QVBoxLayout(rules);
        rulesLayout->setContentsMargins(0, 0, 0, 0);
        rulesLayout->setSpacing(0);
        if (rulesView != nullptr) {
            rulesLayout->addWidget(rulesView, 0, Qt::AlignLeft | Qt::AlignTop);
            shown << rulesView;
        }
        layout->addWidget(rules);
    }
    for (QWidget* widget : shown) {
        widget->show();
    }
    if (admin) {
        return FramedAreaBuilder().widget(area).colorId(11).build();
    }
    return area;
}

void ChangePinPage::showEvent(QShowEvent* event)
{
    DialogPage::showEvent(event);
    // Focus goes to the current PIN field every time the page is shown, not only the first time.
    pinFields.at(CurrentPin)->pinEdit()->setFocus(Qt::OtherFocusReason);
}

} // namespace Primitives
