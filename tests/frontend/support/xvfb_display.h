// An X display of a test's own: a private Xvfb on a free display number,
// the environment a child program needs to draw on it, screenshots of the
// whole display, and the server stopped when the object goes.
#pragma once

#include "tests/support/child_process.h"

#include <memory>
#include <string>
#include <vector>

namespace zv_support {

class XvfbDisplay {
public:
    // Starts Xvfb with one screen of this size and depth 24; throws
    // std::runtime_error when it does not come up.
    explicit XvfbDisplay(int width = 1280, int height = 800);
    ~XvfbDisplay();
    XvfbDisplay(const XvfbDisplay&) = delete;
    XvfbDisplay& operator=(const XvfbDisplay&) = delete;

    // ":N"
    const std::string& name() const { return name_; }

    // For a child program: DISPLAY, and Qt's X11 platform instead of offscreen.
    std::vector<std::string> environment() const;

    // Saves the whole display as <build>/screenshots/<name>.png and returns the
    // path; throws std::runtime_error when it cannot be taken.
    std::string saveScreenshot(const std::string& name) const;

private:
    std::unique_ptr<ChildProcess> server_;
    std::string name_;
    int displayLock_ = -1;  // our lock on the display number, held while the server runs
};

}  // namespace zv_support
