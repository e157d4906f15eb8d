/*
 * Builds the format form in a scrolled column: an optional flash warning, the name field, and a
 * user-type switch over two PIN blocks of which one is visible at a time. The change-right combo
 * box follows and, when asked for, a policies switch. Close sits on one side of the button row,
 * and Format and a hidden Continue share the other slot; the policies switch decides which of the
 * two is shown. Both PIN blocks feed onPinsModified, which enables or disables both action buttons
 * together. Clicking either only emits a signal, and the dialog reads formatParam.
 */
#include "frontend/primitives/format_token_page.h"

#include "frontend/common/translation.h"
#include "frontend/primitives/combo_box.h"
#include "frontend/primitives/dialog_line_edit.h"
#include "frontend/primitives/framed_area.h"
#include "frontend/primitives/framed_area_builder.h"
#include "frontend/primitives/helm_params.h"
#include "frontend/primitives/kv3_warning_widget.h"
#include "frontend/primitives/label.h"
#include "frontend/primitives/option_switch.h"
#include "frontend/primitives/setting_rows.h"
#include "frontend/primitives/text_button.h"
#include "frontend/primitives/user_type_switch.h"

#include <QVBoxLayout>

namespace Primitives {

// One static list serves buildChangeRight and formatParam; its texts are message ids translated
// where they are used, so both places compare the same translated strings.
const std::vector<std::pair<int, const char*>>& FormatTokenPage::userPinChangeByEntries()
{
    static const std::vector<std::pair<int, const char*>> entries{
        {1, N_("User")}, {2, N_("Admin")}, {3, N_("User and Admin")}};
    return entries;
}

FormatTokenPage::FormatTokenPage(const PinSettings::InitOptions& options, const FormatParam& defaults,
                                 const FactoryPins& factoryPins, bool withPolicies, const QString& title,
                                 QWidget* parent)
    : DialogPage({title, QString()}, parent)
    , name(new DialogLineEdit(translateToQString("Zorvana Name")))
    , userType(new UserTypeSwitch)
{
    auto* inner = new QWidget;
    auto* column = new QVBoxLayout(inner);
    column->setSpacing(0);
    column->setContentsMargins(HelmParams::scaled(24), 0, HelmParams::scaled(24), 0);
    column->setAlignment(Qt::AlignHCenter | Qt::AlignTop);
    if (options.showFlashWarning) {
        column->addWidget(new Kv3WarningWidget(this, !options.askAdminPin));
        column->addSpacing(HelmParams::scaled(32));
    }
    name->setText(defaults.label);
    column->addWidget(name);
    column->addSpacing(HelmParams::scaled(16));
    column->addWidget(settingLabel(translateToQString("Zorvana PIN-code settings"), 1, 14, 63), 0, Qt::AlignLeft);
    column->addSpacing(HelmParams::scaled(8));
    column->addWidget(userType);
    column->addSpacing(HelmParams::scaled(16));
    // The build helpers create userSettings, adminSettings, changeRight and policies, so they must
    // run before the connections below dereference those pointers.
    column->addWidget(buildPinBlocks(options, factoryPins));
    column->addSpacing(HelmParams::scaled(8));
    column->addWidget(buildChangeRight(defaults.userPinChangeBy));
    if (withPolicies) {
        column->addSpacing(HelmParams::scaled(8));
        column->addWidget(buildPolicies());
    }
    column->addStretch(1);

    setScrolledContent(inner);

    addCloseButton(translateToQString("Close"));
    // Close is added first, so it takes the row's left edge and the action button its right.
    continue_ = addButton(translateToQString("Continue"));
    // Format takes Continue's place in the row; Continue stays a hidden child until the policies
    // switch swaps it back in.
    format = replaceWithButton(continue_, translateToQString("Format"));

    for (PinSettings* block : {userSettings, adminSettings}) {
        connect(block, &PinSettings::pinsModified, this, &FormatTokenPage::onPinsModified);
        connect(block, &PinSettings::defaultPinToggled, this, &FormatTokenPage::onPinsModified);
    }
    connect(userType, &UserTypeSwitch::switched, this, [this](UserTypeButton::UiElement element) {
        if (element == UserTypeButton::User) {
            userSettings->show();
            adminSettings->hide();
        } else if (element == UserTypeButton::Admin) {
            adminSettings->show();
            userSettings->hide();
        }
    });
    // policies exists only when buildPolicies ran, that is when withPolicies is true.
    if (policies != nullptr)
        connect(policies, &OptionSwitch::toggled, this, &FormatTokenPage::onChangePinCodePoliciesToggled);
    connect(continue_, &TextButton::clicked, this, &FormatTokenPage::continueRequested);
    connect(format, &TextButton::clicked, this, &FormatTokenPage::formatRequested);
}

QWidget* FormatTokenPage::buildPinBlocks(const PinSettings::InitOptions& options, const FactoryPins& factoryPins)
{
    auto* blocks = new QWidget;
    auto* layout = new QVBoxLayout(blocks);
    layout->setSpacing(0);
    layout->setContentsMargins(0, 0, 0, 0);
    userSettings = new PinSettings(PinSettings::User, options, factoryPins.user);
    adminSettings = new PinSettings(PinSettings::Admin, options, factoryPins.admin);
    layout->addWidget(userSettings, 0, Qt::AlignHCenter);
    layout->addWidget(adminSettings, 0, Qt::AlignHCenter);
    // Only the User block is visible at first; the user-type switch then shows one block and hides
    // the other.
    adminSettings->hide();
    return FramedAreaBuilder().widget(blocks).colorId(11).build();
}

QWidget* FormatTokenPage::buildChangeRight(int userPinChangeBy)
{
    QStringList texts;
    QString chosen;
    // Builds the translated list in entry order and remembers the text whose value matches; for
    // userPinChangeBy 2 it selects the translated "Admin".
    for (const auto& [value, text] : userPinChangeByEntries()) {
        texts << translateToQString(text);
        if (value == userPinChangeBy) chosen = texts.back();
    }
    changeRight = new ComboBox(texts, 2);
    // An unknown right keeps the first entry, like any text the list lacks.
    changeRight->select(chosen);

    auto* box = new QWidget;
    auto* layout = new QVBoxLayout(box);
    layout->setSpacing(0);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addSpacing(HelmParams::scaled(16));
    layout->addWidget(settingLabel(translateToQString("User PIN-code can be changed by"), 1, 14, 63), 0, Qt::AlignHCenter);
    layout->addSpacing(HelmParams::scaled(8));
    layout->addWidget(changeRight, 0, Qt::AlignHCenter);
    layout->addSpacing(HelmParams::scaled(16));
    return FramedAreaBuilder().widget(box).colorId(11).build();
}

QWidget* FormatTokenPage::buildPolicies()
{
    // Starts off, which matches Format being the visible button after construction.
    policies = new OptionSwitch(false);
    auto* box = new QWidget;
    auto* layout = new QVBoxLayout(box);
    layout->setSpacing(0);
    layout->setContentsMargins(HelmParams::scaled(16), 0, HelmParams::scaled(16), 0);
    layout->addSpacing(HelmParams::scaled(16));
    layout->addLayout(createSettingRow(translateToQString("User PIN-code\npolicies"), policies));
    layout->addSpacing(HelmParams::scaled(16));
    return FramedAreaBuilder().widget(box).colorId(11).build();
}

FormatTokenPage::FormatParam FormatTokenPage::formatParam() const
{
    FormatParam param;
    param.label = name->text();
    param.userDefaultPin = userSettings->isDefaultPin();
    param.userPin = Utils::SecretText(userSettings->pin());
    param.userMinPinLength = static_cast<std::uint8_t>(userSettings->minPinLength());
    param.userMaxAttempts = static_cast<std::uint8_t>(userSettings->maxAttempts());
    param.adminDefaultPin = adminSettings->isDefaultPin();
    param.adminPin = Utils::SecretText(adminSettings->pin());
    param.adminMinPinLength = static_cast<std::uint8_t>(adminSettings->minPinLength());
    param.adminMaxAttempts = static_cast<std::uint8_t>(adminSettings->maxAttempts());
    const QString current = changeRight->currentText();
    // Maps the shown text back to its value by comparing translations; if none matches,
    // userPinChangeBy keeps the FormatParam default of 3.
    for (const auto& [value, text] : userPinChangeByEntries())
        if (translateToQString(text) == current) param.userPinChangeBy = value;
    return param;
}

void FormatTokenPage::onChangePinCodePoliciesToggled(bool enable)
{
    // replaceButton ignores a pair that is already swapped, so repeated toggles to the same state
    // leave the row as it is.
    if (enable)
        replaceButton(format, continue_);
    else
        replaceButton(continue_, format);
}

void FormatTokenPage::onPinsModified()
{
    // Checks both blocks, including the hidden one, so an invalid PIN for the other user type
    // still disables the buttons.
    const bool valid = adminSettings->isValid() && userSettings->isValid();
    // Both buttons follow the same state, because only one is in the row at a time and the switch
    // may bring the other in.
    continue_->setEnabled(valid);
    format->setEnabled(valid);
}

} // namespace Primitives
