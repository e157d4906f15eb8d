// The "About device" page: one framed table of the token's properties and a
// Copy action that puts the same properties, plus whether each PIN is still
// the factory one, on the clipboard as plain text. One generator yields the
// (name, value) pairs for both, so they always list the same fields in the
// same order. The page reads the backend afresh on every rebuild and copy,
// and rebuilds when control mode is switched or the token's information
// changes.
#pragma once

#include "backend/token_types.h"
#include "frontend/primitives/page_navigator.h"

#include <functional>
#include <list>
#include <optional>
#include <string>
#include <variant>

class QVBoxLayout;

namespace Page {

class DeviceInfo : public Primitives::PageNavigator::Page {
    Q_OBJECT
public:
    // The serial number in its two display forms, "HEX: 0x..." and "DEC: ...".
    struct Serial {
        std::string hex;
        std::string dec;

        bool operator==(const Serial&) const = default;
    };
    using FieldValue = std::variant<std::string, Serial>;
    // Called once per field, in order; names and values are translated UTF-8.
    using FieldProcessor = std::function<void(const std::string& name, const FieldValue& value)>;

    DeviceInfo(const Backend::Types::tid_t& tid, QWidget* parent = nullptr);

    QString title() const override;
    std::list<Primitives::ContextArea::Button> buttons() const override;

    // Clears and rebuilds the table.
    void updateContent();

    // The shown fields of the page's token; a token whose information cannot
    // be read gives the fields of an empty record.
    void currentFieldGenerator(const FieldProcessor& processor) const;
    // The two PIN-kind fields, which only the copied text carries. Throws
    // when the token's information cannot be read.
    void pinKindFieldGenerator(const FieldProcessor& processor) const;
    // The copied text: the shown fields, then the PIN kinds, a line each
    // (the serial as two). Empty when the token is gone.
    std::optional<std::string> descText() const;
    // Puts descText on the clipboard; nothing when the token is gone.
    void copyDescText() const;

    // The fields of one record as the page shows them; the Admin's retry
    // counter only in control mode.
    static void tokenFields(const Backend::Types::Token& token, bool controlMode, const FieldProcessor& processor);
    static void pinKindFields(const Backend::Types::Token& token, const FieldProcessor& processor);

public slots:
    void onButtonPressed(Primitives::ContextArea::ItemType buttonType) override;

private:
    const Backend::Types::tid_t tid;
    QVBoxLayout* layout;
};

} // namespace Page
