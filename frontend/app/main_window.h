// The program's main window, as far as the pages use it so far: its two
// notifications and the way to reach the one window.
#pragma once

#include <QWidget>

class MainWindow : public QWidget {
    Q_OBJECT
public:
    explicit MainWindow(QWidget* parent = nullptr);
    ~MainWindow() override;

signals:
    // Control mode was switched on or off.
    void godModeChanged();
    // The current token's information changed; also emitted from pool
    // threads, so receivers on the GUI thread get it queued.
    void tokenUpdated();
};

// The one main window; null while none exists.
MainWindow* getMainWindow();
