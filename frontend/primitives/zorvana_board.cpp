/*
 * Shows an SVG chosen from a theme-indexed table and reloads it on every themeUpdated signal. Only
 * the light theme has an entry; any other index logs a warning and falls back to it. With a Fixed
 * policy and equal size hints it keeps 130×20 scaled.
 */
#include "frontend/primitives/zorvana_board.h"

#include "frontend/primitives/helm_params.h"

#include <QtDebug>

#include <map>

namespace Primitives {

namespace {

constexpr int lightTheme = 0;

const std::map<int, QString>& boardPictures()
{
    static const std::map<int, QString> pictures{{lightTheme, QStringLiteral(":/images/zorvana_board_light")}};
    return pictures;
}

} // namespace

ZorvanaBoard::ZorvanaBoard(QWidget* parent)
    : QSvgWidget(parent)
{
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    connect(&HelmParams::instance(), &HelmParams::themeUpdated, this, [this] { updatePicture(); });
    updatePicture();
}

void ZorvanaBoard::updatePicture()
{
    // Runs from the theme's signal: an unknown index must not throw out of it.
    const int theme = HelmParams::instance().theme();
    const auto& pictures = boardPictures();
    auto found = pictures.find(theme);
    if (found == pictures.end()) {
        qWarning("Board picture: no picture for theme %d, the light one is shown", theme);
        // lightTheme is in the table, so this lookup always succeeds and found->second below is
        // valid.
        found = pictures.find(lightTheme);
    }
    load(found->second);
}

QSize ZorvanaBoard::sizeHint() const
{
    return {HelmParams::scaled(130), HelmParams::scaled(20)};
}

QSize ZorvanaBoard::minimumSizeHint() const
{
    // Equal to sizeHint, so a layout cannot shrink the picture below 130×20 scaled.
    return sizeHint();
}

} // namespace Primitives
