/*
 * Lets the user pick a minimal PIN length and a number of input attempts, and either keep the
 * factory PIN or enter a new PIN twice. The default switch starts on, which shows the factory PIN
 * note and hides the entry group; turning it off swaps the two. Each edit of either PIN field runs
 * validatePins, which sets the mismatch error and the valid flag that isValid reports while the
 * default is off. The rule list under the fields is rebuilt whenever the chosen length changes.
 */
#include "frontend/primitives/pin_settings.h"

#include "frontend/common/translation.h"
#include "frontend/common/widget_utils.h"
#include "frontend/primitives/combo_box.h"
#include "frontend/primitives/dialog_pin_edit.h"
#include "frontend/primitives/dialog_pin_error.h"
#include "frontend/primitives/helm_params.h"
#include "frontend/primitives/label.h"
#include "frontend/primitives/line.h"
#include "frontend/primitives/option_switch.h"
#include "frontend/primitives/pin_edit.h"
#include "frontend/primitives/setting_rows.h"

#include <QVBoxLayout>

namespace Primitives {

PinSettings::PinSettings(Type type, const InitOptions& options, const QString& factoryPin, QWidget* parent)
    : QWidget(parent)
    , type(type)
    , minLength(new ComboBox(numberEntries(options.minPinLengthFrom, options.minPinLengthTo), 0))
    , attempts(new ComboBox(numberEntries(options.attemptsFrom, options.attemptsTo), 0))
    , defaultPin(new OptionSwitch(true))
    , newPin(new DialogPinEdit(translateToQString("Create a new PIN-code"), true))
    , confirmPin(new DialogPinEdit(translateToQString("Confirm new PIN-code"), false))
    , factoryPinNote(settingLabel(formatToQString("Factory default PIN-code: {1}", factoryPin.toStdString()), 2))
    , group(new QWidget)
{
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Expanding);
    // Fixed width; the height may grow.
    setFixedWidth(HelmParams::scaled(300));
    minLength->select(QString::number(6));
    attempts->select(QString::number(10));

    auto* layout = new QVBoxLayout(this);
    layout->setSpacing(0);
    layout->setContentsMargins(0, 0, 0, 0);
    const int gap = HelmParams::scaled(16);
    layout->addSpacing(gap);
    layout->addLayout(createSettingRow(translateToQString("Minimal PIN-code length"), minLength));
    layout->addSpacing(gap);
    layout->addLayout(createSettingRow(translateToQString("Input attempts"), attempts));
    layout->addSpacing(gap);
    layout->addWidget(new Line(11, HelmParams::scaled(1)));
    layout->addSpacing(gap);
    layout->addLayout(createSettingRow(translateToQString("Use default PIN-code"), defaultPin));
    // Which PIN the token gets while the default is kept.
    factoryPinNote->setSelectable(false);
    layout->addSpacing(HelmParams::scaled(8));
    layout->addWidget(factoryPinNote);

    auto* groupLayout = new QVBoxLayout(group);
    groupLayout->setSpacing(0);
    groupLayout->setContentsMargins(0, 0, 0, 0);
    groupLayout->addSpacing(gap);
    groupLayout->addWidget(newPin);
    groupLayout->addSpacing(HelmParams::scaled(8));
    groupLayout->addWidget(confirmPin);
    groupLayout->addSpacing(HelmParams::scaled(8));
    // Built for the preselected length; the lambda below replaces it whenever the length changes.
    rules = createPinError(minLength->currentText());
    groupLayout->addWidget(rules, 0, Qt::AlignLeft | Qt::AlignTop);
    layout->addWidget(group);
    layout->addSpacing(gap);
    // Hidden because the default switch starts on.
    group->hide();

    // Forwards each toggle as defaultPinToggled.
    connect(defaultPin, &OptionSwitch::toggled, this, &PinSettings::defaultPinToggled);
    connect(minLength, &ComboBox::textChanged, this, [this, groupLayout](const QString& text) {
        QWidget* current = rules;
        replaceWidget(groupLayout, current, createPinError(text));
        // rules must point at the list now in the layout, because validatePins checks PINs against
        // it.
        rules = static_cast<DialogPinError*>(current);
    });
    connect(newPin->pinEdit(), &PinEdit::textChanged, this, &PinSettings::validatePins);
    connect(confirmPin->pinEdit(), &PinEdit::textChanged, this, &PinSettings::validatePins);
    // Every edit of either field is also reported through pinsModified.
    connect(newPin->pinEdit(), &PinEdit::textChanged, this, &PinSettings::pinsModified);
    connect(confirmPin->pinEdit(), &PinEdit::textChanged, this, &PinSettings::pinsModified);
    connect(defaultPin, &OptionSwitch::toggled, this, [this](bool on) {
        group->setVisible(!on);
        factoryPinNote->setVisible(on);
    });
}

DialogPinError* PinSettings::createPinError(const QString& minLengthText) const
{
    // toInt gives 0 for text that is not a number, and a minimum of 0 lets any PIN pass.
    const int minimum = minLengthText.toInt();
    const QString title = type == User ? translateToQString("New User PIN-code should:")
                                       : translateToQString("New Admin PIN-code should:");
    DialogPinError::Rules ruleSet{
        {formatToQString("contain {1,num} or more characters", static_cast<std::uint32_t>(minimum)),
         [minimum](const QString& pin) { return pin.size() >= minimum; }}};
    auto* list = new DialogPinError(title, ruleSet);
    // The list is evaluated once against an empty PIN before it is shown.
    list->validate(QString());
    return list;
}

void PinSettings::validatePins()
{
    const QString first = newPin->pinEdit()->text();
    const QString second = confirmPin->pinEdit()->text();
    const bool match = first == second;
    // An empty confirmation shows no mismatch yet; for example, "1234" and "" clear the error but
    // leave valid false, since the texts differ.
    if (match || second.isEmpty())
        confirmPin->setError(false, QString());
    else
        confirmPin->setError(true, translateToQString("PINs don't match"));
    // Valid needs both the length rule on the new PIN and a matching confirmation.
    valid = rules->validate(first) && match;
}

bool PinSettings::isValid() const
{
    // Keeping the default PIN needs no entry, so in that case the result is always true.
    return defaultPin->isChecked() || valid;
}

bool PinSettings::isDefaultPin() const
{
    return defaultPin->isChecked();
}

QString PinSettings::pin() const
{
    // Returns the new-PIN field's text whether or not the default switch is on.
    return newPin->pinEdit()->text();
}

int PinSettings::minPinLength() const
{
    return minLength->currentText().toInt();
}

int PinSettings::maxAttempts() const
{
    return attempts->currentText().toInt();
}

} // namespace Primitives
