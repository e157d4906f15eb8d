// The real program end to end on a private Xvfb, on the token-module stand-in
// with the real backend and the test command's pcscd: the demo tokens are
// listed, the list follows `zv-softtoken insert`/`remove`, removing the
// current token passes the choice on, a second instance says so and exits
// with 1, a missing module shows the error screen, no OpenGL driver is loaded. The window is read from
// screenshots of the whole display (saved under <build>/screenshots): the
// token tiles are counted down the left edge of the token column.
#include "tests/frontend/support/qt_lsan_suppressions.h"
#include "tests/frontend/support/xvfb_display.h"
#include "tests/support/softtoken_tool.h"

#include <QColor>
#include <QImage>
#include <QRect>
#include <QString>

#include <gtest/gtest.h>

#include <stdlib.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <fstream>
#include <filesystem>
#include <optional>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

namespace {

using namespace std::chrono_literals;
using zv_support::ChildProcess;
using zv_support::programBesideThisOne;
using zv_support::XvfbDisplay;
namespace fs = std::filesystem;

// The program always speaks Russian when its catalogue is beside it, as in
// the build folder: the window titles are the translated ones.
constexpr char kProgram[] = "zorvana-control-rarura";
constexpr char kTitle[] = "Zorvana Control Rarura";
constexpr char kWarningTitle[] = "Предупреждение";  // "Warning"
constexpr char kErrorTitle[] = "Ошибка";            // "Error"
// Tall enough for six tiles above the list's expander.
constexpr int kWidth = 1024;
constexpr int kHeight = 900;

struct Geometry {
    int x = 0, y = 0, width = 0, height = 0;
};

// zv-x-window's answer for the shown window titled `title`; none when no
// such window is shown.
std::optional<Geometry> runWindowTool(const XvfbDisplay& display, const std::vector<std::string>& args)
{
    ChildProcess tool(programBesideThisOne("zv-x-window"), args, display.environment());
    const std::optional<std::string> line = tool.readLine(10s);
    if (tool.wait(10s) != 0) return std::nullopt;
    Geometry g;
    if (line) std::istringstream(*line) >> g.x >> g.y >> g.width >> g.height;
    return g;
}

std::optional<Geometry> waitForWindow(const XvfbDisplay& display, const std::string& title,
                                      std::chrono::milliseconds deadline = 60s)
{
    const auto end = std::chrono::steady_clock::now() + deadline;
    while (std::chrono::steady_clock::now() < end) {
        if (auto found = runWindowTool(display, {"find", title})) return found;
        std::this_thread::sleep_for(50ms);
    }
    return std::nullopt;
}

// What the token column shows: the tiles top to bottom, and which is the
// current one (its background is tinted, the others' frames are grey).
struct TokenColumn {
    int tiles = 0;
    int current = -1;
    bool operator==(const TokenColumn&) const = default;
};

std::ostream& operator<<(std::ostream& out, const TokenColumn& column)
{
    return out << column.tiles << " tiles, current " << column.current;
}

TokenColumn readTokenColumn(const QImage& shot, const Geometry& window)
{
    // The tiles' left frame edge, below the header and above the expander.
    const int x = window.x + 24;
    TokenColumn column;
    int run = 0;
    bool tinted = false;
    for (int y = window.y + 104; y < window.y + window.height - 80; ++y) {
        const QColor c = shot.pixelColor(x, y);
        if (c != QColor(Qt::white)) {
            ++run;
            tinted = tinted || c.blue() - c.red() > 8;
            continue;
        }
        if (run >= 40) {
            if (tinted) column.current = column.tiles;
            ++column.tiles;
        }
        run = 0;
        tinted = false;
    }
    return column;
}

// The error screen's picture, a red circle 46 pixels across over the
// screen's title and hint: where it lies in the window, empty when nothing
// of its red is shown. (The logo's red is a darker one.)
QRect failurePicture(const QImage& shot, const Geometry& window)
{
    const QColor red(0xEC, 0x23, 0x47);
    QRect found;
    for (int y = window.y; y < window.y + window.height; ++y) {
        for (int x = window.x; x < window.x + window.width; ++x) {
            const QColor c = shot.pixelColor(x, y);
            if (std::abs(c.red() - red.red()) <= 12 && std::abs(c.green() - red.green()) <= 12
                && std::abs(c.blue() - red.blue()) <= 12)
                found |= QRect(x, y, 1, 1);
        }
    }
    return found;
}

// Whether dark text lies in the band below `picture`, across its middle.
bool textBelow(const QImage& shot, const QRect& picture)
{
    for (int y = picture.bottom() + 4; y < picture.bottom() + 80 && y < shot.height(); ++y) {
        for (int x = std::max(0, picture.center().x() - 150); x < picture.center().x() + 150 && x < shot.width(); ++x) {
            if (shot.pixelColor(x, y).lightness() < 120) return true;
        }
    }
    return false;
}

// The shared objects a running process has mapped.
std::string mappedFiles(pid_t pid)
{
    std::ifstream maps("/proc/" + std::to_string(pid) + "/maps");
    std::ostringstream text;
    text << maps.rdbuf();
    return text.str();
}

class Program : public testing::Test {
protected:
    Program()
    {
        char pattern[] = "/tmp/zv-program-test-XXXXXX";
        root = ::mkdtemp(pattern);
        fs::create_directories(root / "state");
        fs::create_directories(root / "home");
        fs::create_directories(root / "tmp");
        // For zv-softtoken run from here, and for the program. The
        // single-instance lock is found through a file in the temporary
        // folder: tests running side by side each get their own.
        ::setenv("ZV_SOFTTOKEN_DIR", (root / "state").c_str(), 1);
        ::setenv("HOME", (root / "home").c_str(), 1);
        ::setenv("TMPDIR", (root / "tmp").c_str(), 1);
        // Under the sanitizers: what Qt's platform keeps until exit is not the program's.
        std::ofstream(root / "lsan.supp") << zv_support::kQtPlatformLeaks;
    }

