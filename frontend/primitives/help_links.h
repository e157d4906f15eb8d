// Addresses of the maker's web help that the widgets open. The knowledge
// base's host is kept here, in one place, so a deployment can change it.
#pragma once

#include <QUrl>

namespace Primitives {

// Host of the maker's knowledge base.
inline constexpr const char* knowledgeBaseHost = "kb.zorvana.example";

// The article on installing CryptoPro CSP, opened from the side menu.
const QUrl& cryptoProHelpLink();

} // namespace Primitives
