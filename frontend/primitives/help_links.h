// Addresses of the maker's web pages and support mail that the widgets open.
// The hosts and the mail address are settings (LinkSettings), never spelled
// out where a link is made; only the paths and queries are fixed here.
#pragma once

#include <QString>
#include <QUrl>

namespace Primitives {

// Where the maker's pages live. Defaults are this build's values; a
// deployment (or a test) installs its own with setLinkSettings before the
// widgets that open the links are made.
struct LinkSettings {
    QString makerWebHost = QStringLiteral("www.zorvana.example");
    QString knowledgeBaseHost = QStringLiteral("kb.zorvana.example");
    QString supportEmail = QStringLiteral("support@zorvana.example");

    bool operator==(const LinkSettings&) const = default;
};

// The settings in force. GUI thread only.
const LinkSettings& linkSettings();
void setLinkSettings(const LinkSettings& settings);

// The article on installing CryptoPro CSP, opened from the side menu.
QUrl cryptoProHelpLink();
// The support service's feedback page.
QUrl supportServiceLink();
// The maker's home page.
QUrl officialWebsiteLink();
// The program's user instructions in the knowledge base.
QUrl instructionsLink();

} // namespace Primitives