    ~Program() override
    {
        std::error_code ignored;
        fs::remove_all(root, ignored);
    }

    void tool(const std::vector<std::string>& args)
    {
        ASSERT_EQ(zv_support::runSofttokenTool(args), 0) << "zv-softtoken " << args.front();
    }

    // The display's, and the sanitizers' suppressions.
    std::vector<std::string> childEnvironment() const
    {
        std::vector<std::string> environment = display.environment();
        environment.push_back("LSAN_OPTIONS=suppressions=" + (root / "lsan.supp").string());
        return environment;
    }

    std::unique_ptr<ChildProcess> start(const std::vector<std::string>& extraEnvironment = {})
    {
        std::vector<std::string> environment = childEnvironment();
        environment.insert(environment.end(), extraEnvironment.begin(), extraEnvironment.end());
        return std::make_unique<ChildProcess>(programBesideThisOne(kProgram),
                                              std::vector<std::string>{}, environment);
    }

    // Starts the program, waits for its window and makes it tall enough.
    Geometry startShown(std::unique_ptr<ChildProcess>& program, const std::vector<std::string>& extra = {})
    {
        program = start(extra);
        if (!waitForWindow(display, kTitle)) {
            ADD_FAILURE() << "the window did not show; the display: "
                          << display.saveScreenshot(testing::UnitTest::GetInstance()->current_test_info()->name());
        }
        const std::optional<Geometry> window = resizeShown(kWidth, kHeight);
        EXPECT_TRUE(window.has_value()) << "the window did not take the size";
        return window.value_or(Geometry{});
    }

    // Closes the window as a user would and waits for a normal exit, which
    // releases the single-instance segment (a killed program would leave it
    // in the system for the next start to take over).
    void closeNormally(ChildProcess& program)
    {
        EXPECT_TRUE(runWindowTool(display, {"close", kTitle}));
        EXPECT_EQ(program.wait(30s), 0);
    }

    QImage shot(const std::string& name) { return QImage(QString::fromStdString(display.saveScreenshot(name))); }

    // Waits until the screen no longer shows `before` (the program took a
    // click in); false at the deadline.
    bool waitForChange(const QImage& before, const std::string& name)
    {
        const auto end = std::chrono::steady_clock::now() + 30s;
        while (std::chrono::steady_clock::now() < end)
            if (shot(name) != before) return true;
        return false;
    }

    // Resizes the program's window as a window manager would and waits until
    // the display shows it at that size; its place and size then, or none at
    // the deadline.
    std::optional<Geometry> resizeShown(int width, int height)
    {
        runWindowTool(display, {"resize", kTitle, std::to_string(width), std::to_string(height)});
        const auto end = std::chrono::steady_clock::now() + 30s;
        while (std::chrono::steady_clock::now() < end) {
            const std::optional<Geometry> window = runWindowTool(display, {"find", kTitle});
            if (window && window->width == width && window->height == height) return window;
            std::this_thread::sleep_for(20ms);
        }
        return std::nullopt;
    }

