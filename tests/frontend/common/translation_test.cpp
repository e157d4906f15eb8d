/*
 * Checks the translation helpers. Without a catalogue, message ids come back as written and
 * numbers get English comma grouping. With the Russian catalogue, ids are translated, {n,num}
 * placeholders are grouped with no-break spaces, and plural forms follow the Russian rule. The
 * file also checks that setApplicationLocale accepts only ids with the exact suffix .UTF-8 and
 * reports any other id through std::invalid_argument messages.
 */
#include "frontend/common/translation.h"
#include "frontend/common/locale_setup.h"
#include "tests/frontend/support/qt_test_env.h"

#include <gtest/gtest.h>

#include <climits>

namespace {

class Translation : public ::testing::Test {
protected:
    // Returning to message ids after each test keeps a catalogue installed by one test from
    // changing the expected text of the next.
    void TearDown() override { TestEnv::useMessageIds(); }
};

TEST_F(Translation, WithoutCatalogueIdsComeBackUnchanged)
{
    EXPECT_EQ(translateToQString("Try again or contact\nTechnical support"),
              QString("Try again or contact\nTechnical support"));
    // The id itself is the English text, so a bare {1} with the unsigned count 0 simply prints
    // "0".
    EXPECT_EQ(formatToQString("Bad PIN-code. {1} attempts left", 0u), QString("Bad PIN-code. 0 attempts left"));
    EXPECT_EQ(translateToQStringWithContext("menu", "Zorvana Control Rarura"), QString("Zorvana Control Rarura"));
}

TEST_F(Translation, RussianCatalogueTranslatesAndGroupsNumbers)
{
    TestEnv::useRussianCatalogue();
    // The translated entry moves the number into a different word order; 8 is too short to be
    // grouped.
    EXPECT_EQ(formatToQString("contain {1,num} or more characters", 8u), QString::fromUtf8("содержать не менее 8 символов"));
    const QString memory = formatToQString("<b>{1,num} KB used</b> out of {2,num} KB", 1234567u, 64u);
    // 1234567 becomes 1 234 567 with U+00A0 no-break spaces between groups of three, while 64
    // stays ungrouped.
    EXPECT_EQ(memory, QString::fromUtf8("<b>Занято 1\u00a0234\u00a0567 КБ</b> из 64 КБ"));
    // An id the catalogue lacks falls back to the id itself, even while the Russian catalogue is
    // active.
    EXPECT_EQ(translateToQString("An id the catalogue lacks"), QString("An id the catalogue lacks"));
}

TEST_F(Translation, CountsPast32BitsKeepEveryDigit)
{
    const std::uint64_t total = 8589934592;  // 8 GiB
    // 8589934591 is far above the 32-bit limit of 4294967295, so getting every digit back shows
    // the value was not cut to 32 bits. Without a catalogue, groups are separated by commas.
    EXPECT_EQ(formatToQString("{1,num}/{2,num} byte", total - 1, total), QString("8,589,934,591/8,589,934,592 byte"));
    TestEnv::useRussianCatalogue();
    // With the catalogue, 64512 and 65536 are grouped with no-break spaces, and the unit word is
    // translated as well.
    EXPECT_EQ(formatToQString("{1,num}/{2,num} byte", std::uint64_t{64512}, std::uint64_t{65536}),
              QString::fromUtf8("64\u00a0512/65\u00a0536 байт"));
}

TEST_F(Translation, RussianPluralFormsFollowTheFirstNumber)
{
    TestEnv::useRussianCatalogue();
    struct Case { std::uint32_t count; const char* text; };
    // By the Russian rule, a count ending in 1 but not 11 takes "попытка", one ending in 2 to 4
    // but not 12 to 14 takes "попытки", and all others take "попыток", including 0, 5, 11 and 12.
    // The verb also changes between "Осталась" and "Осталось".
    const Case cases[] = {
        {1, "Неверный PIN-код. Осталась 1 попытка"},   {21, "Неверный PIN-код. Осталась 21 попытка"},
        {2, "Неверный PIN-код. Осталось 2 попытки"},   {4, "Неверный PIN-код. Осталось 4 попытки"},
        {0, "Неверный PIN-код. Осталось 0 попыток"},   {5, "Неверный PIN-код. Осталось 5 попыток"},
        {11, "Неверный PIN-код. Осталось 11 попыток"}, {12, "Неверный PIN-код. Осталось 12 попыток"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(formatToQString("Bad PIN-code. {1} attempts left", c.count), QString::fromUtf8(c.text)) << c.count;
    }
    // An entry without plural forms reads the same for every number.
    for (std::uint32_t count : {1u, 3u, 5u}) {
        // This catalogue entry has a single form, so 1, 3 and 5 all get "символов" and only the
        // digit differs.
        EXPECT_EQ(formatToQString("contain {1,num} or more characters", count),
                  QString::fromUtf8("содержать не менее ") + QString::number(count) + QString::fromUtf8(" символов"));
    }
}

TEST_F(Translation, TextValuesAreFilledInAsUtf8)
{
    // std::string arguments are read as UTF-8, so the Cyrillic surname arrives intact. No
    // catalogue is active here, so the rest stays English.
    EXPECT_EQ(formatToQString("Owner {1}, expires {2}", std::string("Иванов"), std::string("2030-01-01")),
              QString::fromUtf8("Owner Иванов, expires 2030-01-01"));
    EXPECT_EQ(formatToQString("{1} is a trademark", std::string("Zorvana")), QString("Zorvana is a trademark"));
    // The int 2024 is printed ungrouped because its placeholder lacks ",num".
    EXPECT_EQ(formatToQString("(c) {1}, {2}", std::string("Maker"), 2024), QString("(c) Maker, 2024"));
}

// Counts of any size pick the form the language's rule gives their last digits.
TEST_F(Translation, PluralFormsFollowTheCount)
{
    // translatePluralToQString is given both ids and a count. In English only 1 picks the first
    // id; 0, 21 and larger counts all pick the second.
    const char* const one = "Certificate valid for {1} month";
    const char* const many = "Certificate valid for {1} months";
    struct Case { long count; const char* english; const char* russian; };
    // 1000001 ends in 01 and takes the singular Russian form, while 1000012 ends in 12 and takes
    // "месяцев". LONG_MAX ends in 7 whether long is 32 or 64 bits wide, so it also takes
    // "месяцев".
    const Case cases[] = {
        {1, one, "Сертификат действителен {1} месяц"},
        {3, many, "Сертификат действителен {1} месяца"},
        {11, many, "Сертификат действителен {1} месяцев"},
        {21, many, "Сертификат действителен {1} месяц"},
        {0, many, "Сертификат действителен {1} месяцев"},
        {1000001, many, "Сертификат действителен {1} месяц"},
        {1000012, many, "Сертификат действителен {1} месяцев"},
        {LONG_MAX, many, "Сертификат действителен {1} месяцев"},
    };
    for (const auto& c : cases) {
        // The expected texts keep "{1}" literally: this call only picks and translates a form and
        // does not fill in the count.
        EXPECT_EQ(translatePluralToQString(one, many, c.count), QString(c.english)) << c.count;
    }
    TestEnv::useRussianCatalogue();
    for (const auto& c : cases) {
        EXPECT_EQ(translatePluralToQString(one, many, c.count), QString::fromUtf8(c.russian)) << c.count;
    }
}

// Only the exact suffix .UTF-8 passes. An id with no suffix is a wrong id, while a lowercase
// spelling, a missing dash or another encoding is an unsupported encoding.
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
            // Reached only when setApplicationLocale did not throw for an id that should be
            // refused.
            ADD_FAILURE() << c.id << " was accepted";
        } catch (const std::invalid_argument& error) {
            EXPECT_STREQ(error.what(), c.error) << c.id;
        }
    }
    // This test has no fixture TearDown, so after accepting a locale it switches back to message
    // ids itself.
    EXPECT_NO_THROW(setApplicationLocale("de_DE.UTF-8"));
    TestEnv::useMessageIds();
}

} // namespace
