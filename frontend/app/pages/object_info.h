// The page of one certificate or key pair: a row per field of its readable
// description, then a folded row of additional parameters. Unfolding asks
// for the User PIN when the User is not logged in, then shows whether the
// key can be extracted and, for a key pair, the key's own validity dates.
// Certificates offer Export. The page reads its object once when built and
// again only after the additional parameters were unlocked.
#pragma once

#include "backend/object_id.h"
#include "backend/object_types.h"
#include "backend/types.h"
#include "frontend/primitives/desc_table.h"
#include "frontend/primitives/page_navigator.h"

#include <ctime>
#include <optional>
#include <vector>

class QVBoxLayout;

namespace Primitives {
class CertOrKeyPairData;
} // namespace Primitives

namespace Page {

class ObjectInfo : public Primitives::PageNavigator::Page {
    Q_OBJECT
public:
    // Builds the content at once; throws when the object cannot be read (the
    // caller then opens no page).
    ObjectInfo(Backend::Types::tid_t tid, Backend::Types::oid_t oid, QWidget* parent = nullptr);

    QString title() const override;
    std::list<Primitives::ContextArea::Button> buttons() const override;

    // (Re)builds the whole content; throws when the object cannot be read.
    void updateContent();
    // "05 march 2024 y. 13:45:00" (translated); empty when absent. A month
    // outside 0..11 throws std::out_of_range.
    static QString formatDate(const std::optional<std::tm>& date);

    bool extraInfoShown() const;

public slots:
    void onButtonPressed(Primitives::ContextArea::ItemType buttonType) override;
    void onShowExtraInfo();
    void onExportPressed();

private:
    void addAdditionalFields(std::vector<Primitives::DescTable::FieldDesc>& rows, Primitives::CertOrKeyPairData* folded,
                             Backend::Types::Object::ObjectType type);
    // Asks for the User PIN; the page looks again once the prompt closes.
    void askUserPin();
    // After the PIN prompt closed: unfold when the User is logged in now.
    void recheckLogin();
    void showExtraInfo();

    const Backend::Types::tid_t tid;
    const Backend::Types::oid_t oid;
    int kind = 0;
    QVBoxLayout* layout;
    bool extraInfoShown_ = false;
};

} // namespace Page
