/*
 * Builds the confirmation page for deleting a certificate, a certificate with its key, or a key
 * pair. The question is computed before the DialogPage base is built and becomes the header's
 * description. The warning label below it is rich text whose wording depends on the kind. The page
 * itself adds only a Close button.
 */
#include "frontend/primitives/delete_object_page.h"

#include "frontend/common/translation.h"
#include "frontend/primitives/helm_params.h"
#include "frontend/primitives/label_builder.h"
#include "frontend/primitives/literal_text.h"

#include <QVBoxLayout>

#include <stdexcept>

namespace Primitives {

namespace {

// Values match the backend object types that arrive as an int; the switches below compare against
// them.
enum Kind { CertificateWithKey = 0, Certificate = 1, KeyPair = 2 };

// The owner's name is shown as typed: its line breaks must not split the
// question, which has line breaks of its own.
std::string literal(const std::string& text)
{
    return literalText(QString::fromStdString(text)).toStdString();
}

QString certificateQuestion(const std::optional<DeleteObjectPage::CertificateInfo>& info)
{
    // The throw happens while the base constructor's arguments are being evaluated, so no page or
    // widget is built at all.
    if (!info) throw std::invalid_argument("a certificate's deletion page needs the certificate's owner and expiry");
    const std::string owner = literal(info->owner);
    // Four cases, chosen by which fields are non-empty: both fields, owner only, expiry only,
    // neither. For example, an owner with an empty expiry gives the "owned by {1}?" form.
    if (!owner.empty() && !info->expiry.empty())
        return formatToQString("Are you sure you want to delete\ncertificate owned by {1}\nand expiring at {2}?", owner,
                               info->expiry);
    if (!owner.empty()) return formatToQString("Are you sure you want to delete\ncertificate owned by {1}?", owner);
    if (!info->expiry.empty())
        return formatToQString("Are you sure you want to delete\ncertificate expiring at {1}?", info->expiry);
    return translateToQString("Are you sure you want to delete\ncertificate?");
}

// An unknown kind gives an empty question, so the header shows only the title.
QString question(int kind, const std::optional<DeleteObjectPage::CertificateInfo>& info)
{
    switch (kind) {
    case CertificateWithKey:
    case Certificate:
        return certificateQuestion(info);
    case KeyPair:
        return translateToQString("Are you sure you want to delete\nkey pair?");
    default:
        return {};
    }
}

QString warningText(int kind)
{
    // N_ only marks the literal for extraction; the translation is done at the return statement.
    const char* sentence = nullptr;
    switch (kind) {
    case CertificateWithKey:
        sentence = N_("After deletion<br />certificate and key pair cannot be restored");
        break;
    case Certificate:
        sentence = N_("After deletion<br />certificate cannot be restored");
        break;
    case KeyPair:
        sentence = N_("After deletion<br />key pair cannot be restored");
        break;
    default:
        return {};
    }
    // The bold "Warning:" prefix and the sentence are translated separately and then joined. The
    // result contains tags, which is why the label is built with richText(true).
    return translateToQString("<b>Warning:</b> ") + translateToQString(sentence);
}

} // namespace

DeleteObjectPage::DeleteObjectPage(const QString& title, int kind, const std::optional<CertificateInfo>& info,
                                   QWidget* parent)
    : DialogPage({title, question(kind, info)}, parent)
{
    auto* content = new QWidget;
    auto* layout = new QVBoxLayout(content);
    layout->setAlignment(Qt::AlignTop);
    layout->setContentsMargins(pageContentMargins());
    layout->setSpacing(0);
    // The warning stands apart from the question above it.
    layout->addSpacing(HelmParams::scaled(28));
    warning = LabelBuilder()
                  .text(warningText(kind))
                  .colorId(2)
                  .pixelSize(HelmParams::scaled(12))
                  .weight(50)
                  .richText(true)
                  .build();
    layout->addWidget(warning, 0, Qt::AlignLeft | Qt::AlignTop);
    layout->addStretch(1);
    setContent(content);
    // Only Close is added here; the owning dialog appends the button that deletes.
    addCloseButton(translateToQString("Close"));
}

Label* DeleteObjectPage::warningLabel() const
{
    return warning;
}

} // namespace Primitives
