/*
 * A dialog page whose content column holds a prompt, a flat "Choose file" button and a rich-text
 * warning. It owns a FileDialog set up to open one existing certificate file read-only. Clicking
 * the button opens that dialog. When a file is selected, the page keeps its bare name, writes it
 * onto the button and emits fileSelected with the full path. Because the room on the button
 * depends on the page width, the name is fitted again on every resize.
 */
#include "frontend/primitives/import_cert_page.h"

#include "frontend/common/translation.h"
#include "frontend/primitives/file_dialog.h"
#include "frontend/primitives/helm_params.h"
#include "frontend/primitives/label.h"
#include "frontend/primitives/label_builder.h"
#include "frontend/primitives/literal_text.h"
#include "frontend/primitives/text_button.h"

#include <QFileInfo>
#include <QFontMetrics>
#include <QLayout>
#include <QVBoxLayout>

#include <algorithm>

namespace Primitives {

ImportCertPage::ImportCertPage(const QString& title, QWidget* parent)
    : DialogPage({title, QString()}, parent)
    , chooser_(new FileDialog(this, translateToQString("Choose file"), QString(), QString()))
{
    auto* content = new QWidget;
    auto* layout = new QVBoxLayout(content);
    layout->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    layout->setContentsMargins(pageContentMargins());
    layout->setSpacing(0);

    chooser_->setAcceptMode(QFileDialog::AcceptOpen);
    chooser_->setOption(QFileDialog::ReadOnly);
    chooser_->setFileMode(QFileDialog::ExistingFile);
    // A file pattern, not a text for the user: never translated.
    chooser_->setNameFilter(QStringLiteral(".p12, .pfx, .der, .pem, .cer, .crt (*.p12 *.pfx *.der *.pem *.cer *.crt)"));

    layout->addWidget(LabelBuilder()
                          .text(translateToQString("Specify file path:"))
                          .colorId(1)
                          .pixelSize(HelmParams::scaled(14))
                          .weight(63)
                          .build());
    layout->addSpacing(HelmParams::scaled(8));
    choose = new TextButton(TextButton::Flat, translateToQString("Choose file"));
    choose->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    layout->addWidget(choose);
    layout->addSpacing(HelmParams::scaled(24));
    layout->addWidget(LabelBuilder()
                          .text(translateToQString("<b>Warning:</b> Certificates related to same key<br />pair will be "
                                                   "removed from Zorvana.<br />Restoring certificates will be "
                                                   "impossible."))
                          .colorId(2)
                          .pixelSize(HelmParams::scaled(12))
                          .weight(50)
                          .wordWrap(true)
                          .richText(true)
                          .build());
    setContent(content);
    addCloseButton(translateToQString("Close"));

    // open() does not block; the result comes back through fileSelected below.
    connect(choose, &TextButton::clicked, chooser_, [this] { chooser_->open(); });
    connect(chooser_, &QFileDialog::fileSelected, this, [this](const QString& path) {
        // Only the file name is shown, not its directory; the full path goes out in the signal.
        fileName = literalText(QFileInfo(path).fileName());
        showFileName();
        emit fileSelected(path);
    });
}

TextButton* ImportCertPage::chooseButton() const
{
    return choose;
}

FileDialog* ImportCertPage::chooser() const
{
    return chooser_;
}

void ImportCertPage::resizeEvent(QResizeEvent* event)
{
    DialogPage::resizeEvent(event);
    // Fits the name again for the new width.
    showFileName();
}

void ImportCertPage::showFileName()
{
    // Until a file is chosen, the button keeps its "Choose file" text.
    if (fileName.isEmpty()) return;
    // The button is as wide as the column; its text must not widen it.
    const int column = width() - pageContentMargins().left() - pageContentMargins().right();
    const QMargins padding = choose->layout()->contentsMargins();
    const int available = column - padding.left() - padding.right();
    // Measures with the font of the button's inner Label when there is one, because that label is
    // what draws the text.
    const auto* label = choose->findChild<Label*>();
    const QFontMetrics metrics(label != nullptr ? label->font() : choose->font());
    // The 40 scaled-pixel floor keeps a few characters around the middle ellipsis even on a very
    // narrow page.
    choose->setText(metrics.elidedText(fileName, Qt::ElideMiddle, std::max(available, HelmParams::scaled(40))));
}

} // namespace Primitives
