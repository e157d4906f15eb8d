/*
 * A dialog page for the touch-button settings: a stream-signing switch and two combo boxes of
 * seconds, wait (5 to 30) and remember (0 to 5). It keeps the starting values and their texts.
 * Each change in the three controls is compared with those, and Change is enabled only when
 * something differs. Change turns the chosen texts back into numbers through a text-to-number map
 * and emits changeSettings, with the switch as 1 or 0.
 */
#include "frontend/primitives/touch_settings_page.h"

#include "frontend/common/translation.h"
#include "frontend/primitives/combo_box.h"
#include "frontend/primitives/framed_area.h"
#include "frontend/primitives/framed_area_builder.h"
#include "frontend/primitives/helm_params.h"
#include "frontend/primitives/label.h"
#include "frontend/primitives/label_builder.h"
#include "frontend/primitives/option_switch.h"
#include "frontend/primitives/setting_rows.h"
#include "frontend/primitives/text_button.h"

#include <QHBoxLayout>
#include <QVBoxLayout>

#include <map>

namespace Primitives {

namespace {

// Both ranges are inclusive; together they lie within 0 to 30, which the map in
// onChangeSettingsButtonClicked spans.
constexpr std::int64_t rememberFrom = 0, rememberTo = 5;
constexpr std::int64_t waitFrom = 5, waitTo = 30;

Label* descriptionLabel(const char* msgid)
{
    return LabelBuilder()
        .text(translateToQString(msgid))
        .colorId(2)
        .pixelSize(HelmParams::scaled(14))
        .weight(50)
        .wordWrap(true)
        .lineHeight(HelmParams::scaled(20))
        .build();
}

// The seconds texts of from..to, and of `current` too when it lies outside
// (put in its place by value), so an unknown value can be shown and kept.
QStringList secondsEntries(std::int64_t from, std::int64_t to, std::int64_t current)
{
    QStringList entries;
    // Example: with a wait of 45 the list reads "5 seconds" through "30 seconds" and then "45
    // seconds"; with 2 it starts with "2 seconds".
    if (current < from) entries << TouchSettingsPage::secondsText(current);
    for (std::int64_t n = from; n <= to; ++n)
        entries << TouchSettingsPage::secondsText(n);
    if (current > to) entries << TouchSettingsPage::secondsText(current);
    return entries;
}

// The description arrives untranslated, marked with N_, and descriptionLabel translates it; the
// title is translated here.
QWidget* framedSettingRow(const char* title, const char* description, QWidget* control)
{
    auto* box = new QWidget;
    auto* layout = new QVBoxLayout(box);
    const int margin = HelmParams::scaled(16);
    layout->setSpacing(0);
    layout->setContentsMargins(margin, margin, margin, margin);
    auto* row = new QHBoxLayout;
    row->setSpacing(0);
    row->setContentsMargins(0, 0, 0, 0);
    row->addWidget(settingLabel(translateToQString(title)), 0);
    row->addWidget(control, 1, Qt::AlignRight);
    layout->addLayout(row);
    layout->addSpacing(HelmParams::scaled(8));
    layout->addWidget(descriptionLabel(description));
    return FramedAreaBuilder().widget(box).colorId(11).build();
}

} // namespace

QString TouchSettingsPage::secondsText(std::int64_t seconds)
{
    // Zero is the only value shown as a word instead of a number, so remember's first entry reads
    // "Don't memorize".
    if (seconds == 0) return translateToQString("Don't memorize");
    // The plural form is chosen by the count, giving for instance "1 second" or "5 seconds" in
    // English.
    return QString::number(seconds) + ' ' + translatePluralToQString("second", "seconds", static_cast<long>(seconds));
}

TouchSettingsPage::TouchSettingsPage(const TouchSettings& current, const QString& title, QWidget* parent)
    : DialogPage({title, QString()}, parent)
    , initialStreamSigning(current.streamSigning == 1)
    , initialRemember(current.rememberSeconds)
    , initialWait(current.waitSeconds)
    , initialRememberText(secondsText(current.rememberSeconds))
    , initialWaitText(secondsText(current.waitSeconds))
{
    auto* inner = new QWidget;
    auto* column = new QVBoxLayout(inner);
    column->setSpacing(0);
    column->setContentsMargins(pageContentMargins());
    column->setAlignment(Qt::AlignLeft | Qt::AlignTop);

    column->addWidget(settingLabel(translateToQString("Work mode"), 1, 16, 63));
    column->addSpacing(HelmParams::scaled(8));
    column->addWidget(buildStreamRow());
    column->addSpacing(HelmParams::scaled(16));
    column->addWidget(settingLabel(translateToQString("Touch button\nwhen signing documents"), 1, 16, 63));
    column->addSpacing(HelmParams::scaled(8));

    wait = new ComboBox(secondsEntries(waitFrom, waitTo, current.waitSeconds), 1);
    // Selecting by text works because the starting text is always in the list: secondsEntries adds
    // the current value when it lies outside the range.
    wait->select(initialWaitText);
    column->addWidget(framedSettingRow(N_("Time wait"), N_("During this time you'll need to touch the button"), wait));
    column->addSpacing(HelmParams::scaled(8));
    remember = new ComboBox(secondsEntries(rememberFrom, rememberTo, current.rememberSeconds), 1);
    remember->select(initialRememberText);
    column->addWidget(framedSettingRow(N_("Time remember"), N_("The button will remain touched for this time"), remember));
    column->addStretch(1);

    setScrolledContent(inner);

    addCloseButton(translateToQString("Close"));
    change = addButton(translateToQString("Change"));
    // Change starts disabled, since the controls still hold the starting values.
    change->setEnabled(false);

    connect(change, &TextButton::clicked, this, &TouchSettingsPage::onChangeSettingsButtonClicked);
    connect(remember, &ComboBox::textChanged, this, &TouchSettingsPage::onSettingsChanged);
    connect(wait, &ComboBox::textChanged, this, &TouchSettingsPage::onSettingsChanged);
    connect(streamSigning, &OptionSwitch::toggled, this, &TouchSettingsPage::onSettingsChanged);
}

QWidget* TouchSettingsPage::buildStreamRow()
{
    auto* row = new QWidget;
    auto* layout = new QHBoxLayout(row);
    const int margin = HelmParams::scaled(16);
    layout->setSpacing(0);
    layout->setContentsMargins(margin, margin, margin, margin);
    auto* texts = new QVBoxLayout;
    texts->setContentsMargins(0, 0, 0, 0);
    texts->setSpacing(0);
    texts->addWidget(settingLabel(translateToQString("Stream signing")));
    texts->addSpacing(HelmParams::scaled(4));
    texts->addWidget(descriptionLabel(N_("Documents will be signed one after one when you hold down the touch button")));
    layout->addLayout(texts);
    layout->addSpacing(margin);
    streamSigning = new OptionSwitch(initialStreamSigning);
    layout->addWidget(streamSigning, 1, Qt::AlignRight);
    return FramedAreaBuilder().widget(row).colorId(11).build();
}

void TouchSettingsPage::onSettingsChanged()
{
    // Texts are compared rather than numbers, which is enough since secondsText gives each value
    // one text.
    const bool unchanged = remember->currentText() == initialRememberText && wait->currentText() == initialWaitText
                           && streamSigning->isChecked() == initialStreamSigning;
    change->setEnabled(!unchanged);
}

void TouchSettingsPage::onChangeSettingsButtonClicked()
{
    // Every entry of the lists, the kept unknown values included.
    std::map<QString, std::int64_t> numbers;
    // One loop over 0 to 30 covers the ranges of both lists.
    for (std::int64_t n = rememberFrom; n <= waitTo; ++n)
        numbers.emplace(secondsText(n), n);
    // emplace leaves an existing key alone, so a starting value inside the range adds nothing,
    // while one outside adds its own text.
    numbers.emplace(initialRememberText, initialRemember);
    numbers.emplace(initialWaitText, initialWait);

    TouchSettings settings;
    settings.streamSigning = streamSigning->isChecked() ? 1 : 0;
    // at() would throw for a text missing from the map, but every entry the combo boxes were built
    // from has a key.
    settings.rememberSeconds = numbers.at(remember->currentText());
    settings.waitSeconds = numbers.at(wait->currentText());
    emit changeSettings(settings);
}

} // namespace Primitives
