// The "About device" page on the real backend over the stand-in's demo
// tokens: the fields of each token, the table and the copied text listing the
// same fields, the rebuild on control-mode and token-information changes, a
// token that is gone, and one picture of the page per demo token in Russian.
// CTest runs each case in a process of its own, which starts the backend once.
#include "frontend/app/pages/device_info.h"

#include "backend/backend_interface.h"
#include "frontend/app/main_window.h"
#include "frontend/primitives/desc_table.h"
#include "frontend/primitives/label.h"
#include "tests/backend/interface/interface_support.h"
#include "tests/frontend/support/demo_backend.h"
#include "tests/frontend/support/qt_test_env.h"

#include <QApplication>
#include <QClipboard>
#include <QFormLayout>
#include <QPalette>
#include <QVBoxLayout>

#include <gtest/gtest.h>

#include <memory>
#include <ostream>
#include <string>
#include <thread>
#include <utility>
#include <vector>

namespace Page {
// Readable failures.
void PrintTo(const DeviceInfo::Serial& serial, std::ostream* out)
{
    *out << "{" << serial.dec << ", " << serial.hex << "}";
}
} // namespace Page

namespace {

using namespace interface_test;
using Backend::Types::tid_t;
using Page::DeviceInfo;
using Field = std::pair<std::string, DeviceInfo::FieldValue>;
using Fields = std::vector<Field>;

// Initialising this global at load time registers the demo backend environment with GoogleTest;
// the variable itself is never read, hence maybe_unused.
[[maybe_unused]] testing::Environment* const environment = FrontendTest::addDemoBackend();

// A table row as shown: the name, and the texts of the value cell's labels.
struct Row {
    QString name;
    // One entry per label in the value cell: a serial row has two (DEC, then HEX), every other row
    // has one.
    QStringList values;