    // Waits for a window titled `title` as long as `program` runs.
    std::optional<Geometry> waitForWindowWhileRunning(ChildProcess& program, const std::string& title)
    {
        const auto end = std::chrono::steady_clock::now() + 60s;
        while (std::chrono::steady_clock::now() < end && !program.wait(0ms)) {
            if (auto found = runWindowTool(display, {"find", title})) return found;
            std::this_thread::sleep_for(50ms);
        }
        return std::nullopt;
    }

    // A copy of the program with its catalogues and the build's libraries in
    // a folder that every user may enter and read (under the test's folder,
    // which others may pass through but not list); the folder that holds it.
    fs::path copyForAnyUser() const
    {
        const fs::path built = fs::path(programBesideThisOne(kProgram)).parent_path().parent_path();
        const fs::path copy = root / "any-user";
        fs::permissions(root, static_cast<fs::perms>(0711));
        fs::create_directories(copy / "bin");
        fs::create_directories(copy / "lib");
        fs::copy_file(built / "bin" / kProgram, copy / "bin" / kProgram);
        fs::copy(built / "bin" / "locale", copy / "bin" / "locale", fs::copy_options::recursive);
        for (const fs::directory_entry& library : fs::directory_iterator(built / "lib")) {
            if (library.is_regular_file()) fs::copy_file(library.path(), copy / "lib" / library.path().filename());
        }
        // Whatever the modes of the build (a private umask, say).
        fs::permissions(copy, static_cast<fs::perms>(0755));
        for (const fs::directory_entry& entry : fs::recursive_directory_iterator(copy)) {
            fs::permissions(entry.path(), static_cast<fs::perms>(0755));
        }
        return copy;
    }

    // The user's pointer on the display: `xdotool ARGS...` (moves, clicks,
    // the wheel as buttons 4 and 5).
    void pointer(const std::vector<std::string>& args)
    {
        ChildProcess xdotool("/usr/bin/xdotool", args, display.environment());
        EXPECT_EQ(xdotool.wait(10s), 0) << "xdotool " << args.front();
    }

    // Screenshots until two in a row are the same: the slides and fades are
    // over and the picture shows the settled window.
    QImage settledShot(const std::string& name)
    {
        QImage last = shot(name);
        const auto end = std::chrono::steady_clock::now() + 10s;
        while (std::chrono::steady_clock::now() < end) {
            QImage next = shot(name);
            if (next == last) return next;
            last = std::move(next);
        }
        ADD_FAILURE() << name << ": the window did not settle";
        return last;
    }

    // Waits until the token column reads `expected`; the time until a
    // screenshot showed it, or none at the deadline.
    std::optional<std::chrono::milliseconds> waitForColumn(const Geometry& window, const TokenColumn& expected,
                                                           const std::string& name,
                                                           std::chrono::milliseconds deadline = 30s)
    {
        const auto begin = std::chrono::steady_clock::now();
        TokenColumn seen;
        while (std::chrono::steady_clock::now() - begin < deadline) {
            seen = readTokenColumn(shot(name), window);
            if (seen == expected) {
                // An upper bound: the picture that shows it is complete by now.
                const auto shown =
                    std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - begin);
                EXPECT_EQ(readTokenColumn(settledShot(name), window), expected) << name;
                return shown;
            }
        }
        ADD_FAILURE() << "the token column shows " << seen << ", expected " << expected;
        return std::nullopt;
    }

    fs::path root;
    XvfbDisplay display{1280, 960};
};

TEST_F(Program, ListsTheTokensAndFollowsInsertionsAndRemovals)
{
    tool({"demo"});
    std::unique_ptr<ChildProcess> program;
    const Geometry window = startShown(program);
    ASSERT_TRUE(waitForColumn(window, {6, 0}, "program_demo_tokens"));
    // The window paints without OpenGL: no driver is loaded for it on X11,
    // which would cost a tenth of a second of start-up.
    const std::string mapped = mappedFiles(program->pid());
    ASSERT_NE(mapped.find("libQt5Widgets"), std::string::npos);
    EXPECT_EQ(mapped.find("libGLX_mesa"), std::string::npos);
    EXPECT_EQ(mapped.find("_dri.so"), std::string::npos);

    tool({"remove", "named-key"});
    const auto removed = waitForColumn(window, {5, 0}, "program_token_removed");
    tool({"insert", "named-key"});
    const auto inserted = waitForColumn(window, {6, 0}, "program_token_inserted");
    ASSERT_TRUE(removed && inserted);
    // Reported, not asserted: a loaded machine may be slower.
    RecordProperty("removal_shown_ms", static_cast<int>(removed->count()));
    RecordProperty("insertion_shown_ms", static_cast<int>(inserted->count()));
    std::printf("list followed a removal within %lld ms, an insertion within %lld ms\n",
                static_cast<long long>(removed->count()), static_cast<long long>(inserted->count()));

    // Closing the window ends the program normally.
    closeNormally(*program);
}

