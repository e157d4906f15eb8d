// The program's start-up for window_bench: the same steps as main, then
// "shown" on standard output once the first token tile is painted. With
// "--rss N" it then waits until N tokens are listed, reads every token's
// object list (what the certificates page does), and prints "rss <kB>", the
// resident memory at that moment. It then closes the window, which stops
// the backend, and exits.
#include "backend/backend_interface.h"
#include "frontend/app/display_setup.h"
#include "frontend/app/main_window.h"
#include "frontend/app/single_application.h"
#include "frontend/common/locale_setup.h"
#include "frontend/common/translation.h"
#include "frontend/primitives/resources.h"

#include <QEvent>
#include <QTimer>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <string>

namespace {

long residentKb()
{
    std::ifstream status("/proc/self/status");
    for (std::string line; std::getline(status, line);) {
        if (line.rfind("VmRSS:", 0) == 0) return std::strtol(line.c_str() + 6, nullptr, 10);
    }
    return -1;
}

// Reports the first paint of a token tile.
class FirstTilePaint : public QObject {
public:
    bool seen = false;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (!seen && event->type() == QEvent::Paint && watched->inherits("Primitives::Token")) {
            seen = true;
            std::puts("shown");
            std::fflush(stdout);
        }
        return false;
    }
};

} // namespace

int main(int argc, char** argv)
{
    const std::size_t rssAfter = argc == 3 && std::strcmp(argv[1], "--rss") == 0 ? std::strtoul(argv[2], nullptr, 10) : 0;
    Primitives::registerResources();
    initTranslations();
    DisplaySetup::skipOpenGlOnX11();
    QCoreApplication::setAttribute(Qt::AA_EnableHighDpiScaling, true);
    SingleApplication app(argc, argv);
    if (!app.isPrimaryInstance()) return 1;
    FirstTilePaint firstPaint;
    app.installEventFilter(&firstPaint);

    MainWindow window;
    window.setWindowTitle(translateToQString("Zorvana Control Rarura"));
    window.show();

    QTimer poll;
    QObject::connect(&poll, &QTimer::timeout, [&] {
        if (!firstPaint.seen || window.listedTokens().size() < rssAfter) return;
        poll.stop();
        if (rssAfter > 0) {
            for (const auto tid : window.listedTokens()) Backend::getObjectList(tid);
            std::printf("rss %ld\n", residentKb());
            std::fflush(stdout);
        }
        window.close();
    });
    poll.start(5);
    return app.exec();
}
