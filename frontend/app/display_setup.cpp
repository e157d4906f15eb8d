/*
 * Sets the X11 GL integration variable to "none" before Qt reads it, unless it is already set.
 */
#include "frontend/app/display_setup.h"

#include <QByteArray>
#include <QtGlobal>

namespace DisplaySetup {

void skipOpenGlOnX11()
{
    if (!qEnvironmentVariableIsSet("QT_XCB_GL_INTEGRATION")) qputenv("QT_XCB_GL_INTEGRATION", QByteArrayLiteral("none"));
}

} // namespace DisplaySetup