TEST_F(Program, RemovingTheCurrentTokenPassesTheChoiceOn)
{
    // Three tokens in a known order of arrival: the first is current.
    tool({"demo"});
    for (const char* name : {"nfc-card", "bt-key", "touch-key", "classic-key", "named-key"}) tool({"remove", name});
    std::unique_ptr<ChildProcess> program;
    const Geometry window = startShown(program);
    ASSERT_TRUE(waitForColumn(window, {1, 0}, "program_first_token"));
    tool({"insert", "nfc-card"});
    ASSERT_TRUE(waitForColumn(window, {2, 0}, "program_two_tokens"));
    tool({"insert", "bt-key"});
    ASSERT_TRUE(waitForColumn(window, {3, 0}, "program_three_tokens"));

    tool({"remove", "flash-key"});
    // The earliest-arrived remaining token is current: now the first tile.
    ASSERT_TRUE(waitForColumn(window, {2, 0}, "program_current_removed"));
    tool({"remove", "nfc-card"});
    ASSERT_TRUE(waitForColumn(window, {1, 0}, "program_current_removed_again"));
    tool({"remove", "bt-key"});
    ASSERT_TRUE(waitForColumn(window, {0, -1}, "program_no_tokens"));
    closeNormally(*program);
}

TEST_F(Program, ASecondInstanceSaysSoAndExitsWithOne)
{
    tool({"demo"});
    std::unique_ptr<ChildProcess> first;
    const Geometry window = startShown(first);
    ASSERT_TRUE(waitForColumn(window, {6, 0}, "program_first_instance"));

    std::unique_ptr<ChildProcess> second = start();
    ASSERT_TRUE(waitForWindow(display, kWarningTitle)) << "no \"Warning\" box";
    settledShot("program_second_instance");
    ASSERT_TRUE(runWindowTool(display, {"close", kWarningTitle}));
    EXPECT_EQ(second->wait(30s), 1);

    // The first one runs on.
    EXPECT_FALSE(first->wait(0ms).has_value());
    EXPECT_TRUE(runWindowTool(display, {"find", kTitle}));
    closeNormally(*first);
}

TEST_F(Program, WithoutTheTokenModuleTheErrorScreenShows)
{
    tool({"demo"});
    std::unique_ptr<ChildProcess> program;
    // The library path lacks the stand-in: no module to load.
    const Geometry window = startShown(program, {"LD_LIBRARY_PATH=/nonexistent"});
    const QImage shown = settledShot("program_module_missing");
    EXPECT_EQ(readTokenColumn(shown, window), (TokenColumn{0, -1}));
    // The error screen in the middle of the window: its picture, and its
    // title and hint below it.
    const QRect picture = failurePicture(shown, window);
    ASSERT_FALSE(picture.isEmpty()) << "no error screen";
    EXPECT_NEAR(picture.width(), 46, 3);
    EXPECT_NEAR(picture.height(), 46, 3);
    EXPECT_NEAR(picture.center().x(), window.x + window.width / 2, 3) << "centred in the window";
    EXPECT_GT(picture.top(), window.y + 80) << "below the header";
    EXPECT_TRUE(textBelow(shown, picture)) << "the screen's title and hint";
    EXPECT_FALSE(program->wait(0ms).has_value());
    closeNormally(*program);
}

