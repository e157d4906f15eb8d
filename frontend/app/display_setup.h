#pragma once

// Display choices made before the application object exists.
namespace DisplaySetup {

// The window paints with Qt's raster engine only. On X11, Qt otherwise loads
// the display's OpenGL driver while the first window is created (a software
// one pulls in a whole compiler back end), which costs about 100 ms of
// start-up and is never used. A value the user set is kept.
void skipOpenGlOnX11();

} // namespace DisplaySetup
