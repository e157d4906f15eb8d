/*
 * A QFileDialog that closes itself when destroyed, before the base destructor runs.
 */
#include "frontend/primitives/file_dialog.h"

namespace Primitives {

FileDialog::FileDialog(QWidget* parent, const QString& caption, const QString& directory, const QString& filter)
    : QFileDialog(parent, caption, directory, filter)
{
}

FileDialog::~FileDialog()
{
    close();
}

} // namespace Primitives
