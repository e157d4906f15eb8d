/*
 * Chooses and builds the token's menu widget: create() picks a broken-token notice, an
 * unsupported-token notice or the full NormalMenuChoose from TokenMenuInfo. The base updateState,
 * showPage and clearPage do nothing, and the two notice classes keep these no-ops.
 * makeMessageBlock builds the picture-and-text block that the notices centre.
 */
#include "frontend/primitives/base_menu_choose.h"

#include "frontend/common/translation.h"
#include "frontend/primitives/helm_params.h"
#include "frontend/primitives/label_builder.h"
#include "frontend/primitives/normal_menu_choose.h"

#include <QHBoxLayout>
#include <QSvgWidget>
#include <QVBoxLayout>

namespace Primitives {

namespace {

// Centres `notice` in `menu`, with `spacingBelow` before the lower stretch.
void centreNotice(QWidget* menu, QWidget* notice, int spacingBelow)
{
    // Stretches on both sides of both layouts centre the block in both directions; the layout is
    // installed on `menu`, so `menu` must not have a layout yet.
    auto* outer = new QHBoxLayout(menu);
    outer->setContentsMargins(0, 0, 0, 0);
    auto* centre = new QWidget();
    auto* column = new QVBoxLayout(centre);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    column->addStretch();
    column->addWidget(notice);
    if (spacingBelow > 0)
        column->addSpacing(spacingBelow);
    column->addStretch();
    outer->addStretch();
    outer->addWidget(centre);
    outer->addStretch();
}

} // namespace

BaseMenuChoose* BaseMenuChoose::create(const TokenMenuInfo& info, QWidget* parent)
{
    // broken is tested first, so a token flagged both broken and unsupported gets the failure
    // notice.
    if (info.broken)
        return new BrokenMenuChoose(parent);
    if (info.unsupported)
        return new TlsMenuChoose(parent);
    return new NormalMenuChoose(info, parent);
}

BaseMenuChoose::BaseMenuChoose(QWidget* parent)
    : QWidget(parent)
{
    // Receivers may sit behind a queued connection.
    qRegisterMetaType<Primitives::BaseMenuChoose::MenuEntry>("Primitives::BaseMenuChoose::MenuEntry");
}

void BaseMenuChoose::updateState(const TokenMenuState&)
{
}

void BaseMenuChoose::showPage(PageNavigator::Page*, MenuEntry)
{
}

void BaseMenuChoose::clearPage()
{
}

TlsMenuChoose::TlsMenuChoose(QWidget* parent)
    : BaseMenuChoose(parent)
{
    // Kind 0 selects the warning picture, and no spacing is added below, unlike the broken notice.
    centreNotice(this,
                 makeMessageBlock(0, translateToQString(
                                         "Working with Zorvana Net is not supported.\nSelect another Zorvana to work with")),
                 0);
}

BaseMenuChoose::MenuEntry TlsMenuChoose::initialEntry() const
{
    // None, because the notice has no menu entry to open first.
    return None;
}

BrokenMenuChoose::BrokenMenuChoose(QWidget* parent)
    : BaseMenuChoose(parent)
{
    centreNotice(this, makeMessageBlock(1, translateToQString("Failed to retrieve information about Zorvana")),
                 HelmParams::scaled(24));
}

BaseMenuChoose::MenuEntry BrokenMenuChoose::initialEntry() const
{
    return None;
}

QWidget* makeMessageBlock(int kind, const QString& text)
{
    auto* block = new QWidget();
    auto* layout = new QVBoxLayout(block);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);

    // Only kind 1 selects the failure picture; every other kind, 0 included, gets the warning
    // picture.
    auto* picture = new QSvgWidget(kind == 1 ? ":/images/status_failed" : ":/images/warning_circle");
    picture->setFixedSize(HelmParams::scaled(48), HelmParams::scaled(48));
    layout->addWidget(picture, 0, Qt::AlignCenter);
    layout->addSpacing(HelmParams::scaled(12));
    layout->addWidget(LabelBuilder()
                          .text(text)
                          .alignment(Qt::AlignCenter)
                          .colorId(2)
                          .pixelSize(HelmParams::scaled(14))
                          .weight(50)
                          .wordWrap(true)
                          .build(),
                      0, Qt::AlignCenter);
    return block;
}

} // namespace Primitives
