/*
 * Builds the export page: a caption, two format options and Close/Export buttons, with a save-mode
 * FileDialog owned by the page. Checking an option sets the chooser's default suffix and name
 * filter. Export opens the chooser, and a chosen file is turned into the stored format and path
 * before fileSelected is emitted. Cancelling the chooser is forwarded as dialogRejected.
 */
#include "frontend/primitives/export_cert_page.h"

#include "frontend/common/translation.h"
#include "frontend/primitives/file_dialog.h"
#include "frontend/primitives/helm_params.h"
#include "frontend/primitives/label_builder.h"
#include "frontend/primitives/radio_button.h"
#include "frontend/primitives/text_button.h"

#include <QVBoxLayout>

namespace Primitives {

namespace {

// The values format() hands out; Der matches the initial format_ of 0.
enum ExportFormat { Der = 0, Pem = 1 };

} // namespace

ExportCertPage::ExportCertPage(const QString& title, QWidget* parent)
    : DialogPage({title, QString()}, parent)
    , chooser_(new FileDialog(this, translateToQString("Choose file"), QString(), QString()))
{
    auto* content = new QWidget;
    auto* layout = new QVBoxLayout(content);
    layout->setSpacing(0);
    layout->setContentsMargins(pageContentMargins());
    layout->setAlignment(Qt::AlignTop);
    layout->addWidget(LabelBuilder()
                          .text(translateToQString("Choose file format for export:"))
                          .colorId(1)
                          .pixelSize(HelmParams::scaled(14))
                          .weight(63)
                          .build());
    layout->addSpacing(HelmParams::scaled(12));

    chooser_->setAcceptMode(QFileDialog::AcceptSave);
    chooser_->setFileMode(QFileDialog::AnyFile);
    connect(chooser_, &QFileDialog::fileSelected, this, &ExportCertPage::onFileSelected);
    connect(chooser_, &QFileDialog::rejected, this, &ExportCertPage::dialogRejected);

    // addOption connects the toggled handler before der is checked below, so checking it already
    // sets the chooser to "cer" and "*.cer".
    der = addOption(translateToQString("DER-encoded file X.509 (*.CER)"), QStringLiteral("cer"));
    layout->addWidget(der, 0, Qt::AlignLeft);
    layout->addSpacing(HelmParams::scaled(12));
    pem = addOption(translateToQString("Base64-encoded file X.509 (*.PEM)"), QStringLiteral("pem"));
    layout->addWidget(pem, 0, Qt::AlignLeft);
    layout->addSpacing(HelmParams::scaled(12));
    der->setChecked(true);
    // The page opens with the choice made, not fading into it.
    der->applyStateImmediately();

    setContent(content);
    addCloseButton(translateToQString("Close"));
    connect(addButton(translateToQString("Export")), &TextButton::clicked, this, &ExportCertPage::onExportClicked);
}

RadioButton* ExportCertPage::addOption(const QString& text, const QString& suffix)
{
    auto* option = new RadioButton(text);
    // An option being unchecked returns at once, so only a newly checked option changes the
    // chooser.
    connect(option, &RadioButton::toggled, this, [this, suffix](bool checked) {
        if (!checked) return;
        // QFileDialog appends the default suffix with its own dot.
        chooser_->setDefaultSuffix(suffix);
        chooser_->setNameFilter(QStringLiteral("*.") + suffix);
    });
    return option;
}

int ExportCertPage::format() const
{
    return format_;
}

const std::filesystem::path& ExportCertPage::path() const
{
    return path_;
}

RadioButton* ExportCertPage::derOption() const
{
    return der;
}

RadioButton* ExportCertPage::pemOption() const
{
    return pem;
}

FileDialog* ExportCertPage::chooser() const
{
    return chooser_;
}

void ExportCertPage::onExportClicked()
{
    chooser_->open();
}

void ExportCertPage::onFileSelected(const QString& path)
{
    // The format is read from the options when a file is chosen, not when Export is pressed: if
    // DER is not checked, PEM is recorded.
    format_ = der->isChecked() ? Der : Pem;
    const QByteArray bytes = path.toUtf8();
    // The name's UTF-8 bytes are copied, with their explicit size, into the std::string the path
    // is made from.
    path_ = std::filesystem::path(std::string(bytes.constData(), static_cast<std::size_t>(bytes.size())));
    emit fileSelected();
}

} // namespace Primitives
