/*
 * The Administration page reads the token record and control mode from the backend, and
 * administrationTables decides from them which rows and buttons exist. Each row becomes an
 * AdministrationField inside a DescTable under a section header. A button click calls runAction,
 * which gets the dialog from AdministrationOpeners and hands it to the main window. updateContent
 * runs once from the constructor and again on every godModeChanged or tokenUpdated signal. Backend
 * failures are logged instead of escaping the slot.
 */
#include "frontend/app/pages/administration.h"

#include "backend/backend_interface.h"
#include "backend/log.h"
#include "frontend/app/main_window.h"
#include "frontend/app/pages/administration_field.h"
#include "frontend/app/pages/administration_openers.h"
#include "frontend/common/translation.h"
#include "frontend/common/widget_utils.h"
#include "frontend/primitives/desc_table.h"
#include "frontend/primitives/dialog.h"
#include "frontend/primitives/helm_params.h"
#include "frontend/primitives/label_builder.h"

#include <QVBoxLayout>

#include <optional>

namespace Page {

namespace {

// Both section headings share this style; the msgid is translated when the header is built.
Primitives::Label* sectionHeader(const char* msgid)
{
    return Primitives::LabelBuilder()
        .text(translateToQString(msgid))
        .weight(63)
        .colorId(1)
        .pixelSize(HelmParams::scaled(16))
        .build();
}

}  // namespace

Administration::Administration(const Backend::Types::tid_t& tid, QWidget* parent)
    : Primitives::PageNavigator::Page(parent)
    , layout(new QVBoxLayout(this))
    , tid(tid)
{
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
    setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->setContentsMargins(HelmParams::scaled(24), 0, HelmParams::scaled(24), 0);
    // Without a main window, the page is built once and never refreshes.
    if (MainWindow* window = getMainWindow()) {
        connect(window, &MainWindow::godModeChanged, this, &Administration::updateContent);
        connect(window, &MainWindow::tokenUpdated, this, &Administration::updateContent);
    }
    updateContent();
}

QString Administration::title() const
{
    return translateToQString("Administration");
}

// This page offers no context-area buttons, and onButtonPressed ignores any it receives.
std::list<Primitives::ContextArea::Button> Administration::buttons() const
{
    return {};
}

void Administration::onButtonPressed(Primitives::ContextArea::ItemType)
{
}

void Administration::updateContent()
{
    // The old widgets are removed before any read, so a rebuild that fails leaves an empty page
    // rather than stale rows.
    clearLayout(layout);
    try {
        const bool godMode = Backend::isGodMode();
        Backend::Types::Token info;
        // A failed token read is logged, and the tables are built from the default-constructed
        // Token.
        try {
            info = Backend::getTokenInfo(tid);
        } catch (const std::exception& e) {
            Backend::log("getTokenInfo failed", e.what());
        }
        bool hasPolicies = false;
        // Policies are looked up only in control mode, the only mode in which their row can
        // appear.
        if (godMode) {
            try {
                hasPolicies = Backend::getPinPoliciesInfo(tid).has_value();
            } catch (const std::exception& e) {
                Backend::log("getPinPoliciesInfo failed", e.what());
            }
        }

        // Each button closure copies its own action and calls runAction through the captured page.
        const auto table = [this](const std::vector<AdministrationRow>& rows) {
            std::vector<Primitives::DescTable::FieldDesc> fields;
            for (const AdministrationRow& row : rows) {
                std::vector<AdministrationField::Button> buttons;
                for (const AdministrationButton& button : row.buttons)
                    buttons.push_back({translateToQString(button.text), button.enabled,
                                       [this, action = button.action] { runAction(action); }});
                fields.push_back({new AdministrationField(row.title, row.description, buttons), nullptr});
            }
            return new Primitives::DescTable(fields, true);
        };

        layout->addWidget(sectionHeader(N_("PIN-codes management")));
        layout->addSpacing(HelmParams::scaled(12));
        // hasTouch is passed as false here because this call only uses pinCodes, and touch
        // settings affect only the miscellaneous rows.
        layout->addWidget(table(administrationTables(info, godMode, hasPolicies, false).pinCodes));
        layout->addSpacing(HelmParams::scaled(24));

        // Touch settings are read only in control mode, since && short-circuits. A throw here
        // reaches the outer catch after the PIN section is already added, so the page keeps just
        // that section.
        const bool hasTouch = godMode && Backend::getTouchSettings(tid).has_value();
        layout->addWidget(sectionHeader(N_("Miscellaneous")));
        layout->addSpacing(HelmParams::scaled(12));
        layout->addWidget(table(administrationTables(info, godMode, hasPolicies, hasTouch).miscellaneous));
        layout->addStretch(1);
    } catch (const std::exception& e) {
        Backend::log("Administration::updateContent failed", e.what());
    }
}

void Administration::runAction(AdministrationAction action) const
{
    try {
        MainWindow* window = getMainWindow();
        if (window == nullptr) return;
        // The must-change case shows a message instead of a dialog; createDialog returns null for
        // it anyway.
        if (action == AdministrationAction::UserPinChangeRequired) {
            window->showMessage(translateToQString("To continue, the User's PIN must be changed"),
                                translateToQString("Unable execute procedure"), true);
            return;
        }
        Primitives::Dialog* dialog = AdministrationOpeners::createDialog(action, tid);
        if (dialog == nullptr) return;
        // Bound dialogs get the tid, which the main window uses to close them when that token is
        // removed; the PIN-policy dialog gets nullopt.
        window->showDialog(dialog, AdministrationOpeners::boundToToken(action)
                                       ? std::optional<Backend::Types::tid_t>(tid)
                                       : std::nullopt);
    } catch (const std::exception& e) {
        Backend::log("Administration: the dialog could not be opened", e.what());
    }
}

}  // namespace Page
