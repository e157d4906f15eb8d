/*
 * Builds the single theme object and the process-wide pixel scale. On first use the constructor
 * registers the program's resources, adds each bundled font face to Qt's font database and keeps
 * the family of the first face, then resets the scale to 1.0. Colours come from a fixed
 * id-to-colour table built on the first call; color() looks an id up there and throws for any id
 * not in it. The scale lives in a file-level variable, so scale(), setScale() and scaled() are
 * static and shared by every caller.
 */
#include "frontend/primitives/helm_params.h"

#include "frontend/common/locale_setup.h"
#include "frontend/primitives/resources.h"

#include <QByteArray>
#include <QFontDatabase>
#include <QResource>
#include <QStringList>

#include <cmath>
#include <stdexcept>

namespace {

// Shared by the static scale functions. The constructor calls setScale(1.0), so a factor set
// before instance() is first called is overwritten.
double scaleFactor = 1.0;

// The first entry is the face whose family becomes fontFamily(); the constructor finds it by
// comparing pointers with fontResources[0].
const char* const fontResources[] = {
    ":/fonts/Roboto-Regular", ":/fonts/Roboto-Black",  ":/fonts/Roboto-BlackItalic", ":/fonts/Roboto-Bold",
    ":/fonts/Roboto-BoldItalic", ":/fonts/Roboto-Italic", ":/fonts/Roboto-Light", ":/fonts/Roboto-LightItalic",
    ":/fonts/Roboto-Medium", ":/fonts/Roboto-MediumItalic", ":/fonts/Roboto-Thin", ":/fonts/Roboto-ThinItalic",
};

// The faces are stored uncompressed in the program: they are handed to the
// font database where they lie, so their bytes are not copied at start-up and
// only the parts the font engine reads are paged in.
int addFontFace(const char* resource)
{
    const QString name = QString::fromLatin1(resource);
    const QResource face(name);
    // A resource that is missing or compressed is loaded by path instead, and Qt reads the file
    // itself; either call returns -1 on failure.
    if (!face.isValid() || face.compressionAlgorithm() != QResource::NoCompression) {
        return QFontDatabase::addApplicationFont(name);
    }
    return QFontDatabase::addApplicationFontFromData(
        QByteArray::fromRawData(reinterpret_cast<const char*>(face.data()), static_cast<int>(face.size())));
}

QColor rgba(QRgb rgb, int alpha)
{
    QColor colour(rgb);
    colour.setAlpha(alpha);
    return colour;
}

} // namespace

HelmParams::HelmParams()
{
    Primitives::registerResources();
    // The regular face comes first; a face that fails to load is skipped.
    int regularId = -1;
    for (const char* resource : fontResources) {
        const int id = addFontFace(resource);
        // Only the first face's id is kept. If that face fails (-1), regularFamily stays empty
        // even when later faces load.
        if (resource == fontResources[0]) {
            regularId = id;
        }
    }
    // No family lookup is made for -1, and an empty list leaves regularFamily as an empty QString.
    const QStringList families = regularId == -1 ? QStringList() : QFontDatabase::applicationFontFamilies(regularId);
    if (!families.isEmpty()) {
        regularFamily = families.first();
    }
    setScale(1.0);
}

HelmParams& HelmParams::instance()
{
    // Function-local static: built on the first call, so the fonts are added only once.
    static HelmParams params;
    return params;
}

const std::map<HelmParams::ColorId, QColor>& HelmParams::palette() const
{
    // Alphas: 254 opaque; whole-percent steps of 254 rounded down otherwise.
    static const std::map<ColorId, QColor> colours = {
        {0, rgba(0xffffff, 254)},  {1, rgba(0x344252, 254)},  {2, rgba(0x344252, 172)},  {3, rgba(0x344252, 91)},
        {4, rgba(0x16b860, 254)},  {5, rgba(0xec2347, 254)},  {6, rgba(0xff9c29, 254)},  {7, rgba(0xdd2233, 254)},
        {8, rgba(0xffffff, 254)},  {9, rgba(0xffffff, 172)},  {10, rgba(0xffffff, 91)},  {11, rgba(0xebebeb, 254)},
        {12, rgba(0x344252, 30)},  {13, rgba(0x344252, 10)},  {14, rgba(0x344252, 20)},  {15, rgba(0x117788, 30)},
        {16, rgba(0x117788, 254)}, {17, rgba(0x117788, 254)}, {18, rgba(0x344d52, 254)}, {19, rgba(0x344252, 50)},
        {20, rgba(0xffffff, 254)}, {21, rgba(0xebebeb, 254)}, {22, rgba(0x344252, 40)},  {23, rgba(0x344252, 20)},
        {24, rgba(0x344252, 10)},  {25, rgba(0xffffff, 20)},  {26, rgba(0xffffff, 40)},  {27, rgba(0xffffff, 60)},
        {28, rgba(0xffffff, 0)},   {29, rgba(0xc71e2d, 254)}, {30, rgba(0xb01b29, 254)}, {31, rgba(0x020406, 101)},
        {32, rgba(0x1591a3, 91)},
    };
    // The table is a function-local static, built on the first call and returned by reference to
    // every caller.
    return colours;
}

const QColor& HelmParams::color(ColorId id) const
{
    const auto& colours = palette();
    const auto found = colours.find(id);
    // For example, color(33) throws because the table ends at id 32.
    if (found == colours.end()) {
        throw std::runtime_error("Unknown color id");
    }
    return found->second;
}

double HelmParams::scale()
{
    return scaleFactor;
}

void HelmParams::setScale(double factor)
{
    scaleFactor = factor;
}

int HelmParams::scaled(double px)
{
    // Only lengths within 1e-9 of zero map to 0; every other length gets at least one pixel.
    if (std::fabs(px) < 1e-9) {
        return 0;
    }
    // lround rounds halves away from zero. At scale 1.25, scaled(12) is lround(15.0) = 15. At
    // scale 1.0, scaled(0.3) rounds to 0 and so returns 1, and scaled(-0.3) returns -1.
    const long rounded = std::lround(px * scaleFactor);
    if (rounded == 0) {
        return px > 0 ? 1 : -1;
    }
    return static_cast<int>(rounded);
}

QString HelmParams::fontFamily() const
{
    return regularFamily;
}

QMarginsF HelmParams::pageMargins() const
{
    return QMarginsF(24, 0, 24, 0);
}

int HelmParams::theme() const
{
    return theme_;
}

void HelmParams::setTheme(int theme)
{
    theme_ = theme;
    // Emitted even when the index is unchanged.
    emit themeUpdated();
}

void HelmParams::setLocale(const std::string& localeId)
{
    setApplicationLocale(localeId);
}
