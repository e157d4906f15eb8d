/*
 * Builds the help and support URLs from one function-local LinkSettings that setLinkSettings
 * replaces whole. Each link is https with a configured host plus a fixed path and an optional
 * query. The host is read when the link is made, so links made after setLinkSettings use the new
 * hosts, while QUrls already returned keep the old ones.
 */
#include "frontend/primitives/help_links.h"

namespace Primitives {

namespace {

LinkSettings& current()
{
    static LinkSettings settings;
    return settings;
}

QUrl httpsLink(const QString& host, const QString& path = {}, const QString& query = {})
{
    QUrl url;
    url.setScheme("https");
    url.setHost(host);
    url.setPath(path);
    // The links without a query pass a null string and leave the query unset.
    if (!query.isEmpty()) {
        url.setQuery(query);
    }
    return url;
}

} // namespace

const LinkSettings& linkSettings()
{
    return current();
}

void setLinkSettings(const LinkSettings& settings)
{
    current() = settings;
}

QUrl cryptoProHelpLink()
{
    return httpsLink(current().knowledgeBaseHost, "/display/KB/CU1001", "from=zcc_cryptopro_not_found");
}

QUrl supportServiceLink()
{
    return httpsLink(current().makerWebHost, "/support/feedback");
}

QUrl officialWebsiteLink()
{
    // No path: the URL is the host alone.
    return httpsLink(current().makerWebHost);
}

QUrl instructionsLink()
{
    return httpsLink(current().knowledgeBaseHost, "/pages/viewpage.action",
                     "pageId=132776624&from=zcc_instruction_linux");
}

} // namespace Primitives
