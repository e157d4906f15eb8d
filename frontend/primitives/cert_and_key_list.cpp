/*
 * Lays the object summaries out in groups above a hidden spinner. The constructor adds the content
 * widget and fills it through setObjects. It then adds stretch, spinner and stretch, so the
 * spinner sits centred in the spare height. setObjects rebuilds the three groups in a fixed order,
 * each as a header with its count followed by the summaries, and forwards each summary's
 * objectChoosen. showLoading and hideLoading swap the content and the spinner, and isLoading reads
 * the spinner's visibility.
 */
#include "frontend/primitives/cert_and_key_list.h"

#include "frontend/common/translation.h"
#include "frontend/common/widget_utils.h"
#include "frontend/primitives/circular_waiting.h"
#include "frontend/primitives/helm_params.h"
#include "frontend/primitives/label_builder.h"

#include <QHBoxLayout>
#include <QVBoxLayout>

namespace Primitives {

CertAndKeyList::CertAndKeyList(const Items& withKeys, const Items& certificates, const Items& keys, QWidget* parent)
    : QWidget(parent)
    , spinner(new CircularWaiting())
    , mainLayout(new QVBoxLayout(this))
{
    mainLayout->setAlignment(Qt::AlignHCenter | Qt::AlignTop);
    mainLayout->setContentsMargins(0, 0, 0, 0);
    mainLayout->setSpacing(0);
    content = new QWidget();
    mainLayout->addWidget(content);
    // content must already be in mainLayout here, because setObjects replaces that widget in
    // place.
    setObjects(withKeys, certificates, keys);
    mainLayout->addStretch(1);
    mainLayout->addWidget(spinner, 0, Qt::AlignHCenter);
    mainLayout->addStretch(1);
    spinner->hide();
}

void CertAndKeyList::setObjects(const Items& withKeys_, const Items& certificates_, const Items& keys_)
{
    auto* fresh = new QWidget();
    auto* layout = new QVBoxLayout(fresh);
    layout->setContentsMargins(0, 0, 0, 0);
    replaceWidget(mainLayout, content, fresh);
    // The vectors are stored before the groups are built, so items() reports the new set.
    withKeys = withKeys_;
    certificates = certificates_;
    keys = keys_;
    // The group order matches the order of items(): certificates with keys, then certificates,
    // then keys.
    addGroup(translateToQString("Certificates with keys"), withKeys);
    addGroup(translateToQString("Certificates"), certificates);
    addGroup(translateToQString("Keys"), keys);
}

CertAndKeyList::Items CertAndKeyList::items() const
{
    // Concatenation in display order; for example, groups of 2, 1 and 0 give three pointers.
    Items all = withKeys;
    all.insert(all.end(), certificates.begin(), certificates.end());
    all.insert(all.end(), keys.begin(), keys.end());
    return all;
}

void CertAndKeyList::addGroup(const QString& title, const Items& groupItems)
{
    // An empty group adds no header and no spacing.
    if (groupItems.empty()) {
        return;
    }
    auto* layout = static_cast<QVBoxLayout*>(content->layout());
    auto* header = new QWidget();
    auto* headerLayout = new QHBoxLayout(header);
    headerLayout->setContentsMargins(0, 0, 0, 0);
    headerLayout->setSpacing(0);
    headerLayout->addWidget(
        LabelBuilder().text(title + ": ").weight(63).pixelSize(HelmParams::scaled(16)).colorId(1).build());
    // The count stands next to the title in colour 16, for example "Keys: " followed by "3".
    headerLayout->addWidget(LabelBuilder()
                                .text(QString::number(groupItems.size()))
                                .weight(63)
                                .pixelSize(HelmParams::scaled(16))
                                .colorId(16)
                                .build());
    headerLayout->addStretch();
    layout->addWidget(header);
    layout->addSpacing(HelmParams::scaled(12));
    for (ObjectShortDesc* item : groupItems) {
        layout->addWidget(item);
        // Each summary's selection is passed on unchanged as this list's objectChoosen.
        connect(item, &ObjectShortDesc::objectChoosen, this, &CertAndKeyList::objectChoosen);
        layout->addSpacing(HelmParams::scaled(8));
    }
    // Extra space separates this group from the next header.
    layout->addSpacing(HelmParams::scaled(16));
}

void CertAndKeyList::showLoading()
{
    // The content is hidden rather than cleared, so hideLoading shows the same summaries again.
    content->hide();
    spinner->show();
    spinner->start();
}

void CertAndKeyList::hideLoading()
{
    spinner->stop();
    spinner->hide();
    content->show();
}

bool CertAndKeyList::isLoading() const
{
    // isHidden is the explicit hide flag, so this is true from showLoading to hideLoading even
    // while the list itself is not on screen.
    return !spinner->isHidden();
}

} // namespace Primitives