TEST_F(Program, AStartUpFailureIsShownAndExitsWithOne)
{
    if (::geteuid() != 0) GTEST_SKIP() << "needs root to start the program as a user without a password entry";
    // A user id with no password entry: the application object cannot be built.
    // Where that user may not read the build folder (a checkout in a private
    // folder), the program would still start but miss its catalogue, and its
    // box would never carry the translated title; so it runs a copy placed
    // where that user may read it.
    const std::vector<std::string> asThatUser = {"--reuid=48213", "--regid=48213", "--clear-groups"};
    const fs::path copy = copyForAnyUser();
    const fs::path program = copy / "bin" / kProgram;
    for (const fs::path& needed : {program, copy / "bin" / "locale" / "ru" / "LC_MESSAGES" / "zorvana.mo"}) {
        std::vector<std::string> check = asThatUser;
        check.insert(check.end(), {"/usr/bin/test", "-r", needed.string()});
        ASSERT_EQ(ChildProcess("/usr/bin/setpriv", check).wait(10s), 0) << "user 48213 cannot read " << needed;
    }
    std::vector<std::string> environment = childEnvironment();
    environment.push_back("LD_LIBRARY_PATH=" + (copy / "lib").string());
    std::vector<std::string> start = asThatUser;
    start.push_back(program.string());
    ChildProcess started("/usr/bin/setpriv", start, environment);
    const std::optional<Geometry> box = waitForWindowWhileRunning(started, kErrorTitle);
    ASSERT_FALSE(started.wait(0ms).has_value())
        << "the program ended with " << *started.wait(0ms) << " before showing a box (its output is above)";
    ASSERT_TRUE(box) << "no \"Error\" box";
    settledShot("program_startup_failure");
    ASSERT_TRUE(runWindowTool(display, {"close", kErrorTitle}));
    EXPECT_EQ(started.wait(30s), 1);
}

// The information pages as they first appear on the screen: each equals the
// same page after a scroll down and back, which paints it all anew (a
// widget's own picture would repaint everything and hide a partial repaint).
// One token at a time, so that its tile is current and its only object is
// the list's first item; the pointer acts as a user's (xdotool).
TEST_F(Program, InformationPagesOnTheScreenAreWholeAtTheirFirstPaint)
{
    struct Case {
        const char* token;
        const char* name;
        // Where the user clicks, in the window: x, y, and how many clicks.
        int x, y, clicks;
    };
    const Case cases[] = {
        {"nfc-card", "certificate", 700, 240, 2},  // the certificate item, opened with a double click
        {"touch-key", "key_pair", 700, 229, 2},    // the key pair item
        {"nfc-card", "device_info", 250, 185, 1},  // the "About device" menu entry
    };
    const char* const demoTokens[] = {"flash-key", "nfc-card", "bt-key", "touch-key", "classic-key", "named-key"};
    tool({"demo"});
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        for (const char* name : demoTokens) tool({"remove", name});
        tool({"insert", c.token});
        std::unique_ptr<ChildProcess> program;
        const Geometry window = startShown(program);
        ASSERT_TRUE(waitForColumn(window, {1, 0}, std::string("program_page_") + c.name));
        const QImage listed = settledShot(std::string("program_page_") + c.name);
        pointer({"mousemove", std::to_string(window.x + c.x), std::to_string(window.y + c.y), "click", "--repeat",
                 std::to_string(c.clicks), "--delay", "80", "1"});
        // The pointer out of the way of hover effects.
        pointer({"mousemove", std::to_string(window.x + window.width - 5), std::to_string(window.y + 5)});
        ASSERT_TRUE(waitForChange(listed, std::string("program_page_") + c.name + "_first")) << "no page opened";
        const QRect page(window.x + 392, window.y + 88, window.width - 392, window.height - 88);
        const QImage first = settledShot(std::string("program_page_") + c.name + "_first").copy(page);
        // Everything painted anew: a scroll down and back, and the window one
        // pixel wider and back (a page too short to scroll is repainted by the
        // resize).
        const std::string middle = std::to_string(window.y + window.height / 2);
        pointer({"mousemove", std::to_string(window.x + 700), middle, "click", "--repeat", "3", "--delay", "60", "5"});
        settledShot(std::string("program_page_") + c.name + "_scrolled");
        pointer({"click", "--repeat", "3", "--delay", "60", "4"});
        pointer({"mousemove", std::to_string(window.x + window.width - 5), std::to_string(window.y + 5)});
        ASSERT_TRUE(resizeShown(window.width + 1, window.height));
        ASSERT_TRUE(resizeShown(window.width, window.height));
        const QImage again = settledShot(std::string("program_page_") + c.name + "_again").copy(page);
        int differing = 0;
        for (int y = 0; y < first.height(); ++y)
            for (int x = 0; x < first.width(); ++x) differing += first.pixel(x, y) != again.pixel(x, y);
        EXPECT_EQ(differing, 0) << "see program_page_" << c.name << "_first.png and _again.png";
        closeNormally(*program);
    }
}

} // namespace
