// The single-instance check across real processes: each start is the probe
// program beside this test, sharing a private temporary folder (where Qt keeps
// the segment's key file) so that no other test run on the machine meets it.
#include <QDir>
#include <QFile>
#include <QSharedMemory>
#include <QTemporaryDir>

#include "tests/support/child_process.h"

#include <gtest/gtest.h>

#include <pwd.h>
#include <sys/ipc.h>
#include <sys/shm.h>
#include <unistd.h>

#include <cstring>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace {

using namespace std::chrono_literals;
using zv_support::ChildProcess;

QString instanceKey()
{
    return QString::fromUtf8("Zorvana Control Rarura is the coolest application ever: ")
        + QString::fromUtf8(getpwuid(getuid())->pw_name);
}

class SingleApplicationTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(tempDir.isValid());
        const QByteArray previous = qgetenv("TMPDIR");
        savedTmpDir = previous.isNull() ? std::nullopt : std::optional<QByteArray>(previous);
        qputenv("TMPDIR", tempDir.path().toUtf8());
    }

    void TearDown() override
    {
        if (savedTmpDir) {
            qputenv("TMPDIR", *savedTmpDir);
        } else {
            qunsetenv("TMPDIR");
        }
    }

    static std::unique_ptr<ChildProcess> start()
    {
        return std::make_unique<ChildProcess>(zv_support::programBesideThisOne("single_instance_probe"),
                                              std::vector<std::string>{},
                                              std::vector<std::string>{"QT_QPA_PLATFORM=offscreen"});
    }

    // Starts an instance and returns what it reported.
    static std::string startAndRead(std::unique_ptr<ChildProcess>& process)
    {
        process = start();
        return process->readLine(20s).value_or("<no answer>");
    }

    static bool segmentExists()
    {
        QSharedMemory probe(instanceKey());
        // Attaching and detaching again would remove a segment nobody else
        // holds, so the answer is only read from the error.
        if (probe.attach(QSharedMemory::ReadOnly)) {
            return true;
        }
        return probe.error() != QSharedMemory::NotFound;
    }

    // Creates the instance segment in this process. Qt derives the segment's
    // system key from the inode of a key file in the temporary folder, so a
    // segment another program left in the system can own that key already;
    // the key file is then set aside (its inode stays taken) and the next one
    // gives another key.
    ::testing::AssertionResult createHeld(QSharedMemory& held)
    {
        QDir folder(tempDir.path());
        for (int attempt = 0; attempt < 8; ++attempt) {
            if (held.create(sizeof(qint32))) return ::testing::AssertionSuccess();
            if (held.error() != QSharedMemory::AlreadyExists)
                return ::testing::AssertionFailure() << held.errorString().toStdString();
            for (const QString& file : folder.entryList({"qipc_sharedmemory_*"}, QDir::Files | QDir::Hidden))
                if (!folder.rename(file, QString("set-aside-%1").arg(attempt)))
                    return ::testing::AssertionFailure() << "cannot set the key file aside";
        }
        return ::testing::AssertionFailure() << "every key is taken";
    }

    QTemporaryDir tempDir;
    std::optional<QByteArray> savedTmpDir;
};

TEST_F(SingleApplicationTest, SecondInstanceIsRefusedWhileTheFirstRunsAndTheSegmentGoesWithTheFirst)
{
    std::unique_ptr<ChildProcess> first;
    ASSERT_EQ(startAndRead(first), "primary");

    std::unique_ptr<ChildProcess> second;
    EXPECT_EQ(startAndRead(second), "secondary");
    EXPECT_EQ(second->wait(20s), 1);
    EXPECT_FALSE(first->wait(0ms)) << "the first instance keeps running";

    first->closeInput();
    EXPECT_EQ(first->wait(20s), 0);
    EXPECT_FALSE(segmentExists()) << "a normal exit releases the segment";

    std::unique_ptr<ChildProcess> next;
    EXPECT_EQ(startAndRead(next), "primary");
    next->closeInput();
    EXPECT_EQ(next->wait(20s), 0);
}

