// Leak-sanitizer suppressions for programs that bring up a Qt platform:
// what Qt's platform plugins (offscreen, xcb) and the D-Bus library they
// open keep allocated until exit is theirs, not ours. Include this header in
// exactly one source file of a test helper program; tests that start the
// real program pass the same list through LSAN_OPTIONS (kQtPlatformLeaks).
#pragma once

namespace zv_support {

inline constexpr char kQtPlatformLeaks[] = "leak:libqoffscreen.so\n"
                                           "leak:libqxcb.so\n"
                                           "leak:libQt5XcbQpa.so\n"
                                           "leak:libdbus-1.so\n"
                                           "leak:QScreen::QScreen\n"
                                           "leak:QPlatformScreen::QPlatformScreen\n"
                                           "leak:QWindowSystemInterface::handleScreenAdded\n";

}  // namespace zv_support

extern "C" __attribute__((used, visibility("default"))) const char* __lsan_default_suppressions()
{
    return zv_support::kQtPlatformLeaks;
}
