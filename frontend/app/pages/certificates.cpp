/*
 * The Certificates page lists the token's certificates and key pairs. Loads run off the GUI thread
 * through the replaceable reader and are chained so each one waits for the one before it; only the
 * latest request's result reaches updateContent, which runs on the GUI thread. updateContent
 * fetches each object's description, builds items in three groups, and switches the stacked layout
 * between the list and the placeholder. The context-area buttons follow the selection, control
 * mode and refreshEnabled, and buttonsUpdated is emitted whenever one of these changes. A finished
 * import or delete triggers a full reload.
 */
#include "frontend/app/pages/certificates.h"

#include "backend/backend_interface.h"
#include "backend/log.h"
#include "frontend/app/delete_object_dialog.h"
#include "frontend/app/export_cert_dialog.h"
#include "frontend/app/import_cert_dialog.h"
#include "frontend/app/main_window.h"
#include "frontend/app/pages/object_info.h"
#include "frontend/app/pages/object_page_support.h"
#include "frontend/app/utils/run_non_blocking.h"
#include "frontend/common/translation.h"
#include "frontend/primitives/cert_and_key_list.h"
#include "frontend/primitives/helm_params.h"
#include "frontend/primitives/token_without_objects.h"

#include <QFutureWatcher>
#include <QHBoxLayout>
#include <QStackedLayout>

#include <set>

