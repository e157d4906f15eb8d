/*
 * Turns carriage returns and line feeds into spaces, and matches "<br" in any case, so "<BR>" is
 * neutralised as well.
 */
#include "frontend/primitives/literal_text.h"

namespace Primitives {

QString literalText(const QString& text)
{
    QString shown = text;
    shown.replace(QLatin1Char('\r'), QLatin1Char(' '));
    shown.replace(QLatin1Char('\n'), QLatin1Char(' '));
    shown.replace(QLatin1String("<br"), QStringLiteral("<\u200Bbr"), Qt::CaseInsensitive);
    return shown;
}

} // namespace Primitives
