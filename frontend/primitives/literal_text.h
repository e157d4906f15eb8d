// Text from outside the program (a file name, a certificate's names) put into
// a Label as it is: the label breaks lines at "\n" and "<br>" even without
// markup, so those lose their effect here. Markup tags take no effect anyway
// in a label without rich text.
#pragma once

#include <QString>

namespace Primitives {

// Line breaks become spaces; a "<br" gets an invisible zero-width space after
// its "<", so it is drawn as typed but never breaks the line.
QString literalText(const QString& text);

} // namespace Primitives
