// The information pages as they stand on the X screen, at several window
// widths and with long values. Their rows take the height of their wrapped
// values only once the values know their width, and a partial repaint would
// leave row lines from an earlier layout on the screen: a widget's own
// picture repaints everything and cannot show that. So the real window draws
// on a private Xvfb, and the screen itself is read back when a page has
// settled and again after the whole window was painted anew; the two must be
// the same. Certificates with long names (five subject attributes, a
// 64-character organisation, right-to-left text) are written onto a demo
// token first. (The program's first paint after opening a page is checked
// end to end in program_test.cpp.)
#include "backend/backend_interface.h"
#include "frontend/app/pages/certificates.h"
#include "frontend/app/pages/device_info.h"
#include "frontend/app/pages/object_info.h"
#include "frontend/primitives/cert_and_key_list.h"
#include "frontend/primitives/cert_menu_entry.h"
#include "frontend/primitives/object_short_desc.h"
#include "tests/backend/interface/object_test_support.h"
#include "tests/frontend/support/main_window_fixture.h"
#include "tests/frontend/support/qt_test_env.h"

#include <QDir>
#include <QGuiApplication>
#include <QImage>
#include <QPixmap>
#include <QScreen>
#include <QTest>
#include <QScrollBar>
#include <QWindow>

#include <openssl/evp.h>
#include <openssl/x509.h>

#include <gtest/gtest.h>

#include <cstdio>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace {

using namespace MainWindowTest;

using KeyPtr = std::unique_ptr<EVP_PKEY, decltype(&EVP_PKEY_free)>;
using CertificatePtr = std::unique_ptr<X509, decltype(&X509_free)>;

// A self-signed certificate with this subject (and issuer), as a DER file.
void writeCertificate(const std::filesystem::path& file, const std::vector<std::pair<const char*, std::string>>& subject)
{
    KeyPtr key(EVP_EC_gen("P-256"), EVP_PKEY_free);
    ASSERT_TRUE(key);
    CertificatePtr certificate(X509_new(), X509_free);
    X509_set_version(certificate.get(), 2);
    ASN1_INTEGER_set(X509_get_serialNumber(certificate.get()), 4242);
    X509_gmtime_adj(X509_getm_notBefore(certificate.get()), 0);
    X509_gmtime_adj(X509_getm_notAfter(certificate.get()), 365L * 24 * 3600);
    X509_NAME* name = X509_get_subject_name(certificate.get());
    for (const auto& [field, value] : subject) {
        ASSERT_EQ(X509_NAME_add_entry_by_txt(name, field, MBSTRING_UTF8,
                                             reinterpret_cast<const unsigned char*>(value.data()),
                                             static_cast<int>(value.size()), -1, 0),
                  1)
            << field;
    }
    X509_set_issuer_name(certificate.get(), name);
    X509_set_pubkey(certificate.get(), key.get());
    ASSERT_GT(X509_sign(certificate.get(), key.get(), EVP_sha256()), 0);
    std::FILE* out = std::fopen(file.c_str(), "wb");
    ASSERT_NE(out, nullptr);
    const int written = i2d_X509_fp(out, certificate.get());
    std::fclose(out);
    ASSERT_EQ(written, 1);
}

class FirstPaint : public MainWindowFixture {
protected:
    void TearDown() override
    {
        MainWindowFixture::TearDown();
        TestEnv::useMessageIds();
    }

