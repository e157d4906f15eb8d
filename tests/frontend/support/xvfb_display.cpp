#include "tests/frontend/support/xvfb_display.h"

#include <signal.h>

#include <chrono>
#include <filesystem>
#include <stdexcept>

namespace zv_support {
namespace {

using namespace std::chrono_literals;

}  // namespace

XvfbDisplay::XvfbDisplay(int width, int height) {
    // -displayfd: the server picks a free display number and writes it to our
    // pipe once it accepts connections.
    const std::string screen = std::to_string(width) + "x" + std::to_string(height) + "x24";
    server_ = std::make_unique<ChildProcess>(
        "/usr/bin/Xvfb", std::vector<std::string>{"-displayfd", "1", "-screen", "0", screen, "-nolisten", "tcp"});
    const std::optional<std::string> number = server_->readLine(30s);
    if (!number || number->empty()) throw std::runtime_error("Xvfb did not start (is xvfb installed?)");
    name_ = ":" + *number;
}

XvfbDisplay::~XvfbDisplay() {
    server_->signal(SIGTERM);
    // The destructor of the process kills it if it did not end by itself.
    server_->wait(10s);
}

std::vector<std::string> XvfbDisplay::environment() const {
    return {"DISPLAY=" + name_, "QT_QPA_PLATFORM=xcb"};
}

std::string XvfbDisplay::saveScreenshot(const std::string& name) const {
    const std::filesystem::path folder = ZV_SCREENSHOT_DIR;
    std::filesystem::create_directories(folder);
    const std::string path = (folder / (name + ".png")).string();
    ChildProcess grab(programBesideThisOne("zv-screen-grab"), {path}, environment());
    if (grab.wait(30s) != 0) throw std::runtime_error("no screenshot of " + name_ + " taken");
    return path;
}

}  // namespace zv_support
