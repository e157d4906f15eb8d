#include "frontend/app/single_application.h"

#include <QSharedMemory>

#include <pwd.h>
#include <signal.h>
#include <sys/types.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <stdexcept>
#include <string>

namespace {

const char keyPrefix[] = "Zorvana Control Rarura is the coolest application ever: ";
const int pidSize = sizeof(qint32);

// Only a process that is certainly gone frees the segment: EPERM means it
// exists but belongs to someone else.
bool processAlive(qint32 pid)
{
    return kill(pid, 0) == 0 || errno != ESRCH;
}

// Per login name: two users can each run one instance.
QString instanceKey()
{
    const passwd* entry = getpwuid(getuid());
    if (entry == nullptr || entry->pw_name == nullptr) {
        throw std::runtime_error("Cannot get passwd info");
    }
    return QString::fromUtf8((std::string(keyPrefix) + entry->pw_name).c_str());
}

} // namespace

SingleApplication::SingleApplication(int& argc, char** argv)
    : QApplication(argc, argv, 1)
    , sharedMemory(new QSharedMemory(instanceKey(), this))
{
}

SingleApplication::~SingleApplication()
{
    if (sharedMemory->isAttached()) {
        sharedMemory->detach();
    }
}

bool SingleApplication::isPrimaryInstance()
{
    bool attached = sharedMemory->attach(QSharedMemory::ReadWrite);
    if (!attached && !sharedMemory->create(pidSize, QSharedMemory::ReadWrite)) {
        // The segment of an instance that died is still there, but the key
        // file that leads to it was cleaned out of the temporary folder:
        // creating made the file again, so the segment can be reached now
        // and is taken over as any stale one.
        attached = sharedMemory->error() == QSharedMemory::AlreadyExists &&
                   sharedMemory->attach(QSharedMemory::ReadWrite);
        if (!attached) {
            throw std::runtime_error("Shared memory wasn't created");
        }
    }

    // A failed lock goes on as if locked.
    sharedMemory->lock();
    if (attached) {
        qint32 ownerPid = 0;
        std::memcpy(&ownerPid, sharedMemory->constData(), pidSize);
        if (processAlive(ownerPid)) {
            sharedMemory->unlock();
            sharedMemory->detach();
            return false;
        }
        // The owner died without cleaning up: take the segment over.
    }
    const qint32 ownPid = getpid();
    std::memcpy(sharedMemory->data(), &ownPid, pidSize);
    sharedMemory->unlock();
    return true;
}
