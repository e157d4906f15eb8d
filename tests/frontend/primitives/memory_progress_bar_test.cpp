// The memory bar: the free share it fills and the sentence under it, also for
// the amounts a token should never report.
#include "frontend/primitives/helm_params.h"
#include "frontend/primitives/text_utils.h"
#include "frontend/primitives/memory_progress_bar.h"
#include "tests/frontend/support/qt_test_env.h"

#include <QVBoxLayout>

#include <gtest/gtest.h>

namespace {

using Primitives::MemoryProgressBar;

struct Case {
    std::uint32_t freeKb;
    std::uint32_t totalKb;
    int fill; // of a 200-pixel bar
    QString used;
    QString rest;
};

TEST(MemoryProgressBar, FillsTheFreeShareAndSaysWhatIsUsed)
{
    const Case cases[] = {
        {20, 80, 50, "60 KB used", " out of 80 KB"},
        {80, 80, 200, "0 KB used", " out of 80 KB"},
        {0, 80, 0, "80 KB used", " out of 80 KB"},
        // Nothing to divide by: an empty bar, never a division by zero.
        {0, 0, 0, "0 KB used", " out of 0 KB"},
        {5, 0, 0, "0 KB used", " out of 0 KB"},
        // More free than total: a full bar and nothing used, never a wrapped
        // unsigned amount.
        {100, 80, 200, "0 KB used", " out of 80 KB"},
        {4000000000u, 1, 200, "0 KB used", " out of 1 KB"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.freeKb << " of " << c.totalKb);
        MemoryProgressBar bar({c.freeKb, c.totalKb});
        EXPECT_EQ(MemoryProgressBar::fillWidth(200, c.freeKb, c.totalKb), c.fill);
        const auto sentence = bar.sentence();
        EXPECT_EQ(sentence.first, c.used);
        EXPECT_EQ(sentence.second, c.rest);
        bar.resize(200, bar.height());
        EXPECT_FALSE(bar.grab().isNull());
    }
}

TEST(MemoryProgressBar, PaintsTheFreeShareWhiteOverTheDimTrack)
{
    // On the side menu's teal, as the program shows it.
    QWidget menu;
    QPalette colours = menu.palette();
    const QColor teal = HelmParams::instance().color(16);
    colours.setColor(QPalette::Window, teal);
    menu.setPalette(colours);
    menu.setAutoFillBackground(true);
    auto* layout = new QVBoxLayout(&menu);
    layout->setContentsMargins(0, 0, 0, 0);
    auto* bar = new MemoryProgressBar({20, 80});
    layout->addWidget(bar);
    menu.resize(200, bar->height());
    menu.show();
    layout->activate();
    ASSERT_EQ(bar->width(), 200);

    const QImage picture = menu.grab().toImage();
    const QColor bright = picture.pixelColor(25, 3);
    const QColor track = picture.pixelColor(150, 3);
    const QColor expectedTrack = Primitives::blendColors(teal, HelmParams::instance().color(9));
    EXPECT_EQ(bright, QColor(Qt::white));
    EXPECT_NEAR(track.red(), expectedTrack.red(), 2);
    EXPECT_NEAR(track.green(), expectedTrack.green(), 2);
    EXPECT_NEAR(track.blue(), expectedTrack.blue(), 2);
    // Just past the quarter the track begins.
    EXPECT_NE(picture.pixelColor(60, 3), QColor(Qt::white));
}

TEST(MemoryProgressBar, SetFreeUpdatesTheShareAndTheWidthFollowsTheText)
{
    MemoryProgressBar bar({20, 80});
    bar.setFree(80);
    EXPECT_EQ(bar.usedKb(), 0u);
    EXPECT_EQ(bar.sentence().first, "0 KB used");
    const int shortWidth = bar.minimumWidth();

    bar.setFree(0);
    bar.resize(400, bar.height());
    bar.grab(); // painting measures the sentence again
    EXPECT_GE(bar.minimumWidth(), shortWidth);

    TestEnv::useRussianCatalogue();
    MemoryProgressBar russian({1024, 65536});
    EXPECT_EQ(russian.sentence().first.startsWith("Занято"), true);
    EXPECT_TRUE(russian.sentence().second.startsWith(" из "));
    TestEnv::useMessageIds();
}

} // namespace
