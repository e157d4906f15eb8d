#include "tests/frontend/support/xvfb_display.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/file.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <stdexcept>

namespace zv_support {
namespace {

using namespace std::chrono_literals;

}  // namespace

XvfbDisplay::XvfbDisplay(int width, int height) {
    // Display numbers are handed out under lock files of our own: Xvfb's own
    // choice (-displayfd without a number) can unlink the socket of a server
    // that starts for the same number at the same moment, which then leaves
    // that server's clients without a display. Tests running side by side
    // share /tmp, so the locks keep them apart; -displayfd still tells when
    // the server accepts connections. -noreset: by default the server resets
    // whenever its last client leaves and refuses connections meanwhile, so a
    // program starting just as a window-finding tool disconnects could not
    // open the display.
    const std::string screen = std::to_string(width) + "x" + std::to_string(height) + "x24";
    for (int number = 100; number < 400; ++number) {
        const std::string digits = std::to_string(number);
        const int lock = ::open(("/tmp/.zv-xvfb-" + digits + ".lock").c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
        if (lock < 0) continue;
        if (::flock(lock, LOCK_EX | LOCK_NB) != 0 || std::filesystem::exists("/tmp/.X" + digits + "-lock") ||
            std::filesystem::exists("/tmp/.X11-unix/X" + digits)) {
            ::close(lock);
            continue;
        }
        server_ = std::make_unique<ChildProcess>(
            "/usr/bin/Xvfb",
            std::vector<std::string>{":" + digits, "-displayfd", "1", "-screen", "0", screen, "-nolisten", "tcp", "-noreset"});
        const std::optional<std::string> started = server_->readLine(30s);
        if (started && *started == digits) {
            name_ = ":" + digits;
            displayLock_ = lock;
            return;
        }
        // Another X server took the number meanwhile: try the next one.
        server_.reset();
        ::close(lock);
    }
    throw std::runtime_error("Xvfb did not start (is xvfb installed?)");
}

XvfbDisplay::~XvfbDisplay() {
    server_->signal(SIGTERM);
    // The destructor of the process kills it if it did not end by itself.
    server_->wait(10s);
    ::close(displayLock_);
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