    // In Russian, as the program shows them: the longer names wrap.
    void prepareTokens() override
    {
        TestEnv::useRussianCatalogue();
        const std::vector<std::pair<std::string, std::vector<std::pair<const char*, std::string>>>> certificates{
            {"Five names",
             {{"C", "RU"},
              {"ST", "Moscow"},
              {"L", "Moscow"},
              {"O", "Organisation of a very long name, sixty-four characters in all.."},
              {"CN", "Holder of a certificate with a long subject"}}},
            {"Right to left", {{"O", "שלום עולם ארגון לדוגמה"}, {"CN", "مرحبا بالعالم حامل الشهادة"}}},
        };
        int id = 0x70;
        for (const auto& [label, subject] : certificates) {
            const std::filesystem::path file = stateFolder() / (label + ".der");
            writeCertificate(file, subject);
            if (HasFatalFailure()) return;
            const std::string idText = QString::number(id++, 16).toStdString();
            interface_test::shell(interface_test::toolEnvironment() +
                                  "pkcs11-tool --module libzvpkcs11vpx.so --token-label 'Flash Key' --login "
                                  "--pin 12345678 --write-object '" +
                                  file.string() + "' --type cert --id " + idText + " --label '" + label + "'");
        }
    }

    // What the window looks like on the X server once nothing moves any more.
    // The server's answers come later than the requests (a resize, the
    // exposure it causes, the paint that follows, and a wrapped label that
    // learns its line count in that paint): a round trip to the server, its
    // events handled, then the layout settled, until a pass changes nothing.
    void settleOnScreen()
    {
        const auto shape = [&] {
            std::vector<int> numbers;
            for (const QWidget* widget : window().findChildren<QWidget*>()) {
                const QRect place = widget->isVisible() ? widget->geometry() : QRect();
                numbers.insert(numbers.end(), {place.x(), place.y(), place.width(), place.height()});
                if (const auto* bar = qobject_cast<const QScrollBar*>(widget)) numbers.push_back(bar->maximum());
            }
            return numbers;
        };
        for (int pass = 0; pass < 20; ++pass) {
            const std::vector<int> before = shape();
            QGuiApplication::sync();
            QCoreApplication::processEvents();
            settle();
            if (shape() == before) break;
        }
        QGuiApplication::sync();
        QCoreApplication::processEvents();
    }

    // The window as the X server holds it (read from the screen, not painted
    // for the purpose).
    QImage onScreen()
    {
        settleOnScreen();
        const QPoint origin = window().mapToGlobal(QPoint(0, 0));
        return window().windowHandle()->screen()->grabWindow(0, origin.x(), origin.y(), window().width(),
                                                             window().height()).toImage();
    }

    // Every widget of the window painted anew, and what that put on the screen.
    QImage repainted()
    {
        window().update();
        for (QWidget* widget : window().findChildren<QWidget*>()) widget->update();
        return onScreen();
    }

    // Where two pictures of the same size differ: the count of pixels and
    // the rectangle around them.
    struct Difference {
        int pixels = 0;
        QRect around;
    };
    static Difference differenceOf(const QImage& first, const QImage& second)
    {
        if (first.size() != second.size()) return {first.width() * first.height(), first.rect()};
        const QImage a = first.convertToFormat(QImage::Format_RGB32);
        const QImage b = second.convertToFormat(QImage::Format_RGB32);
        Difference difference;
        for (int y = 0; y < a.height(); ++y) {
            const auto* rowA = reinterpret_cast<const QRgb*>(a.constScanLine(y));
            const auto* rowB = reinterpret_cast<const QRgb*>(b.constScanLine(y));
            for (int x = 0; x < a.width(); ++x) {
                if (rowA[x] == rowB[x]) continue;
                ++difference.pixels;
                difference.around |= QRect(x, y, 1, 1);
            }
        }
        return difference;
    }

    static void save(const QImage& picture, const QString& name)
    {
        const QString dir = QStringLiteral(ZV_SCREENSHOT_DIR);
        QDir().mkpath(dir);
        const QString path = dir + "/" + name + ".png";
        QFile::remove(path);
        ASSERT_TRUE(picture.save(path)) << path.toStdString();
    }

