// The file chooser of the import and export pages.
#pragma once

#include <QFileDialog>

namespace Primitives {

class FileDialog : public QFileDialog {
    Q_OBJECT
public:
    FileDialog(QWidget* parent, const QString& caption, const QString& directory, const QString& filter);
    // Closes the dialog first, so an open one never outlives its object.
    ~FileDialog() override;
};

} // namespace Primitives