namespace Page {

namespace {

using ObjectType = Backend::Types::Object::ObjectType;

// Key pairs are not in this set, so Export stays disabled when a key pair is selected.
const std::set<int> exportableObjectTypes{static_cast<int>(ObjectType::CertificateWithKey),
                                          static_cast<int>(ObjectType::Certificate)};

// Runs on the worker thread; updateFirst makes the backend read the token again before the list is
// taken.
Certificates::ObjectIds readObjectList(Backend::Types::tid_t tid, bool updateFirst)
{
    if (updateFirst) {
        Backend::updateToken(tid);
    }
    return Backend::getObjectList(tid);
}

} // namespace

Certificates::Certificates(const Backend::Types::tid_t& tid, QWidget* parent)
    : Page(parent)
    , tid(tid)
    , noObjectsView(new Primitives::TokenWithoutObjects())
    , list(new Primitives::CertAndKeyList({}, {}, {}))
    , stack(new QStackedLayout())
    , reader(readObjectList)
{
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
    setContentsMargins(0, 0, 0, 0);
    auto* layout = new QHBoxLayout(this);
    layout->setSpacing(0);
    layout->setContentsMargins(HelmParams::scaled(24), 0, HelmParams::scaled(24), 0);
    stack->setContentsMargins(0, 0, 0, 0);
    // In the page before it gets widgets: a stacked layout shows its first
    // widget at once, which without a parent would open it as a window.
    layout->addLayout(stack);
    stack->addWidget(noObjectsView);
    stack->addWidget(list);

    // The placeholder's update button re-reads the token with the loading overlay, while a mode
    // switch or token update only lists the objects again, without the overlay.
    connect(noObjectsView, &Primitives::TokenWithoutObjects::updateRequested, this, &Certificates::onUpdateClicked);
    connect(list, &Primitives::CertAndKeyList::objectChoosen, this, &Certificates::onObjectChoosen);
    if (MainWindow* window = getMainWindow()) {
        connect(window, &MainWindow::godModeChanged, this, &Certificates::reload);
        connect(window, &MainWindow::tokenUpdated, this, &Certificates::reload);
    }
    // The first load shows the overlay but does not ask the backend to re-read the token.
    startLoad(false, true);
}

QString Certificates::title() const
{
    return translateToQString("Certificates");
}

std::list<Primitives::ContextArea::Button> Certificates::buttons() const
{
    using Area = Primitives::ContextArea;
    const bool godMode = controlMode();
    // While the placeholder is showing, only Import is offered, and only in control mode.
    if (!showsList()) {
        if (godMode) {
            return {{Area::Import, true}};
        }
        return {};
    }
    const bool selected = selectedObject_.has_value();
    // With no selection, value_or(-1) yields a type outside the set. For example, a selected key
    // pair in control mode gives View on, Export off and Delete on.
    std::list<Area::Button> row{{Area::View, selected},
                                {Area::Export, selected && exportableObjectTypes.count(selectedType.value_or(-1)) > 0}};
    if (godMode) {
        row.push_back({Area::Delete, selected});
    }
    row.push_back({Area::Divider, true});
    if (godMode) {
        row.push_back({Area::Import, true});
    }
    row.push_back({Area::Refresh, refreshEnabled});
    return row;
}

void Certificates::onUpdateClicked()
{
    startLoad(true, true);
}

void Certificates::reload()
{
    startLoad(false, false);
}

void Certificates::startLoad(bool updateFirst, bool showLoading)
{
    if (showLoading) {
        enterLoadingState();
    }
    // Each load waits for the one before it, so a refresh that reads the
    // token again and a plain listing never overlap.
    QFuture<void> previous = lastLoad;
    // For example, when loads 1 and 2 are started, load 2 waits for load 1, and load 1's result is
    // dropped because lastRequest is already 2.
    const std::uint64_t request = ++lastRequest;
    auto future = Utils::runNonBlocking(
        [reader = reader, previous, tid = tid, updateFirst]() mutable {
            previous.waitForFinished();
            return reader(tid, updateFirst);
        });
    lastLoad = future;
    // pending counts every unfinished load, including loads whose result will be dropped.
    ++pending;
    // The watcher is a child of the page and is the context of its connection, so destroying the
    // page removes both.
    auto* watcher = new QFutureWatcher<Utils::ResHolder<ObjectIds>>(this);
    connect(watcher, &QFutureWatcherBase::finished, watcher, [this, watcher, request] {
        --pending;
        // Only the latest request's result is shown.
        if (request == lastRequest) {
            updateContent(watcher->result());
        }
        watcher->deleteLater();
    });
    watcher->setFuture(future);
}

void Certificates::enterLoadingState()
{
    // Refresh stays disabled until a successful updateContent enables it again; leaveLoadingState
    // does not touch it.
    refreshEnabled = false;
    emit buttonsUpdated();
    list->showLoading();
    noObjectsView->showLoading();
}

void Certificates::leaveLoadingState()
{
    list->hideLoading();
    noObjectsView->hideLoading();
}

void Certificates::updateContent(Utils::ResHolder<ObjectIds> result)
{
    // Runs from a watcher's slot: nothing may escape.
    selectedObject_.reset();
    selectedType.reset();
    try {
        const ObjectIds ids = result.take();
        // Certificates go into the group whose index is their type's numeric value, key pairs into
        // group 2, and setObjects receives the groups in that order.
        Primitives::CertAndKeyList::Items groups[3];
        bool abandoned = false;
        for (const Backend::Types::oid_t id : ids) {
            try {
                // Objects are fetched on the GUI thread. A parse or backend error for one object
                // is logged and that object is skipped; the rest are still listed.
                const Backend::Types::Object object = Backend::getObjectInfo(id);
                const auto description = nlohmann::ordered_json::parse(object.json);
                switch (object.type) {
                case ObjectType::CertificateWithKey:
                case ObjectType::Certificate:
                    groups[static_cast<int>(object.type)].push_back(
                        makeCertificateItem(id, description, static_cast<int>(object.type)));
                    break;
                case ObjectType::KeyPair:
                    groups[2].push_back(makeKeyPairItem(id, description));
                    break;
                }
            } catch (const Backend::ObjectNotFoundException&) {
                // The token's objects were read again meanwhile: keep what
                // is shown rather than half a list.
                abandoned = true;
                break;
            } catch (const std::exception& e) {
                Backend::log("Some json parse error happened", e.what());
            }
        }
        // The items built so far were never handed to the list, so they are deleted here.
        if (abandoned) {
            for (const auto& group : groups) {
                qDeleteAll(group);
            }
            leaveLoadingState();
            return;
        }
        // The signals are connected only after the list has taken the items.
        list->setObjects(groups[0], groups[1], groups[2]);
        for (const auto& group : groups) {
            for (Primitives::ObjectShortDesc* item : group) {
                connect(item, &Primitives::ObjectShortDesc::actionRequested, this, &Certificates::onActionClicked);
            }
        }
        const bool empty = groups[0].empty() && groups[1].empty() && groups[2].empty();
        // The cast gives both branches of the conditional the same pointer type.
        stack->setCurrentWidget(empty ? static_cast<QWidget*>(noObjectsView) : list);
        refreshEnabled = true;
        emit buttonsUpdated();
        leaveLoadingState();
    } catch (const std::exception& e) {
        Backend::log("Certificates::updateContent failed", e.what());
        leaveLoadingState();
    }
}

void Certificates::onObjectChoosen(std::uint64_t id, Primitives::ObjectShortDesc::ObjectType type)
{
    selectedObject_ = id;
    selectedType = type;
    // Selecting an object enables View and Export (when the type is exportable) and Delete,
    // through buttonsUpdated.
    emit buttonsUpdated();
}

void Certificates::onButtonPressed(Primitives::ContextArea::ItemType buttonType)
{
    // A slot: nothing may escape.
    try {
        switch (buttonType) {
        case Primitives::ContextArea::Refresh:
            onUpdateClicked();
            break;
        case Primitives::ContextArea::Import:
            importObject();
            break;
        case Primitives::ContextArea::Export:
            // With no selection, value() throws std::bad_optional_access, which the catch below
            // logs.
            openExportDialog(selectedObject_.value());
            break;
        case Primitives::ContextArea::Delete:
            deleteObject();
            break;
        case Primitives::ContextArea::View:
            viewObject(selectedObject_.value());
            break;
        default:
            break;
        }
    } catch (const std::exception& e) {
        Backend::log("Certificates::onButtonPressed failed", e.what());
    }
}

void Certificates::onActionClicked(Backend::Types::oid_t id, Primitives::CertMenuEntry::EntryType action)
{
    // A slot: nothing may escape.
    try {
        switch (action) {
        case Primitives::CertMenuEntry::View:
            viewObject(id);
            break;
        case Primitives::CertMenuEntry::Export:
            openExportDialog(id);
            break;
        case Primitives::CertMenuEntry::Delete:
            deleteObject();
            break;
        }
    } catch (const std::exception& e) {
        Backend::log("Certificates::onActionClicked failed", e.what());
    }
}

void Certificates::viewObject(Backend::Types::oid_t id)
{
    emit openNewPageRequested(new ObjectInfo(tid, id));
}

void Certificates::importObject()
{
    // Backend errors propagate to the calling slot's catch; tokenClass 2 gets a message instead of
    // the import dialog.
    const Backend::Types::Token token = Backend::getTokenInfo(tid);
    if (token.tokenClass == 2) {
        showPageMessage(N_("To import an object, use the Zorvana Control Rarura in Windows OS"),
                        N_("Importing an object to Zorvana Mini in the current OS is not possible"), false);
        return;
    }
    if (userPinMustBeChanged(token)) {
        showUserPinMustBeChanged();
        return;
    }
    openImportDialog();
}

void Certificates::deleteObject()
{
    // Unlike importObject, failures here are handled locally and shown as an unknown error.
    try {
        if (userPinMustBeChanged(Backend::getTokenInfo(tid))) {
            showUserPinMustBeChanged();
            return;
        }
        openDeleteDialog(selectedObject_.value());
    } catch (const std::exception& e) {
        Backend::log("Certificates::deleteObject failed", e.what());
        showUnknownError();
    }
}

void Certificates::openExportDialog(Backend::Types::oid_t id)
{
    showTokenDialog(new ExportCertDialog(id), tid);
}

void Certificates::openImportDialog()
{
    auto* dialog = new ImportCertDialog(tid);
    // A successful import triggers a full re-read of the token with the loading overlay.
    connect(dialog, &ImportCertDialog::certificateImported, this, &Certificates::onUpdateClicked);
    showTokenDialog(dialog, tid);
}

void Certificates::openDeleteDialog(Backend::Types::oid_t id)
{
    auto* dialog = new DeleteObjectDialog(tid, id);
    // A deletion reloads the list the same way an import does.
    connect(dialog, &DeleteObjectDialog::objectDeleted, this, &Certificates::onUpdateClicked);
    showTokenDialog(dialog, tid);
}

void Certificates::setObjectListReader(ObjectListReader reader_)
{
    reader = std::move(reader_);
}

Primitives::CertAndKeyList* Certificates::objectList() const
{
    return list;
}

Primitives::TokenWithoutObjects* Certificates::placeholder() const
{
    return noObjectsView;
}

bool Certificates::showsList() const
{
    // buttons() uses this to tell the list from the placeholder.
    return stack->currentWidget() == list;
}

std::optional<Backend::Types::oid_t> Certificates::selectedObject() const
{
    return selectedObject_;
}

int Certificates::pendingLoads() const
{
    return pending;
}

} // namespace Page
