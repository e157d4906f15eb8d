// The theme of the whole window: fonts, the fixed palette addressed by colour
// id, the scale factor every pixel length passes through, page margins and a
// theme index. GUI thread only.
#pragma once

#include <QColor>
#include <QMarginsF>
#include <QObject>
#include <QString>

#include <map>
#include <string>

class HelmParams : public QObject {
    Q_OBJECT
public:
    using ColorId = int;

    // The single theme object, made on first use (loads the fonts).
    static HelmParams& instance();

    // Colour ids 0..32; the opaque ones carry alpha 254.
    const std::map<ColorId, QColor>& palette() const;
    // Throws std::runtime_error "Unknown color id" for an id outside the palette.
    const QColor& color(ColorId id) const;

    // The process-wide scale factor, 1.0 unless set.
    static double scale();
    static void setScale(double factor);
    // The pixel rule: px times the scale, rounded half away from zero; a
    // non-zero length never rounds to 0 (it becomes 1, or -1 when negative).
    static int scaled(double px);

    // Family of the Roboto Regular face every widget font is made from.
    QString fontFamily() const;
    // Content margins of dialog pages, unscaled: 24, 0, 24, 0.
    QMarginsF pageMargins() const;

    int theme() const;
    // Stores the index and emits themeUpdated, also when it did not change.
    void setTheme(int theme);
    // Installs the translation locale (see frontend/common/locale_setup.h).
    void setLocale(const std::string& localeId);

signals:
    // The theme index was set.
    void themeUpdated();

private:
    HelmParams();

    int theme_ = 0;
    QString regularFamily;
};
