// Waiting in window tests: every wait runs the event loop until a condition
// holds and fails the test when the deadline passes; no test decides its
// case by a fixed time.
#pragma once

#include <QString>

#include <chrono>
#include <functional>
#include <source_location>

class QWidget;

namespace FrontendTest {

using namespace std::chrono_literals;

// Generous: the machine running the tests may be a loaded two-core one. A
// deadline only bounds a failing test; a passing one never waits it out.
inline constexpr std::chrono::milliseconds kDeadline = 60s;

// Runs the event loop (deferred deletions included) until `condition`
// holds. When the deadline passes first it fails the test at the caller's
// line and returns false.
bool waitUntil(const std::function<bool()>& condition, std::chrono::milliseconds deadline = kDeadline,
               const std::source_location& where = std::source_location::current());

// Deletes what deleteLater() scheduled.
void flushDeletions();

// Lets `root` come to rest: every animation below it that ends (a spinner
// runs for ever and does not count) has ended, and layout passes ran until
// no widget below it moves or resizes any more. Fails the test when the
// animations do not end by the deadline.
void settle(QWidget& root, const std::source_location& where = std::source_location::current());

// Settles the widget and saves its picture (TestEnv::saveScreenshot);
// returns the path.
QString saveSettled(QWidget& widget, const QString& name,
                    const std::source_location& where = std::source_location::current());

} // namespace FrontendTest
