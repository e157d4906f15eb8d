// The "Administration" content page of the current token: a table of PIN
// actions (User PIN, and in control mode the Admin PIN and the PIN policies)
// and one of other actions (the token name, and in control mode the touch
// settings and formatting). Each button opens its dialog in the main window's
// side panel. The page rebuilds itself whenever control mode is switched or
// the token's information changes.
#pragma once

#include "backend/types.h"
#include "frontend/app/pages/administration_rows.h"
#include "frontend/primitives/page_navigator.h"

#include <list>

class QVBoxLayout;

namespace Page {

class Administration : public Primitives::PageNavigator::Page {
    Q_OBJECT
public:
    Administration(const Backend::Types::tid_t& tid, QWidget* parent = nullptr);

    QString title() const override;
    std::list<Primitives::ContextArea::Button> buttons() const override;

public slots:
    void onButtonPressed(Primitives::ContextArea::ItemType buttonType) override;
    // Clears the page and builds it again from fresh backend reads.
    void updateContent();

private:
    void runAction(AdministrationAction action) const;

    QVBoxLayout* layout;
    Backend::Types::tid_t tid;
};

}  // namespace Page
