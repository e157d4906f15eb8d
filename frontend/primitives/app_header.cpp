/*
 * Lays out the header row at a fixed scaled height of 88 and prepares both note texts once, so
 * switching the control mode only swaps the label's text. The two buttons are public members and
 * are created with no connections.
 */
#include "frontend/primitives/app_header.h"

#include "frontend/common/translation.h"
#include "frontend/primitives/helm_params.h"
#include "frontend/primitives/label_builder.h"
#include "frontend/primitives/zorvana_board.h"

#include <QHBoxLayout>

namespace Primitives {

namespace {

const char* const programVersion = "1.1.0";

} // namespace

AppHeader::AppHeader(bool controlMode, QWidget* parent)
    : QWidget(parent)
{
    setSizePolicy(QSizePolicy::Minimum, QSizePolicy::Fixed);
    setFixedHeight(HelmParams::scaled(88));
    auto* layout = new QHBoxLayout(this);
    const int margin = HelmParams::scaled(24);
    layout->setContentsMargins(margin, margin, margin, margin);
    layout->setSpacing(HelmParams::scaled(16));

    // The bullet separator is appended untranslated after the translated note, and setControlMode
    // puts the version after it.
    controlModeNote = translateToQString("Control mode enabled") + QString::fromUtf8("  \u2022  ");
    versionNote = translateToQString("Version:") + " " + programVersion;
    label = LabelBuilder().colorId(2).pixelSize(HelmParams::scaled(14)).style(QFont::StyleNormal).build();
    // setControlMode needs the label and both notes, so it runs only after they are built.
    setControlMode(controlMode);

    settingsButton = new TextButton(TextButton::Secondary, translateToQString("Settings"));
    aboutButton = new TextButton(TextButton::Secondary, translateToQString("About program"));

    layout->addWidget(new ZorvanaBoard(), 0, Qt::AlignLeft | Qt::AlignVCenter);
    // The stretch pushes the note and the buttons to the right edge, leaving the board at the
    // left.
    layout->addStretch(1);
    layout->addWidget(label, 0, Qt::AlignRight | Qt::AlignVCenter);
    layout->addWidget(settingsButton, 0, Qt::AlignRight | Qt::AlignVCenter);
    layout->addWidget(aboutButton, 0, Qt::AlignRight | Qt::AlignVCenter);
}

void AppHeader::setControlMode(bool on)
{
    label->setText(on ? controlModeNote + versionNote : versionNote);
}

QString AppHeader::noteText() const
{
    return label->text();
}

} // namespace Primitives