    // At several widths: the settled page on the screen equals the same page
    // painted anew. `open` shows the page at the window's current width.
    void expectScreenIsFinal(const QString& name)
    {
        const QSize smallest = window().minimumSize();
        bool first = true;
        for (const int extra : {0, 600, 250}) {
            SCOPED_TRACE(extra);
            if (!first) window().resize(smallest.width() + extra, smallest.height() + 100);
            const QImage shown = onScreen();
            const QImage again = repainted();
            const Difference difference = differenceOf(shown, again);
            const QRect& around = difference.around;
            EXPECT_EQ(difference.pixels, 0) << "differing pixels within x " << around.left() << ".." << around.right()
                                            << ", y " << around.top() << ".." << around.bottom();
            if (first || difference.pixels != 0) {
                save(shown, QStringLiteral("first_paint_%1_%2").arg(name).arg(extra));
                if (difference.pixels != 0)
                    save(again, QStringLiteral("first_paint_%1_%2_repainted").arg(name).arg(extra));
            }
            first = false;
        }
    }

    Page::Certificates* openCertificates(const std::string& label)
    {
        selectToken(label);
        chooseMenuEntry(Primitives::BaseMenuChoose::Certificates);
        Page::Certificates* page = nullptr;
        // The page of an earlier token may still wait for its deletion.
        const bool loaded = waitUntil([&] {
            page = nullptr;
            for (auto* shown : window().findChildren<Page::Certificates*>())
                if (shown->isVisible() && shown->pendingLoads() == 0 && !shown->objectList()->items().empty()) page = shown;
            return page != nullptr;
        });
        EXPECT_TRUE(loaded) << label << ": no objects listed";
        return loaded ? page : nullptr;
    }

    // Opens the information page of the first object whose type is `type`
    // and whose subject (if given) contains `text`.
    bool viewObject(Page::Certificates* page, Primitives::ObjectShortDesc::ObjectType type, const std::string& text = {})
    {
        for (auto* item : page->objectList()->items()) {
            if (item->objectType() != type) continue;
            const std::string json = Backend::getObjectInfo(item->objectId()).json;
            if (!text.empty() && json.find(text) == std::string::npos) continue;
            // As a user opens it: a double click on the item.
            QTest::mouseDClick(item, Qt::LeftButton);
            return waitUntil([&] { return window().findChild<Page::ObjectInfo*>() != nullptr; });
        }
        return false;
    }
};

TEST_F(FirstPaint, CertificateInformationIsPaintedWholeTheFirstTime)
{
    struct Case {
        std::string token;
        std::string subjectPart;
        QString name;
    };
    for (const Case& c : std::vector<Case>{{"NFC Card", "Demo User EC", "certificate"},
                                           {"Flash Key", "sixty-four characters", "certificate_long_subject"},
                                           {"Flash Key", "\u05e9\u05dc\u05d5\u05dd", "certificate_right_to_left"}}) {
        SCOPED_TRACE(c.name.toStdString());
        window().resize(window().minimumSize());
        Page::Certificates* page = openCertificates(c.token);
        ASSERT_NE(page, nullptr);
        ASSERT_TRUE(viewObject(page, 1, c.subjectPart) || viewObject(page, 0, c.subjectPart))
            << "no certificate with " << c.subjectPart;
        expectScreenIsFinal(c.name);
        // Back to a page without the information page for the next case.
        chooseMenuEntry(Primitives::BaseMenuChoose::AboutDevice);
        ASSERT_TRUE(waitUntil([&] { return window().findChild<Page::ObjectInfo*>() == nullptr; }));
    }
}

TEST_F(FirstPaint, KeyPairInformationIsPaintedWholeTheFirstTime)
{
    Page::Certificates* page = openCertificates("Touch Key");
    ASSERT_NE(page, nullptr);
    ASSERT_TRUE(viewObject(page, 2)) << "the Touch Key lists no key pair";
    expectScreenIsFinal("key_pair");
}

TEST_F(FirstPaint, DeviceInformationIsPaintedWholeTheFirstTime)
{
    selectToken("NFC Card");
    chooseMenuEntry(Primitives::BaseMenuChoose::AboutDevice);
    ASSERT_TRUE(waitUntil([&] { return window().findChild<Page::DeviceInfo*>() != nullptr; }));
    expectScreenIsFinal("device_info");
}

} // namespace

