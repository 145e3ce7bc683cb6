#include "support/conversation_support.h"

#include <QListWidget>
#include <QTest>
#include <QWidget>

#include <chrono>
#include <functional>

#include "app/hosts_window.h"
#include "app/process_handles.h"
#include "platform/common_controls.h"
#include "platform/resources.h"
#include "platform/sockets.h"
#include "platform/user/window_object.h"
#include "res/resource_ids.h"
#include "support/test_network.h"
#include "talk/chat_windows.h"
#include "talk/info_windows.h"

namespace {

constexpr UINT QUEUE_MARK = WM_USER + 4000;
constexpr UINT_PTR SAMPLE_TIMER_ID = 77;

int selectionNotifications = 0;
std::function<void()> sampleCallback;

// The hosts window's own procedure for commands and socket notifications; a selection change
// in its list, which would open the host menu there, is counted instead, and it has no tick
// timer, so nothing is broadcast.
LRESULT CALLBACK testHostsWindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    if (message == WM_COMMAND && LOWORD(wParam) == IDC_LIST && HIWORD(wParam) == LBN_SELCHANGE) {
        ++selectionNotifications;
        return 1;
    }
    if (message == WM_TIMER && wParam == SAMPLE_TIMER_ID) {
        if (sampleCallback)
            sampleCallback();
        return 0;
    }
    if (message == WM_COMMAND || message == WM_SOCKET_NOTIFY || message == WM_RING_ALERT_ENDED)
        return hostsWindowProc(window, message, wParam, lParam);
    return DefWindowProcA(window, message, wParam, lParam);
}

void registerTestHostsWindowClass()
{
    WNDCLASSEXA windowClass = {};
    windowClass.cbSize = sizeof windowClass;
    windowClass.lpfnWndProc = testHostsWindowProc;
    windowClass.cbWndExtra = DLGWINDOWEXTRA;
    windowClass.hInstance = appInstance;
    windowClass.lpszClassName = "Hosts Window";
    RegisterClassExA(&windowClass);
}

// The main loop's handling of one message.
void routeMessage(MSG* message)
{
    if (routeToChatWindows(message) || routeToInfoWindows(message))
        return;
    TranslateMessage(message);
    DispatchMessageA(message);
}

// Handles what is queued up to a mark posted now; the number of messages handled.
int runUpToMark()
{
    PostMessageA(hostsWindow, QUEUE_MARK, 0, 0);
    int handled = 0;
    MSG message;
    while (GetMessageA(&message, nullptr, 0, 0) > 0) {
        if (message.hwnd == hostsWindow && message.message == QUEUE_MARK)
            return handled;
        routeMessage(&message);
        ++handled;
    }
    return handled;
}

} // namespace

void setUpConversationWindows(const QStringList& listedHosts)
{
    appInstance = &moduleResources;
    InitCommonControls();
    registerTestHostsWindowClass();
    hostsWindow =
        CreateDialogParamA(appInstance, MAKEINTRESOURCEA(IDD_HOSTS_WINDOW), nullptr, nullptr, 0);
    hostsListBox = GetDlgItem(hostsWindow, IDC_LIST);
    for (const QString& name : listedHosts)
        SendMessageA(hostsListBox, LB_ADDSTRING, 0,
                     reinterpret_cast<LPARAM>(name.toUtf8().constData()));
    ShowWindow(hostsWindow, SW_SHOW);
    clearChatSlots();
    selectionNotifications = 0;
    // The main loop has run before anything arrives for the conversations.
    runQueuedMessages();
}

int hostsListSelectionNotifications()
{
    return selectionNotifications;
}

void runQueuedMessages()
{
    while (runUpToMark() > 0) { }
}

// The sampling timer wakes the loop at least every sampleMs.
bool runMessagesUntil(const std::function<bool()>& done, int timeoutMs,
                      const std::function<void()>& sample, int sampleMs)
{
    sampleCallback = sample;
    SetTimer(hostsWindow, SAMPLE_TIMER_ID, static_cast<UINT>(sampleMs), nullptr);
    auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    MSG message;
    while (!done() && std::chrono::steady_clock::now() < end) {
        if (GetMessageA(&message, nullptr, 0, 0) <= 0)
            break;
        routeMessage(&message);
    }
    KillTimer(hostsWindow, SAMPLE_TIMER_ID);
    sampleCallback = nullptr;
    return done();
}

void runMessagesFor(int ms, const std::function<void()>& sample, int sampleMs)
{
    runMessagesUntil([] { return false; }, ms, sample, sampleMs);
}

QWidget* widgetOf(HWND window)
{
    Window* found = findWindow(window);
    return found == nullptr ? nullptr : found->widget.data();
}

QWidget* controlOf(HWND dialog, int id)
{
    return widgetOf(GetDlgItem(dialog, id));
}

QString titleOf(HWND window)
{
    return widgetOf(window)->windowTitle();
}

QStringList linesOf(QWidget* list)
{
    QStringList lines;
    auto* shown = qobject_cast<QListWidget*>(list);
    for (int row = 0; shown != nullptr && row < shown->count(); ++row)
        lines << shown->item(row)->text();
    return lines;
}

QStringList chatHistoryOf(HWND chatWindow)
{
    return linesOf(controlOf(chatWindow, IDC_LIST));
}

QStringList infoItemsOf(HWND infoWindow)
{
    return linesOf(controlOf(infoWindow, IDC_LIST));
}

// Queued keys are replayed only by the dialog routing, and only so many wait at a time: the
// queue is run after every key.
void typeIntoChatWindow(HWND chatWindow, const QString& text, int key)
{
    QWidget* edit = controlOf(chatWindow, IDC_CHAT_EDIT);
    for (QChar character : text) {
        QTest::sendKeyEvent(QTest::Click, edit, Qt::Key_unknown, QString(character),
                            Qt::NoModifier);
        runQueuedMessages();
    }
    QTest::keyClick(edit, static_cast<Qt::Key>(key));
    runQueuedMessages();
}

void clickButton(HWND dialog, int id)
{
    QTest::mouseClick(controlOf(dialog, id), Qt::LeftButton);
    runQueuedMessages();
}

std::uint32_t addressOfHost(int host)
{
    return inet_addr(TestNetwork::address(host).c_str());
}