TEST_F(SingleApplicationTest, CrashedInstanceIsTakenOverAndLeavesNothingBehind)
{
    std::unique_ptr<ChildProcess> crashed;
    ASSERT_EQ(startAndRead(crashed), "primary");
    crashed->signal(SIGKILL);
    ASSERT_EQ(crashed->wait(20s), 128 + SIGKILL);

    std::unique_ptr<ChildProcess> next;
    EXPECT_EQ(startAndRead(next), "primary");
    std::unique_ptr<ChildProcess> another;
    EXPECT_EQ(startAndRead(another), "secondary") << "the new instance owns the segment now";
    another->wait(20s);

    next->closeInput();
    EXPECT_EQ(next->wait(20s), 0);
    EXPECT_FALSE(segmentExists());
}

// The temporary folder cleaned after a crash: the dead instance's segment is
// still there, but not the key file that leads to it. Where the file system
// hands the freed inode to the new key file (ext4 does, nearly always when
// run alone), the new file leads to the dead segment again and the start has
// to take it over; otherwise the start gets a segment of its own.
TEST_F(SingleApplicationTest, CrashedInstanceWhoseKeyFileWasCleanedIsTakenOver)
{
    std::unique_ptr<ChildProcess> crashed;
    ASSERT_EQ(startAndRead(crashed), "primary");
    crashed->signal(SIGKILL);
    ASSERT_EQ(crashed->wait(20s), 128 + SIGKILL);
    // The system key Qt derived from the key file (its inode, project 'Q').
    const key_t crashedKey = ::ftok(QFile::encodeName(QSharedMemory(instanceKey()).nativeKey()).constData(), 'Q');
    ASSERT_NE(crashedKey, -1) << "Qt keeps the segment's key file in the temporary folder";
    QDir folder(tempDir.path());
    for (const QString& file : folder.entryList(QDir::Files | QDir::Hidden)) ASSERT_TRUE(folder.remove(file));

    std::unique_ptr<ChildProcess> next;
    EXPECT_EQ(startAndRead(next), "primary");
    next->closeInput();
    EXPECT_EQ(next->wait(20s), 0);
    EXPECT_FALSE(segmentExists());

    // A new key file with another inode gives another key: the dead segment
    // is then unreachable for any start and stays in the system. Removed here,
    // unless a live process holds that key now, so that it cannot meet a
    // later test's key.
    const int crashedSegment = ::shmget(crashedKey, 0, 0);
    shmid_ds state{};
    if (crashedSegment != -1 && ::shmctl(crashedSegment, IPC_STAT, &state) == 0 && state.shm_nattch == 0)
        ::shmctl(crashedSegment, IPC_RMID, nullptr);
}

// A segment held by this test with a chosen owner process id.
TEST_F(SingleApplicationTest, RecordedOwnerDecidesByWhetherItsProcessExists)
{
    // A process id that was in use and is free again.
    pid_t deadPid = 0;
    {
        ChildProcess gone("/bin/true", {});
        ASSERT_EQ(gone.wait(20s), 0);
        deadPid = gone.pid();
    }
    struct Case {
        const char* owner;
        qint32 pid;
        const char* expected;
    };
    // Process 1 is never ours: kill answers EPERM (or succeeds as root).
    const Case cases[] = {
        {"a live process of another user", 1, "secondary"},
        {"a live process of this user", static_cast<qint32>(getpid()), "secondary"},
        {"a process that ended", static_cast<qint32>(deadPid), "primary"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.owner);
        QSharedMemory held(instanceKey());
        ASSERT_TRUE(createHeld(held));
        held.lock();
        std::memcpy(held.data(), &c.pid, sizeof c.pid);
        held.unlock();

        std::unique_ptr<ChildProcess> starter;
        EXPECT_EQ(startAndRead(starter), c.expected);
        if (std::string(c.expected) == "primary") {
            qint32 owner = 0;
            held.lock();
            std::memcpy(&owner, held.constData(), sizeof owner);
            held.unlock();
            EXPECT_EQ(owner, starter->pid()) << "the new instance records itself";
        }
        starter->closeInput();
        starter->wait(20s);
        held.detach();
        EXPECT_FALSE(segmentExists());
    }
}

} // namespace
