/*
 * Builds the about dialog with no parent, holding the about page as its only page.
 */
#include "frontend/app/about_program_dialog.h"

#include "frontend/primitives/about_program_page.h"

AboutProgramDialog::AboutProgramDialog()
    : Primitives::Dialog(nullptr)
{
    pushPage(new Primitives::AboutProgramPage());
}
