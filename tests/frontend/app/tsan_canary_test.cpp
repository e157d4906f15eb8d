// Proof that the thread-sanitizer run sees races in our own code on the GUI
// thread, whatever Qt's uninstrumented event loop lies below it. Built only
// with the thread sanitizer. Each case runs this program again with one
// child case, under the environment the test command set (its TSAN_OPTIONS
// and suppressions): a value written on a worker is read in a slot while the
// event loop runs, with nothing handing it over. The child must report that
// race, naming the canary's own functions.
#include "frontend/app/utils/run_non_blocking.h"

#include <QCoreApplication>
#include <QEventLoop>
#include <QProcess>
#include <QTimer>

#include <gtest/gtest.h>

#include <atomic>
#include <thread>

namespace {

// Written on a worker, read on the GUI thread, never handed over: a race. The
// flag is relaxed, so it says when to read without ordering anything.
int canaryValue = 0;
std::atomic<bool> canaryWritten{false};

__attribute__((noinline)) void writeCanaryOnWorker()
{
    canaryValue = 42;
    canaryWritten.store(true, std::memory_order_relaxed);
}

__attribute__((noinline)) int readCanaryInSlot()
{
    return canaryValue;
}

// Runs the event loop until a timer's slot has read the value after the
// worker wrote it (or half a minute has passed).
int readInSlotOnceWritten()
{
    QEventLoop loop;
    int seen = 0;
    QTimer poll;
    poll.setInterval(1);
    QObject::connect(&poll, &QTimer::timeout, &loop, [&] {
        if (!canaryWritten.load(std::memory_order_relaxed)) return;
        seen = readCanaryInSlot();
        loop.quit();
    });
    poll.start();
    QTimer::singleShot(30000, &loop, &QEventLoop::quit);
    loop.exec();
    return seen;
}

constexpr char kChildVariable[] = "ZV_TSAN_CANARY_CHILD";

bool isChild()
{
    return qEnvironmentVariableIntValue(kChildVariable) == 1;
}

// The races themselves: each runs only as the child of a case below.
TEST(TsanCanaryChild, ThreadWritesSlotReads)
{
    if (!isChild()) GTEST_SKIP() << "runs as the child of TsanCanary.*";
    std::thread worker(writeCanaryOnWorker);
    EXPECT_EQ(readInSlotOnceWritten(), 42);
    worker.join();
}

TEST(TsanCanaryChild, PoolTaskWritesSlotReads)
{
    if (!isChild()) GTEST_SKIP() << "runs as the child of TsanCanary.*";
    QFuture<Utils::ResHolder<void>> task = Utils::runNonBlocking(writeCanaryOnWorker);
    EXPECT_EQ(readInSlotOnceWritten(), 42);
    // The result is never taken: taking it would hand the value over.
    task.waitForFinished();
}

// Everything the child printed, run with this process's environment.
QString childOutput(const QString& childCase)
{
    QProcess child;
    child.setProcessChannelMode(QProcess::MergedChannels);
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(kChildVariable, "1");
    child.setProcessEnvironment(environment);
    child.start(QCoreApplication::applicationFilePath(), {"--gtest_filter=TsanCanaryChild." + childCase});
    if (!child.waitForFinished(120000)) {
        child.kill();
        child.waitForFinished();
    }
    return QString::fromLocal8Bit(child.readAll());
}

TEST(TsanCanary, RacesOnTheGuiThreadAreReported)
{
    for (const char* childCase : {"ThreadWritesSlotReads", "PoolTaskWritesSlotReads"}) {
        SCOPED_TRACE(childCase);
        const QString output = childOutput(childCase);
        EXPECT_TRUE(output.contains("WARNING: ThreadSanitizer: data race")) << output.toStdString();
        EXPECT_TRUE(output.contains("writeCanaryOnWorker")) << output.toStdString();
        EXPECT_TRUE(output.contains("readCanaryInSlot")) << output.toStdString();
    }
}

}  // namespace
