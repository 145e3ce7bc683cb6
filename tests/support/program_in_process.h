// Runs the program's main entry in the test process, on the test's own (GUI) thread, while a
// driver runs on a second thread and acts as the user, the desktop and the peers. The driver
// reaches the program only on the GUI thread, between two of its messages, through onGui.
#pragma once

#include <QApplication>
#include <QMetaObject>

#include <chrono>
#include <functional>
#include <string>
#include <type_traits>

#include "platform/user_interface.h"

namespace inprocess {

// Starts the program and the driver; when the driver returns, ends the program with Exit
// if it still runs. Gives the main entry's result.
int runProgram(const std::function<void()>& driver);

// The same, the driver starting once start-up has finished, with the tick timer stopped so
// that the test's own ticks are the only ones.
int runStarted(const std::function<void()>& driver);

// runStarted without any local address, so that no socket is ever made: safe without a
// private network.
int runWithoutNetwork(const std::function<void()>& driver);

// Whether the main entry has returned.
bool programEnded();

// Runs f on the GUI thread and waits for its result.
template <typename F>
auto onGui(F&& f) -> std::invoke_result_t<F&>
{
    using Result = std::invoke_result_t<F&>;
    if constexpr (std::is_void_v<Result>) {
        QMetaObject::invokeMethod(
            qApp, [&] { f(); }, Qt::BlockingQueuedConnection);
    } else {
        Result result{};
        QMetaObject::invokeMethod(
            qApp, [&] { result = f(); }, Qt::BlockingQueuedConnection);
        return result;
    }
}

// Asks the GUI thread until the condition holds; false when it did not within the time.
bool waitUntil(const std::function<bool()>& condition,
               std::chrono::milliseconds timeout = std::chrono::seconds(5));

// Waits until start-up has finished and the message loop runs.
void waitForStartup();

// Sends a command to the hosts window, and gives the procedure's result. For commands that
// open a menu or a message box, which wait for the user, post it instead.
long command(unsigned id, unsigned notificationCode = 0);
void postCommand(unsigned id, unsigned notificationCode = 0);

// One timer tick, run at once, so that no other message comes between.
void tick();

// The hosts window's timer, stopped, so that only the test's own ticks run.
void stopTickTimer();

// The text of a menu item by position.
std::string menuText(HMENU menu, int position);
// The status line of the splash panel, empty when there is none.
std::string splashStatus();

} // namespace inprocess
