/*
 * Builds two framed blocks of controls from a PinPolicies record and reads them back in
 * policies(). The force block holds a single switch. The policies block holds the policy switch
 * and a group with the length chooser, the rule check boxes and the history row; the group is
 * enabled only while that switch is on. The builders store the controls in members, so the
 * constructor must build both blocks before it connects the switches. Likewise, buildPoliciesBlock
 * must create policiesSwitch_ before buildPolicyGroup reads it.
 */
#include "frontend/primitives/pin_code_policies_page.h"

#include "frontend/common/translation.h"
#include "frontend/primitives/check_box.h"
#include "frontend/primitives/combo_box.h"
#include "frontend/primitives/framed_area.h"
#include "frontend/primitives/framed_area_builder.h"
#include "frontend/primitives/helm_params.h"
#include "frontend/primitives/label.h"
#include "frontend/primitives/option_switch.h"
#include "frontend/primitives/setting_rows.h"
#include "frontend/primitives/text_utils.h"

#include <QGridLayout>
#include <QVBoxLayout>

namespace Primitives {

namespace {

// The characters a "special character" may be, as the rule shows them.
const char* const specialCharacters = "(!@#$%^&*()`~-_=+[{]}\\|;:'\",<.>/?)";

// Wraps a block in a framed area with colour id 11.
QWidget* framed(QWidget* content)
{
    return FramedAreaBuilder().widget(content).colorId(11).build();
}

} // namespace

PinCodePoliciesPage::PinCodePoliciesPage(const PinPolicies& current, const QString& title, QWidget* parent)
    : DialogPage({title, QString()}, parent)
{
    auto* inner = new QWidget;
    auto* column = new QVBoxLayout(inner);
    column->setSpacing(HelmParams::scaled(8));
    column->setContentsMargins(HelmParams::scaled(24), 0, HelmParams::scaled(24), 0);
    column->setAlignment(Qt::AlignTop);
    column->addWidget(buildForceBlock(current));
    column->addWidget(buildPoliciesBlock(current));
    column->addStretch(1);

    setScrolledContent(inner);

    addCloseButton(translateToQString("Close"));

    // Emitted only on toggles; nothing is emitted for the initial state.
    const auto report = [this] {
        emit changeButtonStateUpdated(forceSwitch_->isChecked() || policiesSwitch_->isChecked());
    };
    connect(forceSwitch_, &OptionSwitch::toggled, this, report);
    connect(policiesSwitch_, &OptionSwitch::toggled, this, report);
}

QWidget* PinCodePoliciesPage::buildForceBlock(const PinPolicies& current)
{
    auto* block = new QWidget;
    auto* grid = new QGridLayout(block);
    const int margin = HelmParams::scaled(16);
    grid->setContentsMargins(margin, margin, margin, margin);
    grid->setSpacing(0);
    grid->setColumnStretch(0, 1);
    forceSwitch_ = new OptionSwitch(current.forceUserChange);
    grid->addWidget(settingLabel(translateToQString("Force User\nto change PIN-code")), 0, 0);
    grid->addWidget(forceSwitch_, 0, 1);
    return framed(block);
}

QWidget* PinCodePoliciesPage::buildPoliciesBlock(const PinPolicies& current)
{
    auto* block = new QWidget;
    // Disabling the whole block when the record is not modifiable also greys out the policy group,
    // whatever the switch shows.
    block->setEnabled(current.policiesModifiable);
    auto* grid = new QGridLayout(block);
    const int margin = HelmParams::scaled(16);
    grid->setContentsMargins(margin, margin, margin, margin);
    grid->setSpacing(margin);
    grid->setColumnStretch(0, 1);
    policiesSwitch_ = new OptionSwitch(current.changePolicies);
    // policies() reads this enabled state back as policiesModifiable; the block is disabled in the
    // same case, so the value comes back unchanged.
    policiesSwitch_->setEnabled(current.policiesModifiable);
    grid->addWidget(settingLabel(translateToQString("Change policies")), 0, 0);
    grid->addWidget(policiesSwitch_, 0, 1);
    grid->addWidget(buildPolicyGroup(current), 1, 0, 1, 2);
    return framed(block);
}

QWidget* PinCodePoliciesPage::buildPolicyGroup(const PinPolicies& current)
{
    auto* group = new QWidget;
    // Starts in step with the switch; the connection at the end keeps it so.
    group->setEnabled(policiesSwitch_->isChecked());
    auto* grid = new QGridLayout(group);
    grid->setContentsMargins(0, 0, 0, 0);
    grid->setSpacing(HelmParams::scaled(16));
    grid->setColumnStretch(0, 1);

    lengthChooser_ = new ComboBox(numberEntries(current.minPinLengthFrom, current.minPinLengthTo), 0);
    lengthChooser_->select(QString::number(current.minPinLength));
    // Rows: 0 is the length, 1 the heading, 2 to 8 the seven check boxes in the order created, and
    // 9 the history row.
    int row = 0;
    grid->addWidget(settingLabel(translateToQString("Minimal PIN-code length")), row, 0);
    grid->addWidget(lengthChooser_, row++, 1);
    grid->addWidget(settingLabel(translateToQString("PIN-code should have"), 1, 14, 63), row++, 0, 1, 2);

    // Captures grid and row by reference, so each call takes the next free row.
    const auto box = [&](const QString& text, bool checked) {
        auto* checkBox = new CheckBox(text, checked);
        grid->addWidget(checkBox, row++, 0, 1, 2);
        return checkBox;
    };
    lowercase = box(translateToQString("at least one lowercase"), current.flags & LowercaseRequired);
    uppercase = box(translateToQString("at least one uppercase"), current.flags & UppercaseRequired);
    digit = box(translateToQString("at least one digit"), current.flags & DigitRequired);
    // The allowed characters are appended on a second line in colour id 3.
    special = box(translateToQString("at least one special character") + "<br>"
                      + colorIdMarkup(QString::fromLatin1(specialCharacters), 3),
                  current.flags & SpecialRequired);
    repeating = box(translateToQString("Forbid using PIN-code consisting\nof one repeating symbol"),
                    current.flags & RepeatingForbidden);
    // Inverted: the box forbids the default PIN, so it is checked when DefaultPinAllowed is clear.
    defaultPin = box(translateToQString("Forbid using default PIN-code"), !(current.flags & DefaultPinAllowed));
    // A history depth of 0 means no rule, so in that case the box starts unchecked.
    history = box(translateToQString("Forbid using PIN-code\nequal to the previous PIN-codes"), current.historyCount != 0);

    auto* historyRow = new QWidget;
    historyRow->setEnabled(history->isChecked());
    auto* historyGrid = new QGridLayout(historyRow);
    historyGrid->setContentsMargins(0, 0, 0, 0);
    historyGrid->setSpacing(0);
    historyGrid->setColumnStretch(0, 1);
    historyChooser_ = new ComboBox(numberEntries(current.historyCountFrom, current.historyCountTo), 0);
    // With no rule the chooser still shows the lowest choice; for example, historyCount 0 and
    // historyCountFrom 3 select "3" while the row stays disabled.
    historyChooser_->select(QString::number(current.historyCount != 0 ? current.historyCount : current.historyCountFrom));
    historyGrid->addWidget(settingLabel(translateToQString("Amount of previous PIN-codes")), 0, 0);
    historyGrid->addWidget(historyChooser_, 0, 1);
    grid->addWidget(historyRow, row++, 0, 1, 2);

    // The history row is enabled only while the history box is checked.
    connect(history, &CheckBox::toggled, historyRow, &QWidget::setEnabled);
    connect(policiesSwitch_, &OptionSwitch::toggled, group, &QWidget::setEnabled);
    return group;
}

// The From and To ranges stay 0 in the result.
PinCodePoliciesPage::PinPolicies PinCodePoliciesPage::policies() const
{
    PinPolicies result;
    result.forceUserChange = forceSwitch_->isChecked();
    result.changePolicies = policiesSwitch_->isChecked();
    result.policiesModifiable = policiesSwitch_->isEnabled();
    result.minPinLength = entryNumber(lengthChooser_->currentText());
    // An unchecked history box gives 0 whatever the chooser shows, so "0 = no rule" comes back the
    // same way it went in.
    result.historyCount = history->isChecked() ? entryNumber(historyChooser_->currentText()) : 0;
    std::uint8_t flags = 0;
    // For example, with only the digit box checked, flags is DefaultPinAllowed | DigitRequired = 1
    // | 2 = 3.
    if (!defaultPin->isChecked()) flags |= DefaultPinAllowed;
    if (digit->isChecked()) flags |= DigitRequired;
    if (uppercase->isChecked()) flags |= UppercaseRequired;
    if (lowercase->isChecked()) flags |= LowercaseRequired;
    if (special->isChecked()) flags |= SpecialRequired;
    if (repeating->isChecked()) flags |= RepeatingForbidden;
    result.flags = flags;
    return result;
}

} // namespace Primitives
