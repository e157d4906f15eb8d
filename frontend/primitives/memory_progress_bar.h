// The token's memory in the side menu: a thin white bar whose bright part is
// the free share, and under it "<b>N KB used</b> out of M KB". Made to stand
// on the menu's teal background.
#pragma once

#include <QString>
#include <QWidget>

#include <cstdint>
#include <utility>

namespace Primitives {

class MemoryProgressBar : public QWidget {
public:
    // {free KB, total KB}.
    explicit MemoryProgressBar(std::pair<std::uint32_t, std::uint32_t> freeAndTotalKb, QWidget* parent = nullptr);

    void setFree(std::uint32_t freeKb);

    // Used KB as shown: 0 when the token reports more free than total.
    std::uint32_t usedKb() const;
    // Width of the bright part in a bar `width` pixels wide: none for a total
    // of 0, the whole bar when more is free than there is.
    static int fillWidth(int width, std::uint32_t freeKb, std::uint32_t totalKb);
    // The sentence as two runs: the bold used amount, then the rest.
    std::pair<QString, QString> sentence() const;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    // Height from the font, minimum width from the sentence.
    void updateSize(const std::pair<QString, QString>& parts);

    std::uint32_t freeKb;
    std::uint32_t totalKb;
};

} // namespace Primitives
