// The program's application object: at most one instance runs per login name.
#pragma once

#include <QApplication>

class QSharedMemory;

class SingleApplication : public QApplication
{
    Q_OBJECT

public:
    // Throws std::runtime_error "Cannot get passwd info" when the real user id
    // has no password entry. Attaches nothing yet.
    SingleApplication(int& argc, char** argv);
    ~SingleApplication() override;

    // True when this process is now the registered instance of its user,
    // false while another live instance of the same user holds the segment.
    // Throws std::runtime_error "Shared memory wasn't created" when the
    // segment can neither be attached nor created (also when another
    // instance created it between the two attempts).
    bool isPrimaryInstance();

private:
    QSharedMemory* sharedMemory;
};