    // The defaulted comparison checks the name and then the value texts in order, so two rows with
    // the same labels in a different order are not equal.
    bool operator==(const Row&) const = default;
};

// Lives beside Row in the anonymous namespace so that GoogleTest finds it by argument-dependent
// lookup and prints failing rows as "name = a | b".
void PrintTo(const Row& row, std::ostream* out)
{
    *out << row.name.toStdString() << " = " << row.values.join(" | ").toStdString();
}

Fields fieldsOf(const DeviceInfo& page)
{
    Fields fields;
    // The generator hands out the page's fields one by one; collecting them in call order keeps
    // the order the page uses for its table and its copied text.
    page.currentFieldGenerator([&fields](const std::string& name, const DeviceInfo::FieldValue& value) {
        fields.emplace_back(name, value);
    });
    return fields;
}

// The rows the page shows now; the tables of earlier builds are deleted first.
std::vector<Row> rowsOf(DeviceInfo& page)
{
    // Rebuilds hand old tables to deleteLater; delivering the pending deferred deletes here
    // removes them, so the search below does not count stale tables as extra children.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    // The table has no meta-object of its own: look among the page's own widgets.
    std::vector<Primitives::DescTable*> tables;
    // Only direct children are searched, so a table nested inside another widget of the page would
    // not be counted.
    for (QWidget* child : page.findChildren<QWidget*>(QString(), Qt::FindDirectChildrenOnly))
        if (auto* table = dynamic_cast<Primitives::DescTable*>(child)) tables.push_back(table);
    // Exactly one table must remain after a build; on any other count the function returns no
    // rows, so the caller's comparison fails instead of reading a wrong table.
    EXPECT_EQ(tables.size(), 1u);
    if (tables.size() != 1) return {};
    // The cast relies on the table laying out its rows with a QFormLayout; each form row is one
    // table row.
    auto* form = static_cast<QFormLayout*>(tables.front()->layout());
    std::vector<Row> rows;
    for (int index = 0; index < form->rowCount(); ++index) {
        Row row;
        // The label column holds a Primitives::Label whose text is the field name, including any
        // line break in it.
        row.name = static_cast<Primitives::Label*>(form->itemAt(index, QFormLayout::LabelRole)->widget())->text();
        // findChildren searches the whole value widget, so labels nested deeper are collected too;
        // the expected rows list DEC before HEX, so this order must match.
        for (const auto* label : form->itemAt(index, QFormLayout::FieldRole)->widget()->findChildren<Primitives::Label*>())
            row.values << label->text();
        rows.push_back(row);
    }
    return rows;
}

// What the table must show for these fields: the serial's DEC form first.
std::vector<Row> rowsFor(const Fields& fields)
{
    std::vector<Row> rows;
    for (const auto& [name, value] : fields) {
        // A Serial value becomes one row with two value texts, DEC first; any other value is a
        // single string.
        if (const auto* serial = std::get_if<DeviceInfo::Serial>(&value))
            rows.push_back({QString::fromStdString(name),
                            {QString::fromStdString(serial->dec), QString::fromStdString(serial->hex)}});
        else
            rows.push_back({QString::fromStdString(name), {QString::fromStdString(std::get<std::string>(value))}});
    }
    return rows;
}

// The clipboard is first set to "untouched", so a Copy that writes nothing leaves that text
// behind, which the test for a token that is gone relies on.
QString copied(DeviceInfo& page)
{
    QApplication::clipboard()->setText("untouched");
    page.onButtonPressed(Primitives::ContextArea::Copy);
    return QApplication::clipboard()->text();
}

// The two lines the copied text must end with, after every field; which one applies depends on
// whether the token's PINs are the factory ones.
const char* const ownPins = "User PIN-code: non-standard\nAdmin PIN-code: non-standard\n";
const char* const factoryPins = "User PIN-code: standard\nAdmin PIN-code: standard\n";

// The hex form is passed first and each form gets its "HEX: " or "DEC: " prefix, e.g.
// serial("0x3A5F0001", "979304449") gives the forms "HEX: 0x3A5F0001" and "DEC: 979304449".
DeviceInfo::Serial serial(const char* hex, const char* dec)
{
    return {std::string("HEX: ") + hex, std::string("DEC: ") + dec};
}

struct DemoToken {
    const char* name;
    std::uint64_t serialNumber;
    Fields fields;  // control mode off
    // The exact closing lines expected in the copied text for this token.
    const char* pinKinds;
};

// What the page shows of each demo token (see the stand-in's demo set): the
// model as the backend identifies it, or as the token names it itself
// (named-key); memory free after the demo objects.
const DemoToken demoTokens[] = {
    {"flash-key", kFlashKey,
     {{"Zorvana name", "Flash Key"},
      {"Model", "Zorvana VPX 2.0 (G)"},
      {"System name", "Zorvana Soft Reader flash-key"},
      {"Serial number (ID)", serial("0x3A5F0001", "979304449")},
      {"Version", "55.0.24.1"},
      {"Free/protected memory", "62,286/65,536 byte"},
      {"User PIN-code may be changed by", "User and Administrator"},
      {"Try count to login as User\n(left/total)", "10/10"},
      {"Current interface", "USB"},
      {"Supported interfaces", "USB"}},
     ownPins},
    {"nfc-card", kNfcCard,
     {{"Zorvana name", "NFC Card"},
      {"Model", "Zorvana VPX 3.0 NFC (A)"},
      {"System name", "Zorvana Soft Reader nfc-card"},
      {"Serial number (ID)", serial("0x3A5F0002", "979304450")},
      {"Version", "60.0.30.0"},
      {"Free/protected memory", "31,694/32,768 byte"},
      {"User PIN-code may be changed by", "User and Administrator"},
      {"Try count to login as User\n(left/total)", "10/10"},
      {"Current interface", "NFC"},
      {"Supported interfaces", "ISO/NFC"}},
     ownPins},
    {"bt-key", kBluetoothKey,
     {{"Zorvana name", "Bluetooth Key"},
      {"Model", "Zorvana VPX 3.0 (G BT)"},
      {"System name", "Zorvana Soft Reader bt-key"},
      {"Serial number (ID)", serial("0x3A5F0003", "979304451")},
      {"Version", "61.0.30.2"},
      {"Free/protected memory", "64,889/65,536 byte"},
      {"User PIN-code may be changed by", "User and Administrator"},
      {"Try count to login as User\n(left/total)", "0/10"},
      {"Current interface", "Bluetooth"},
      {"Supported interfaces", "USB/Bluetooth"}},
     ownPins},
    {"touch-key", kTouchKey,
     {{"Zorvana name", "Touch Key"},
      {"Model", "Zorvana VPX 3.0 (F)"},
      {"System name", "Zorvana Soft Reader touch-key"},
      {"Serial number (ID)", serial("0x3A5F0004", "979304452")},
      {"Version", "65.0.31.0"},
      {"Free/protected memory", "130,846/131,072 byte"},
      {"User PIN-code may be changed by", "User and Administrator"},
      {"Try count to login as User\n(left/total)", "10/10"},
      {"Current interface", "USB"},
      {"Supported interfaces", "USB"}},
     ownPins},
    {"classic-key", kClassicKey,
     {{"Zorvana name", "Not set"},
      {"Model", "Zorvana Mini (A)"},
      {"System name", "Zorvana Soft Reader classic-key"},
      {"Serial number (ID)", serial("0x3A5F0005", "979304453")},
      {"Version", "20.0.21.0"},
      {"Free/protected memory", "32,768/32,768 byte"},
      {"User PIN-code may be changed by", "User and Administrator"},
      {"Try count to login as User\n(left/total)", "10/10"},
      {"Current interface", "USB"},
      {"Supported interfaces", "USB"}},
     factoryPins},
    {"named-key", kNamedKey,
     {{"Zorvana name", "Named Key"},
      {"Model", "Zorvana Key 3 NFC"},
      {"System name", "Zorvana Soft Reader named-key"},
      {"Serial number (ID)", serial("0x3A5F0006", "979304454")},
      {"Version", "70.0.32.0"},
      {"Free/protected memory", "129,998/131,072 byte"},
      {"User PIN-code may be changed by", "User"},
      {"Try count to login as User\n(left/total)", "5/5"},
      {"Current interface", "USB"},
      {"Supported interfaces", "USB/NFC"}},
     ownPins},
};

// The fixture has no state; each case receives one DemoToken through GetParam.
class DemoTokenPage : public testing::TestWithParam<DemoToken> {};

TEST_P(DemoTokenPage, TableAndCopiedTextListTheSameFields)
{
    const DemoToken& token = GetParam();
    // The page is built with no parent and reads the token found by its serial number in the
    // backend.
    DeviceInfo page(tokenWithSerial(token.serialNumber), nullptr);

    const Fields fields = fieldsOf(page);
    // The expected list is the one with control mode off, so this holds only while the backend
    // runs outside control mode.
    EXPECT_EQ(fields, token.fields);
    EXPECT_EQ(rowsOf(page), rowsFor(fields));

    std::string text;
    // The expected copied text is built here: each line break in a name becomes a space, e.g. "Try
    // count to login as User\n(left/total)" turns into "Try count to login as User (left/total):
    // 10/10".
    for (const auto& [name, value] : token.fields) {
        std::string line = name;
        std::replace(line.begin(), line.end(), '\n', ' ');
        // A serial takes two lines with the same name, the DEC form before the HEX form.
        if (const auto* serial = std::get_if<DeviceInfo::Serial>(&value))
            text += line + ": " + serial->dec + "\n" + line + ": " + serial->hex + "\n";
        else
            text += line + ": " + std::get<std::string>(value) + "\n";
    }
    // The PIN-kind lines always come last, after every field.
    text += token.pinKinds;
    EXPECT_EQ(copied(page).toStdString(), text);
}

INSTANTIATE_TEST_SUITE_P(DemoTokens, DemoTokenPage, testing::ValuesIn(demoTokens),
                         [](const auto& info) {
                             // GoogleTest test names allow only letters, digits and underscores,
                             // so "flash-key" becomes "flash_key".
                             std::string name = info.param.name;
                             std::replace(name.begin(), name.end(), '-', '_');
                             return name;
                         });

// The rows' names, to see which rows are there.
QStringList namesOf(const std::vector<Row>& rows)
{
    QStringList names;
    for (const Row& row : rows) names << row.name;
    return names;
}

// The name of the row that only control mode adds; its line break is part of the name.
const QString adminRetries = "Try count to login as Admin\n(left/total)";

TEST(DeviceInfoPage, ControlModeAddsTheAdminRetryRowOnItsSignal)
{
    // The test drives the page's rebuilds only through this window's signals.
    MainWindow window;
    DeviceInfo page(tokenWithSerial(kFlashKey), nullptr);
    // With control mode off, the flash key shows ten rows.
    ASSERT_EQ(rowsOf(page).size(), 10u);
    EXPECT_FALSE(namesOf(rowsOf(page)).contains(adminRetries));

    // Switching the backend mode alone does not rebuild the page; the check right after this
    // proves it.
    Backend::enableGodMode("");
    // Nothing changes until the window says so.
    EXPECT_EQ(rowsOf(page).size(), 10u);
    // After the signal, the admin row is inserted at index 8, just after the user retry row (index
    // 7) and before "Current interface".
    emit window.godModeChanged();
    const std::vector<Row> rows = rowsOf(page);
    ASSERT_EQ(rows.size(), 11u);
    EXPECT_EQ(rows[8], (Row{adminRetries, {"10/10"}}));
    EXPECT_EQ(rows[9].name, QString("Current interface"));
    // The fields, the table and the copied text must agree in control mode as well.
    EXPECT_EQ(rowsFor(fieldsOf(page)), rows);
    EXPECT_TRUE(copied(page).contains("Try count to login as Admin (left/total): 10/10\n"));

    // After control mode ends and the signal comes again, the page returns to ten rows.
    Backend::disableGodMode();
    emit window.godModeChanged();
    EXPECT_EQ(rowsOf(page).size(), 10u);
    // The copied text carries the PIN kinds whatever the mode.
    const QString text = copied(page);
    EXPECT_FALSE(text.contains("Try count to login as Admin"));
    EXPECT_TRUE(text.endsWith("User PIN-code: non-standard\nAdmin PIN-code: non-standard\n"));
}

TEST(DeviceInfoPage, TokenUpdateFromAWorkerRebuildsWithFreshInformation)
{
    MainWindow window;
    const tid_t token = tokenWithSerial(kFlashKey);
    DeviceInfo page(token, nullptr);

    // A label with markup is shown as the text it is.
    const std::string label = "Renamed <b>key</b>";
    // Renaming the token needs an admin login; the wrong user PIN after logout uses up one user
    // try, which moves the counter from 10/10 to 9/10.
    Backend::login(token, Backend::UserType::Admin, kAdminPin);
    Backend::setTokenLabel(token, label);
    Backend::logout(token);
    EXPECT_THROW(Backend::login(token, Backend::UserType::User, "00000000"), Backend::PinIncorrectException);
    // Backend changes alone leave the page as it was built.
    EXPECT_EQ(rowsOf(page)[0], (Row{"Zorvana name", {"Flash Key"}}));

    // Workers emit the signal from the pool; the page rebuilds on the GUI thread.
    std::thread([&window] { emit window.tokenUpdated(); }).join();
    EXPECT_EQ(rowsOf(page)[0], (Row{"Zorvana name", {"Flash Key"}}));
    // Handling pending events here is what lets the page rebuild and read the new label and retry
    // count.
    QCoreApplication::processEvents();
    const std::vector<Row> rows = rowsOf(page);
    EXPECT_EQ(rows[0], (Row{"Zorvana name", {QString::fromStdString(label)}}));
    EXPECT_EQ(rows[7], (Row{"Try count to login as User\n(left/total)", {"9/10"}}));
    // The copied text begins with the new label, with its markup kept as plain text.
    EXPECT_TRUE(copied(page).startsWith(QString::fromStdString("Zorvana name: " + label + "\n")));
}

TEST(DeviceInfoPage, TokenThatIsGoneShowsAnEmptyRecordAndCopiesNothing)
{
    // No token has this id, so the page falls back to an empty record: zeros, empty texts, "Not
    // set" and "Unknown Zorvana".
    DeviceInfo page(tid_t{987654}, nullptr);
    const std::vector<Row> expected = {
        {"Zorvana name", {"Not set"}},
        {"Model", {"Unknown Zorvana"}},
        {"System name", {""}},
        {"Serial number (ID)", {"DEC: 0", "HEX: 0x00000000"}},
        {"Version", {"0.0.0.0"}},
        {"Free/protected memory", {"0/0 byte"}},
        {"User PIN-code may be changed by", {""}},
        {"Try count to login as User\n(left/total)", {"0/0"}},
        {"Current interface", {"USB"}},
        {"Supported interfaces", {""}},
    };
    EXPECT_EQ(rowsOf(page), expected);
    // For the missing token, Copy leaves the clipboard as it was.
    EXPECT_EQ(copied(page), QString("untouched"));
    // Buttons other than Copy do nothing.
    page.onButtonPressed(Primitives::ContextArea::Refresh);
    // The page offers a single button, Copy, and it is enabled even when the token is missing.
    EXPECT_EQ(page.buttons(), (std::list<Primitives::ContextArea::Button>{{Primitives::ContextArea::Copy, true}}));
    EXPECT_EQ(page.title(), QString("About device"));
}

// Fields of hand-made records, without the backend.
Fields fieldsOf(const Backend::Types::Token& token, bool controlMode)
{
    Fields fields;
    // tokenFields builds the fields straight from a Token record with the mode given, so no
    // backend or page is needed.
    DeviceInfo::tokenFields(token, controlMode, [&fields](const std::string& name, const DeviceInfo::FieldValue& value) {
        fields.emplace_back(name, value);
    });
    return fields;
}

// Returns the first field with this name; if there is none, it records a failure and returns an
// empty string, so the caller's comparison fails too.
DeviceInfo::FieldValue valueOf(const Fields& fields, const std::string& name)
{
    for (const auto& [fieldName, value] : fields)
        if (fieldName == name) return value;
    ADD_FAILURE() << "no field " << name;
    return std::string();
}

TEST(DeviceInfoFields, OddAndEdgeValues)
{
    using Backend::Types::Token;
    struct Case {
        const char* what;
        std::function<void(Token&)> edit;
        const char* field;
        DeviceInfo::FieldValue expected;
    };
    // Each case changes one member of a default Token and checks one field. For example, serial
    // 6699 is 0x1A2B (4096 + 2560 + 32 + 11), padded to eight hex digits; a used memory above the
    // total gives zero free bytes.
    const Case cases[] = {
        {"version bytes", [](Token& t) { t.version = 0x01020304; }, "Version", "1.2.3.4"},
        {"top version byte", [](Token& t) { t.version = 0xFF000000; }, "Version", "255.0.0.0"},
        {"memory", [](Token& t) { t.totalMemory = 65536; t.usedMemory = 1024; }, "Free/protected memory", "64,512/65,536 byte"},
        {"memory past 4 GiB", [](Token& t) { t.totalMemory = 8589934592; t.usedMemory = 0; }, "Free/protected memory",
         "8,589,934,592/8,589,934,592 byte"},
        {"used above total", [](Token& t) { t.totalMemory = 100; t.usedMemory = 200; }, "Free/protected memory", "0/100 byte"},
        {"changer none", [](Token& t) { t.userPinChanger = 0; }, "User PIN-code may be changed by", ""},
        {"changer User", [](Token& t) { t.userPinChanger = 1; }, "User PIN-code may be changed by", "User"},
        {"changer Admin", [](Token& t) { t.userPinChanger = 2; }, "User PIN-code may be changed by", "Administrator"},
        {"changer unknown", [](Token& t) { t.userPinChanger = 4; }, "User PIN-code may be changed by", ""},
        {"two interfaces", [](Token& t) { t.interfaces = {0, 4}; }, "Supported interfaces", "USB/NFC"},
        {"one interface", [](Token& t) { t.interfaces = {1}; }, "Supported interfaces", "Bluetooth"},
        {"every interface", [](Token& t) { t.interfaces = {0, 1, 2, 3, 4, 5, 6, 7}; }, "Supported interfaces",
         "USB/Bluetooth/UART/ISO/NFC/NFC/SPI/Unknown"},
        {"interface outside the table", [](Token& t) { t.interfaces = {9, 0}; }, "Supported interfaces", "Unknown/USB"},
        {"current interface", [](Token& t) { t.currentInterface = 6; }, "Current interface", "SPI"},
        {"current outside the table", [](Token& t) { t.currentInterface = -1; }, "Current interface", "Unknown"},
        {"model number", [](Token& t) { t.model = 24; }, "Model", "Zorvana Net"},
        {"model outside the table", [](Token& t) { t.model = 99; }, "Model", "Unknown Zorvana"},
        {"model name", [](Token& t) { t.model = std::string("ZV Key 3"); }, "Model", "ZV Key 3"},
        {"serial 6699", [](Token& t) { t.serialNumber = 6699; }, "Serial number (ID)", serial("0x00001A2B", "6699")},
        {"serial past 32 bits", [](Token& t) { t.serialNumber = 0x100000001; }, "Serial number (ID)",
         serial("0x100000001", "4294967297")},
        {"largest serial", [](Token& t) { t.serialNumber = UINT64_MAX; }, "Serial number (ID)",
         serial("0xFFFFFFFFFFFFFFFF", "18446744073709551615")},
        {"label with a line break", [](Token& t) { t.label = "two\nlines"; }, "Zorvana name", "two\nlines"},
    };
    // A fresh default Token for each case keeps one case's edit from reaching the next.
    for (const Case& c : cases) {
        Token token;
        c.edit(token);
        EXPECT_EQ(valueOf(fieldsOf(token, false), c.field), c.expected) << c.what;
    }

    Token token;
    // Admin retries show only with control mode on, as a row at index 8 with the value left/total,
    // here "3/10".
    token.adminRetriesLeft = 3;
    token.adminRetriesMax = 10;
    EXPECT_EQ(fieldsOf(token, false).size(), 10u);
    const Fields controlled = fieldsOf(token, true);
    ASSERT_EQ(controlled.size(), 11u);
    EXPECT_EQ(controlled[8], (Field{"Try count to login as Admin\n(left/total)", "3/10"}));

    Fields kinds;
    token.userPinIsDefault = true;
    // pinKindFields gives the two PIN-kind entries; only the user flag is set to default here, so
    // only the user PIN reads "standard".
    DeviceInfo::pinKindFields(token, [&kinds](const std::string& name, const DeviceInfo::FieldValue& value) {
        kinds.emplace_back(name, value);
    });
    EXPECT_EQ(kinds, (Fields{{"User PIN-code", "standard"}, {"Admin PIN-code", "non-standard"}}));
}

TEST(DeviceInfoPage, CopiedTextPutsEachFieldOnOneLine)
{
    DeviceInfo page(tokenWithSerial(kFlashKey), nullptr);
    // The flash key page is used with control mode off, so the ten fields without the admin row
    // are expected.
    const QStringList lines = copied(page).split('\n');
    // Ten fields, the serial on two lines, two PIN kinds, and the empty rest after the last break.
    ASSERT_EQ(lines.size(), 10 + 1 + 2 + 1);
    EXPECT_EQ(lines[3], QString("Serial number (ID): DEC: 979304449"));
    EXPECT_EQ(lines[4], QString("Serial number (ID): HEX: 0x3A5F0001"));
    EXPECT_EQ(lines[8], QString("Try count to login as User (left/total): 10/10"));
    EXPECT_EQ(lines.back(), QString());
}

// The page of every demo token in Russian, in control mode so that every row
// is there, as the content area shows it: saved as a picture, with every
// label as large as its text needs (nothing cut or elided).
TEST(DeviceInfoPage, RussianPageOfEachDemoTokenShowsEveryFieldWhole)
{
    // Russian texts are longer, so this catalogue tests that labels still fit; message ids are
    // restored at the end.
    TestEnv::useRussianCatalogue();
    // Control mode is on so that each page has all eleven rows, the admin row included.
    Backend::enableGodMode("");
    for (const DemoToken& token : demoTokens) {
        // A plain white area with a 24-pixel top margin holds the page, so the saved picture has
        // the same background for every token.
        QWidget area;
        QPalette palette = area.palette();
        palette.setColor(QPalette::Window, Qt::white);
        area.setPalette(palette);
        area.setAutoFillBackground(true);
        auto* layout = new QVBoxLayout(&area);
        layout->setContentsMargins(0, 24, 0, 0);
        auto* page = new DeviceInfo(tokenWithSerial(token.serialNumber), nullptr);
        layout->addWidget(page);
        // The fixed width of 680 forces long labels to fit that width; the checks below require
        // them to end at least 24 pixels short of the right edge.
        area.setFixedWidth(680);
        area.show();
        // Handling events and then resizing is repeated three times, so sizes settled in one pass
        // feed the layout of the next before anything is measured.
        for (int pass = 0; pass < 3; ++pass) {
            QCoreApplication::processEvents();
            area.adjustSize();
        }

        const std::vector<Row> rows = rowsOf(*page);
        ASSERT_EQ(rows.size(), 11u) << token.name;
        EXPECT_EQ(rows[0].name, QString::fromUtf8("Имя Zorvana"));
        EXPECT_EQ(rows[8].name, QString::fromUtf8("Попытки ввода PIN-кода Администратора\n(осталось/всего)"));
        for (const auto* label : page->findChildren<Primitives::Label*>()) {
            // Every label must be at least as large as its size hint in both directions, so no
            // text is cut or elided.
            EXPECT_LE(label->sizeHint().width(), label->width()) << token.name << ": " << label->text().toStdString();
            EXPECT_LE(label->sizeHint().height(), label->height()) << token.name << ": " << label->text().toStdString();
            // The label's bottom-right corner, mapped into the area, must stay 24 pixels clear of
            // the area's right edge.
            EXPECT_LE(label->mapTo(&area, QPoint(label->width(), label->height())).x(), area.width() - 24)
                << token.name << ": " << label->text().toStdString();
        }
        // One picture is saved per token, named after the token, for example
        // device_info_flash-key.
        TestEnv::saveScreenshot(area, QString("device_info_") + token.name);
    }
    // Control mode and the message-id catalogue are restored so that later checks in the same
    // process see the default state.
    Backend::disableGodMode();
    TestEnv::useMessageIds();
}

}  // namespace
