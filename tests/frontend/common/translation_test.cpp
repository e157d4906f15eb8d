#include "frontend/common/translation.h"
#include "frontend/common/locale_setup.h"
#include "tests/frontend/support/qt_test_env.h"

#include <gtest/gtest.h>

namespace {

class Translation : public ::testing::Test {
protected:
    void TearDown() override { TestEnv::useMessageIds(); }
};

TEST_F(Translation, WithoutCatalogueIdsComeBackUnchanged)
{
    EXPECT_EQ(translateToQString("Try again or contact\nTechnical support"),
              QString("Try again or contact\nTechnical support"));
    EXPECT_EQ(formatToQString("Bad PIN-code. {1} attempts left", 0u), QString("Bad PIN-code. 0 attempts left"));
    EXPECT_EQ(translateToQStringWithContext("menu", "Zorvana Control Rarura"), QString("Zorvana Control Rarura"));
}

TEST_F(Translation, RussianCatalogueTranslatesAndGroupsNumbers)
{
    TestEnv::useRussianCatalogue();
    EXPECT_EQ(formatToQString("contain {1,num} or more characters", 8u), QString::fromUtf8("содержать не менее 8 символов"));
    EXPECT_EQ(formatToQString("Bad PIN-code. {1} attempts left", 0u), QString::fromUtf8("Неверный PIN-код. Осталось попыток: 0"));
    const QString memory = formatToQString("<b>{1,num} KB used</b> out of {2,num} KB", 1234567u, 64u);
    EXPECT_EQ(memory, QString::fromUtf8("<b>Занято 1\u00a0234\u00a0567 КБ</b> из 64 КБ"));
    EXPECT_EQ(translateToQString("An id the catalogue lacks"), QString("An id the catalogue lacks"));
}

TEST(LocaleSetup, RefusesIdsWithoutUtf8Suffix)
{
    struct Case { const char* id; const char* error; };
    const Case cases[] = {
        {"ru_RU", "Wrong locale id."},
        {"ru_RU.utf-8", "Unsupported encoding."},
        {"ru_RU.UTF8", "Unsupported encoding."},
        {"ru_RU.KOI8-R", "Unsupported encoding."},
    };
    for (const auto& c : cases) {
        try {
            setApplicationLocale(c.id);
            ADD_FAILURE() << c.id << " was accepted";
        } catch (const std::invalid_argument& error) {
            EXPECT_STREQ(error.what(), c.error) << c.id;
        }
    }
    EXPECT_NO_THROW(setApplicationLocale("de_DE.UTF-8"));
    TestEnv::useMessageIds();
}

} // namespace
