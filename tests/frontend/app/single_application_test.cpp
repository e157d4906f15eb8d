// The single-instance check across real processes: each start is the probe
// program beside this test, sharing a private temporary folder (where Qt keeps
// the segment's key file) so that no other test run on the machine meets it.
#include <QDir>
#include <QSharedMemory>
#include <QTemporaryDir>

#include "tests/support/child_process.h"

#include <gtest/gtest.h>

#include <pwd.h>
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
// still there, but not the key file that leads to it.
TEST_F(SingleApplicationTest, CrashedInstanceWhoseKeyFileWasCleanedIsTakenOver)
{
    std::unique_ptr<ChildProcess> crashed;
    ASSERT_EQ(startAndRead(crashed), "primary");
    crashed->signal(SIGKILL);
    ASSERT_EQ(crashed->wait(20s), 128 + SIGKILL);
    QDir folder(tempDir.path());
    const QStringList keyFiles = folder.entryList(QDir::Files | QDir::Hidden);
    ASSERT_FALSE(keyFiles.isEmpty()) << "Qt keeps the segment's key file here";
    for (const QString& file : keyFiles) ASSERT_TRUE(folder.remove(file));

    std::unique_ptr<ChildProcess> next;
    EXPECT_EQ(startAndRead(next), "primary");
    next->closeInput();
    EXPECT_EQ(next->wait(20s), 0);
    EXPECT_FALSE(segmentExists());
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
        ASSERT_TRUE(held.create(sizeof(qint32))) << held.errorString().toStdString();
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
