#include "frontend/primitives/help_links.h"

namespace Primitives {

const QUrl& cryptoProHelpLink()
{
    static const QUrl link = [] {
        QUrl url;
        url.setScheme("https");
        url.setHost(knowledgeBaseHost);
        url.setPath("/display/KB/CU1001");
        url.setQuery("from=zcc_cryptopro_not_found");
        return url;
    }();
    return link;
}

} // namespace Primitives
