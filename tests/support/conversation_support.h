// What the conversation tests share: the windows start-up gives them, the main loop's
// routing, and reading back what a window shows.
#pragma once

#include <QString>
#include <QStringList>

#include <cstdint>
#include <functional>
#include <ostream>

#include "platform/user_interface.h"

class QWidget;

// Test failures show texts as text.
inline void PrintTo(const QString& text, std::ostream* out)
{
    *out << '"' << text.toStdString() << '"';
}

// The program's resources and a hosts window to own the conversation windows, as start-up
// leaves them; the hosts list holds the given names. The hosts window runs the program's
// procedure for commands and socket notifications, but counts its list's selection
// notifications instead of opening the host menu, and does not tick.
void setUpConversationWindows(const QStringList& listedHosts = {});
int hostsListSelectionNotifications();

// Runs the main loop's routing (chat windows, then info windows, else dispatch) until every
// message queued so far, and every message those queue in turn, has been handled.
void runQueuedMessages();
// Runs the main loop's routing for the given time, or until done gives true (its result then),
// calling sample every sampleMs in between.
void runMessagesFor(int ms, const std::function<void()>& sample = {}, int sampleMs = 5);
bool runMessagesUntil(const std::function<bool()>& done, int timeoutMs,
                      const std::function<void()>& sample = {}, int sampleMs = 5);

QWidget* widgetOf(HWND window);
QWidget* controlOf(HWND dialog, int id);

// What the user sees: the title bar, the chat history's lines, the info window's items.
QString titleOf(HWND window);
QStringList chatHistoryOf(HWND chatWindow);
QStringList infoItemsOf(HWND infoWindow);

// Types the text into the chat window's edit box as real key presses, then presses key.
void typeIntoChatWindow(HWND chatWindow, const QString& text, int key);
void clickButton(HWND dialog, int id);

// The address of a test network's host, as the socket layer gives it.
std::uint32_t addressOfHost(int host);
