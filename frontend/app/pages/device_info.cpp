/*
 * Builds the "About device" table and its clipboard text from the same (name, value) pairs.
 * updateContent clears the layout and turns each pair into a name cell and a value cell. descText
 * turns the same pairs, followed by the PIN-kind pairs, into lines of plain text. The two
 * generators handle read failures differently: currentFieldGenerator logs them and falls back to
 * an empty record, while pinKindFieldGenerator lets them propagate, so descText can give up. Each
 * entry point reached from a signal or slot catches std::exception and logs it, so no exception
 * leaves the page.
 */
#include "frontend/app/pages/device_info.h"

#include "backend/backend_interface.h"
#include "backend/log.h"
#include "frontend/app/main_window.h"
#include "frontend/common/translation.h"
#include "frontend/common/widget_utils.h"
#include "frontend/primitives/desc_table.h"
#include "frontend/primitives/helm_params.h"
#include "frontend/primitives/label_builder.h"
#include "frontend/primitives/token_id_record_data.h"
#include "frontend/primitives/token_info_record_data.h"

#include <QVBoxLayout>

#include <algorithm>
#include <exception>
#include <vector>

namespace Page {

namespace {

// A line break inside a name or value becomes a space in the copied text.
std::string oneLine(std::string text)
{
    // For example, "Try count to login as User\n(left/total)" becomes "Try count to login as User
    // (left/total)", so each field stays on one line of copied text.
    std::replace(text.begin(), text.end(), '\n', ' ');
    return text;
}

// The fixed scaled width of 280 lines all names up in one column, and top alignment keeps a
// two-line name at the top of its row.
QWidget* nameCell(const std::string& name)
{
    QWidget* label = Primitives::LabelBuilder()
                         .text(QString::fromStdString(name))
                         .colorId(1)
                         .alignment(Qt::AlignLeft | Qt::AlignTop)
                         .pixelSize(HelmParams::scaled(14))
                         .lineHeight(HelmParams::scaled(20))
                         .build();
    label->setFixedWidth(HelmParams::scaled(280));
    return label;
}

// FieldValue has only these two alternatives, so anything other than a Serial is a plain string; a
// serial gets a record widget holding both its decimal and its hex form.
QWidget* valueCell(const DeviceInfo::FieldValue& value)
{
    if (const auto* serial = std::get_if<DeviceInfo::Serial>(&value)) {
        return new Primitives::TokenIdRecordData(QString::fromStdString(serial->dec),
                                                 QString::fromStdString(serial->hex));
    }
    return new Primitives::TokenInfoRecordData(QString::fromStdString(std::get<std::string>(value)));
}

} // namespace

DeviceInfo::DeviceInfo(const Backend::Types::tid_t& tid, QWidget* parent)
    : Page(parent)
    , tid(tid)
    , layout(new QVBoxLayout(this))
{
    layout->setSpacing(0);
    layout->setContentsMargins(HelmParams::scaled(24), 0, HelmParams::scaled(24), HelmParams::scaled(24));
    // Built once here and again on every godModeChanged or tokenUpdated; when no main window is
    // found, nothing is connected and the page keeps its first content.
    updateContent();
    if (MainWindow* window = getMainWindow()) {
        connect(window, &MainWindow::godModeChanged, this, &DeviceInfo::updateContent);
        connect(window, &MainWindow::tokenUpdated, this, &DeviceInfo::updateContent);
    }
}

QString DeviceInfo::title() const
{
    return translateToQString("About device");
}

std::list<Primitives::ContextArea::Button> DeviceInfo::buttons() const
{
    return {{Primitives::ContextArea::Copy, true}};
}

void DeviceInfo::onButtonPressed(Primitives::ContextArea::ItemType buttonType)
{
    if (buttonType == Primitives::ContextArea::Copy) {
        copyDescText();
    }
}

void DeviceInfo::updateContent()
{
    // Runs from signals: nothing may escape.
    try {
        // Clearing first keeps a rebuild from stacking a second table under the old one.
        clearLayout(layout);
        std::vector<Primitives::DescTable::FieldDesc> rows;
        // Rows are collected in generator order, so the table follows the field order that
        // tokenFields sets.
        currentFieldGenerator([&rows](const std::string& name, const FieldValue& value) {
            rows.push_back({nameCell(name), valueCell(value)});
        });
        layout->addWidget(new Primitives::DescTable(rows, false));
        layout->addStretch(1);
    } catch (const std::exception& e) {
        Backend::log("DeviceInfo::updateContent failed", e.what());
    }
}

void DeviceInfo::currentFieldGenerator(const FieldProcessor& processor) const
{
    // Stays false when the backend cannot tell, so the Admin retry row is hidden rather than the
    // page failing.
    bool controlMode = false;
    try {
        controlMode = Backend::isGodMode();
    } catch (const std::exception& e) {
        Backend::log("DeviceInfo: control mode unknown", e.what());
    }
    // Keeps its default value when getTokenInfo throws, which is how a missing token yields the
    // fields of an empty record.
    Backend::Types::Token token;
    try {
        token = Backend::getTokenInfo(tid);
    } catch (const std::exception& e) {
        Backend::log("DeviceInfo::currentFieldGenerator failed", e.what());
    }
    tokenFields(token, controlMode, processor);
}

void DeviceInfo::pinKindFieldGenerator(const FieldProcessor& processor) const
{
    // Not caught here: a failed read reaches descText, which uses it to decide that there is
    // nothing to copy.
    pinKindFields(Backend::getTokenInfo(tid), processor);
}

std::optional<std::string> DeviceInfo::descText() const
{
    std::string text;
    // A serial gives two lines with the same prefix; for example, 42 gives "Serial number (ID):
    // DEC: 42" and "Serial number (ID): HEX: 0x0000002A".
    const FieldProcessor appendLine = [&text](const std::string& name, const FieldValue& value) {
        const std::string prefix = oneLine(name) + ": ";
        if (const auto* serial = std::get_if<Serial>(&value)) {
            text += prefix + serial->dec + "\n";
            text += prefix + serial->hex + "\n";
        } else {
            text += prefix + oneLine(std::get<std::string>(value)) + "\n";
        }
    };
    // This call never reports a failed read, so the PIN-kind read below is what detects a vanished
    // token; if it throws, the whole text is discarded, including the lines already built.
    currentFieldGenerator(appendLine);
    try {
        pinKindFieldGenerator(appendLine);
    } catch (const std::exception& e) {
        Backend::log("DeviceInfo::pinKindFieldGenerator failed", e.what());
        return std::nullopt;
    }
    return text;
}

void DeviceInfo::copyDescText() const
{
    // Runs from a slot: nothing may escape.
    try {
        if (const std::optional<std::string> text = descText()) {
            // A nullopt result leaves the clipboard untouched.
            copyToClipboard(*text);
        }
    } catch (const std::exception& e) {
        Backend::log("DeviceInfo::copyDescText failed", e.what());
    }
}

} // namespace Page
