// The "Certificates" page: the certificates and key pairs of one token in
// three groups, each object with its validity and an action menu, and the
// context actions View, Export, Delete (control mode), Import (control mode)
// and Refresh. A token without objects shows the placeholder instead.
//
// Loads run in the background one after another (each waits for the one
// before it), and only the latest request's result is shown: an earlier
// result that arrives later is dropped, so it can never overwrite a newer
// list. The page reloads when control mode is switched or a token's
// information changes.
#pragma once

#include "backend/object_id.h"
#include "backend/types.h"
#include "frontend/app/utils/res_holder.h"
#include "frontend/common/certificate_validity.h"
#include "frontend/primitives/cert_menu_entry.h"
#include "frontend/primitives/object_short_desc.h"
#include "frontend/primitives/page_navigator.h"

#include <nlohmann/json.hpp>

#include <QFuture>

#include <cstdint>
#include <functional>
#include <optional>
#include <vector>

class QStackedLayout;

namespace Primitives {
class CertAndKeyList;
class TokenWithoutObjects;
} // namespace Primitives

namespace Page {

class Certificates : public Primitives::PageNavigator::Page {
    Q_OBJECT
public:
    using ObjectIds = std::vector<Backend::Types::oid_t>;
    // Reads the token's object ids on a pool thread; with `updateFirst` the
    // token's objects are read from the token again before.
    using ObjectListReader = std::function<ObjectIds(Backend::Types::tid_t tid, bool updateFirst)>;

    Certificates(const Backend::Types::tid_t& tid, QWidget* parent = nullptr);

    QString title() const override;
    std::list<Primitives::ContextArea::Button> buttons() const override;

    // Refresh from the user: reads the token again, then lists its objects.
    void onUpdateClicked();
    // Lists the objects again without reading the token (control mode or a
    // token's information changed).
    void reload();
    // Rebuilds the list from a finished load.
    void updateContent(Utils::ResHolder<ObjectIds> result);
    void onActionClicked(Backend::Types::oid_t id, Primitives::CertMenuEntry::EntryType action);
    void importObject();
    void deleteObject();

    // The summary of a certificate (type 0 with its key pair, 1 alone).
    static Primitives::ObjectShortDesc* makeCertificateItem(Backend::Types::oid_t id,
                                                            const nlohmann::ordered_json& object, int type);
    // The summary of a key pair without certificate.
    static Primitives::ObjectShortDesc* makeKeyPairItem(Backend::Types::oid_t id, const nlohmann::ordered_json& object);
    // The date line of a validity period, none for a valid period without end.
    static std::optional<Primitives::ObjectShortDesc::Validity> makeValidityText(const Utils::CertificateValidity& validity);

    // Tests replace the backend read to steer the timing of loads.
    void setObjectListReader(ObjectListReader reader);

    Primitives::CertAndKeyList* objectList() const;
    Primitives::TokenWithoutObjects* placeholder() const;
    // The list is shown (else the placeholder).
    bool showsList() const;
    std::optional<Backend::Types::oid_t> selectedObject() const;
    // Loads started and not yet delivered.
    int pendingLoads() const;

public slots:
    void onButtonPressed(Primitives::ContextArea::ItemType buttonType) override;

private:
    void startLoad(bool updateFirst, bool showLoading);
    void enterLoadingState();
    void leaveLoadingState();
    void onObjectChoosen(std::uint64_t id, Primitives::ObjectShortDesc::ObjectType type);
    void viewObject(Backend::Types::oid_t id);
    // The object dialogs; each is opened in one place.
    void openExportDialog(Backend::Types::oid_t id);
    void openImportDialog();
    void openDeleteDialog(Backend::Types::oid_t id);

    const Backend::Types::tid_t tid;
    std::optional<Backend::Types::oid_t> selectedObject_;
    std::optional<Primitives::ObjectShortDesc::ObjectType> selectedType;
    bool refreshEnabled = true;
    Primitives::TokenWithoutObjects* noObjectsView;
    Primitives::CertAndKeyList* list;
    QStackedLayout* stack;
    ObjectListReader reader;
    // The last load started: the next one waits for it, and only its result
    // is shown.
    QFuture<void> lastLoad;
    std::uint64_t lastRequest = 0;
    int pending = 0;
};

} // namespace Page
