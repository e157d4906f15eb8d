// The tile of one connected token in the token list: the picture of its kind,
// then the model name and the label. Collapsed it is an 80x80 picture tile,
// extended a 182-wide tile with both texts; it animates between the two.
// Checkable and auto-exclusive: the checked tile is the current token.
#pragma once

#include "frontend/primitives/animated_button.h"

#include <QColor>
#include <QFont>
#include <QString>
#include <QStringList>

#include <cstdint>

class QSvgRenderer;

namespace Primitives {

struct TokenItem;

class Token : public AnimatedButton {
    Q_OBJECT
    Q_PROPERTY(QColor background READ background WRITE setBackground)
    Q_PROPERTY(QColor frameColor READ frameColor WRITE setFrameColor)
    Q_PROPERTY(int margins READ margins WRITE setMargins)
    Q_PROPERTY(int textOpacity READ textOpacity WRITE setTextOpacity)
    Q_PROPERTY(int width READ width WRITE setWidth)
public:
    // Picture kinds (see token_pictures.h); others show no picture.
    enum ImageType : int { Nfc = 0, NfcUsb = 1, UsbFlash = 2, Usb = 3, Iso = 4, Other = 5, Bad = 6, Tls = 7 };

    Token(const TokenItem& item, bool extended, QWidget* parent = nullptr);

    std::uint64_t tid() const;

    // New label: the lines show at the next repaint, the height follows at
    // the next width change. The label is drawn as plain text.
    void setName(const QString& name);
    // Animates to the extended (true) or the collapsed look.
    void setExtended(bool extended);
    // Fixed width, and the height that goes with it and the current margins.
    void setWidth(int width);

    // 4 pressed, 3 checked and hovered, 1 checked, 2 hovered, 0 normal; no
    // disabled look.
    int state() const override;

    QStringList modelLines() const;
    QStringList nameLines() const;

    QColor background() const;
    void setBackground(const QColor& colour);
    QColor frameColor() const;
    void setFrameColor(const QColor& colour);
    int margins() const;
    void setMargins(int margins);
    int textOpacity() const;
    void setTextOpacity(int opacity);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QColor background_;
    QColor frameColor_;
    int margins_ = 0;
    int textOpacity_ = 0;
    std::uint64_t tid_;
    QStringList modelLines_;
    QStringList nameLines_;
    QSvgRenderer* picture;
    SmartPropertyAnimationGroup* extension;
    QFont titleFont;
    QFont subtitleFont;
};

// What the main window hands the token list for one token.
struct TokenItem {
    std::uint64_t tid = 0;
    QString name;  // the token's label
    QString model; // the model's display name
    Token::ImageType image = Token::Other;
};

} // namespace Primitives
