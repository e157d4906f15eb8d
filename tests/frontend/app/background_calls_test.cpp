// Backend calls on Qt's global thread pool, on a backend running over the
// stand-in's demo tokens: values and exceptions come back through the holder
// to a handler on the GUI thread.
#include "frontend/app/utils/run_non_blocking.h"

#include "backend/backend_interface.h"
#include "tests/backend/interface/interface_support.h"
#include "tests/frontend/support/demo_backend.h"
#include "tests/frontend/support/ui_wait.h"

#include <QCoreApplication>
#include <QFutureWatcher>
#include <QTest>
#include <QThread>

#include <gtest/gtest.h>

#include <atomic>
#include <future>
#include <memory>
#include <stdexcept>
#include <string>
#include <typeindex>
#include <vector>

namespace {

using namespace interface_test;

// Registers the environment that starts the backend; the variable exists only for its initializer.
[[maybe_unused]] testing::Environment* const environment = FrontendTest::addDemoBackend();

template <typename R>
Utils::ResHolder<R> resultOf(QFuture<Utils::ResHolder<R>> future)
{
    // Blocks the test thread until the pool task ends, then returns its holder; no event loop runs
    // meanwhile, so no watcher signals are delivered here.
    future.waitForFinished();
    return future.result();
}

// The exact class that taking the result throws.
template <typename R>
std::type_index thrownBy(QFuture<Utils::ResHolder<R>> future)
{
    try {
        resultOf(future).take();
    } catch (const std::exception& e) {
        // typeid on the caught reference gives the dynamic type, so a derived backend exception is
        // reported as itself rather than std::exception; typeid(void) below means take() did not
        // throw.
        return typeid(e);
    }
    return typeid(void);
}

TEST(BackgroundCalls, ValuesComeBackFromFunctionsAndLambdas)
{
    // The pool's result must equal a direct call made on this thread.
    EXPECT_EQ(resultOf(Utils::runNonBlocking(Backend::getTokenList)).take(), Backend::getTokenList());

    // A plain function with its argument, as the pages pass them.
    const auto flashKey = tokenWithSerial(kFlashKey);
    EXPECT_EQ(resultOf(Utils::runNonBlocking(Backend::getTokenInfo, flashKey)).take().serialNumber, kFlashKey);

    // A lambda holding its own copies, as the dialogs' workers do; a call
    // without result gives nothing back.
    std::string label = "Renamed on the pool";
    // flashKey and label are captured by value, so clearing label below does not change what the
    // worker writes.
    auto renamed = Utils::runNonBlocking([flashKey, label] {
        Backend::login(flashKey, Backend::UserType::Admin, kAdminPin);
        Backend::setTokenLabel(flashKey, label);
        Backend::logout(flashKey);
    });
    label.clear();
    // For a call without result, take() yields nothing and must not throw.
    EXPECT_NO_THROW(resultOf(renamed).take());
    EXPECT_EQ(Backend::getTokenInfo(flashKey).label, "Renamed on the pool");
}

TEST(BackgroundCalls, ABackendFailureComesBackAsTheSameClass)
{
    // An id 1000 past the last one listed, taken as never handed out.
    const auto neverHandedOut = Backend::getTokenList().back() + 1000;
    const auto nfcCard = tokenWithSerial(kNfcCard);
    const struct {
        const char* call;
        std::type_index thrown;
        std::type_index expected;
    } cases[] = {
        {"getTokenInfo of an unknown token", thrownBy(Utils::runNonBlocking(Backend::getTokenInfo, neverHandedOut)),
         typeid(Backend::TokenNotPresentException)},
        {"login with a wrong PIN",
         thrownBy(Utils::runNonBlocking([nfcCard] { Backend::login(nfcCard, Backend::UserType::User, "00000000"); })),
         typeid(Backend::PinIncorrectException)},
        {"an object id never handed out", thrownBy(Utils::runNonBlocking(Backend::getObjectInfo, ~Backend::Types::oid_t{0})),
         typeid(Backend::ObjectNotFoundException)},
    };
    // type_index compares exact types, so a base or sibling class fails; name() is
    // implementation-defined but shows which class came back.
    for (const auto& c : cases) EXPECT_EQ(c.thrown, c.expected) << c.call << ": " << c.thrown.name();
}

TEST(BackgroundCalls, AnythingThrownComesBack)
{
    // A value that is not a std::exception also crosses the pool: take() rethrows the int itself.
    auto holder = resultOf(Utils::runNonBlocking([]() -> int { throw 42; }));
    try {
        holder.take();
        ADD_FAILURE() << "nothing thrown";
    } catch (int thrown) {
        EXPECT_EQ(thrown, 42);
    }
    // The exception stays: every take rethrows it.
    EXPECT_THROW(holder.take(), int);
}

TEST(BackgroundCalls, AValueIsTakenOnce)
{
    // After the value is moved out, or when none was ever stored, take() throws runtime_error with
    // this exact text.
    const auto expectAlreadyMoved = [](auto& holder) {
        try {
            holder.take();
            ADD_FAILURE() << "nothing thrown";
        } catch (const std::runtime_error& e) {
            EXPECT_STREQ(e.what(), "Result already moved");
        }
    };
    auto holder = resultOf(Utils::runNonBlocking(Backend::getTokenList));
    EXPECT_FALSE(holder.take().empty());
    expectAlreadyMoved(holder);

    // A holder that never received anything answers the same way.
    Utils::ResHolder<std::vector<Backend::Types::tid_t>> neverFilled;
    expectAlreadyMoved(neverFilled);
}

using TokenListHolder = Utils::ResHolder<std::vector<Backend::Types::tid_t>>;

TEST(BackgroundCalls, TheWatcherHandsTheResultToTheGuiThread)
{
    QObject page;
    // Atomic because the pool thread writes it while the GUI thread reads it.
    std::atomic<QThread*> workerThread = nullptr;
    QThread* handlerThread = nullptr;
    std::vector<Backend::Types::tid_t> tokens;

    auto* watcher = new QFutureWatcher<TokenListHolder>(&page);
    // With the watcher as context object the slot runs in the watcher's thread, the GUI thread;
    // deleteLater removes the watcher only after the handler returns.
    QObject::connect(watcher, &QFutureWatcherBase::finished, watcher, [&, watcher] {
        handlerThread = QThread::currentThread();
        tokens = watcher->result().take();
        watcher->deleteLater();
    });
    // The future is set after the connection is made, so a fast finish is not missed.
    watcher->setFuture(Utils::runNonBlocking([&workerThread] {
        workerThread = QThread::currentThread();
        return Backend::getTokenList();
    }));

    ASSERT_TRUE(FrontendTest::waitUntil([&] { return handlerThread != nullptr; }));
    EXPECT_EQ(handlerThread, qApp->thread());
    EXPECT_NE(workerThread.load(), qApp->thread());
    EXPECT_EQ(tokens, Backend::getTokenList());
}

TEST(BackgroundCalls, AResultForAPageThatIsGoneIsDropped)
{
    // The worker waits on this promise, so the page can be deleted while the task is still
    // running.
    std::promise<void> release;
    std::atomic<bool> workerDone = false;
    bool handled = false;

    auto* page = new QObject;
    auto* watcher = new QFutureWatcher<TokenListHolder>(page);
    // The watcher is the page's child; deleting the page deletes the watcher and with it this
    // connection.
    QObject::connect(watcher, &QFutureWatcherBase::finished, watcher, [&] { handled = true; });
    watcher->setFuture(Utils::runNonBlocking([released = release.get_future().share(), &workerDone] {
        released.wait();
        auto tokens = Backend::getTokenList();
        workerDone = true;
        return tokens;
    }));

    delete page;
    release.set_value();
    // waitForDone lets the worker finish; processEvents then delivers anything queued, which must
    // not include the handler.
    QThreadPool::globalInstance()->waitForDone();
    QCoreApplication::processEvents();
    EXPECT_TRUE(workerDone);
    EXPECT_FALSE(handled);
}

}  // namespace
