// What the user-interface tests share: a recording window class and dialog procedure, small
// dialog templates shaped like the program's, and ways to run the message loop for a while.
#pragma once

#include <gtest/gtest.h>

#include <QApplication>
#include <QTest>
#include <QTimer>
#include <chrono>
#include <functional>
#include <vector>

#include "platform/common_controls.h"
#include "platform/qt/qt_application.h"
#include "platform/resources.h"
#include "platform/user/window_object.h"
#include "platform/user_interface.h"
#include "support/waiting.h"

namespace ui_test {

struct Received {
    HWND window;
    UINT message;
    WPARAM wParam;
    LPARAM lParam;
};

// Every message that reached a recording window or dialog procedure, in order.
inline std::vector<Received>& received()
{
    static std::vector<Received> all;
    return all;
}

inline std::vector<Received> receivedOf(UINT message)
{
    std::vector<Received> matching;
    for (const Received& one : received()) {
        if (one.message == message)
            matching.push_back(one);
    }
    return matching;
}

// Called for every message a recording procedure receives, after it was recorded.
inline std::function<void(const Received&)>& onReceived()
{
    static std::function<void(const Received&)> hook;
    return hook;
}

inline void record(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    received().push_back({window, message, wParam, lParam});
    if (onReceived())
        onReceived()(received().back());
}

inline LRESULT CALLBACK recordingWindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    record(window, message, wParam, lParam);
    return DefWindowProcA(window, message, wParam, lParam);
}

inline INT_PTR CALLBACK recordingDialogProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    record(window, message, wParam, lParam);
    return message == WM_INITDIALOG ? TRUE : FALSE;
}

constexpr char RECORDING_CLASS[] = "Recording Window";

inline ATOM registerClass(const char* name, WNDPROC procedure, int extraBytes = 0)
{
    WNDCLASSEXA windowClass{};
    windowClass.cbSize = sizeof(windowClass);
    windowClass.lpfnWndProc = procedure;
    windowClass.cbWndExtra = extraBytes;
    windowClass.lpszClassName = name;
    return RegisterClassExA(&windowClass);
}

inline void registerRecordingClass(const char* name = RECORDING_CLASS, int extraBytes = 0)
{
    registerClass(name, recordingWindowProc, extraBytes);
}

inline HWND makeRecordingWindow(DWORD style = WS_POPUP | WS_CAPTION, DWORD exStyle = 0)
{
    registerRecordingClass();
    return CreateWindowExA(exStyle, RECORDING_CLASS, "recorder", style, 100, 100, 200, 150, nullptr,
                           nullptr, nullptr, nullptr);
}

inline WORD commandId(WPARAM wParam)
{
    return LOWORD(wParam);
}

inline WORD notificationCode(WPARAM wParam)
{
    return HIWORD(wParam);
}

// A thread message that marks where the queue stood.
constexpr UINT WM_TEST_MARK = WM_USER + 4321;

// Takes every message queued so far, without dispatching it.
inline std::vector<MSG> takeQueued()
{
    PostMessageA(nullptr, WM_TEST_MARK, 0, 0);
    std::vector<MSG> taken;
    MSG message;
    while (GetMessageA(&message, nullptr, 0, 0) > 0 && message.message != WM_TEST_MARK)
        taken.push_back(message);
    return taken;
}

// Runs the message loop until the mark; route gets each message first, as the program's loop
// offers messages to its dialogs, and dispatching follows when it declines.
inline void runUntilMark(const std::function<bool(MSG*)>& route)
{
    MSG message;
    while (GetMessageA(&message, nullptr, 0, 0) > 0 && message.message != WM_TEST_MARK) {
        if (route && route(&message))
            continue;
        TranslateMessage(&message);
        DispatchMessageA(&message);
    }
}

inline void runLoopFor(int milliseconds, const std::function<bool(MSG*)>& route = {})
{
    QTimer::singleShot(milliseconds, [] { PostMessageA(nullptr, WM_TEST_MARK, 0, 0); });
    runUntilMark(route);
}

// Waits, while Qt and the message queue run, until the condition holds. The loop runs before
// the first look too: what the test has just asked of a window reaches the desktop only then,
// and a look before it would see the window as it was.
inline bool waitRunning(const std::function<bool()>& condition,
                        std::chrono::milliseconds timeout = std::chrono::seconds(10))
{
    const auto runFor = [](std::chrono::milliseconds interval) {
        runLoopFor(static_cast<int>(interval.count()));
    };
    constexpr std::chrono::milliseconds BETWEEN_LOOKS{50};
    runFor(BETWEEN_LOOKS);
    return waitFor(condition, timeout, BETWEEN_LOOKS, runFor);
}

// Runs the loop until what has been queued so far is handled.
inline void runQueued(const std::function<bool(MSG*)>& route = {})
{
    PostMessageA(nullptr, WM_TEST_MARK, 0, 0);
    runUntilMark(route);
}

inline QWidget* widgetOf(HWND window)
{
    Window* found = findWindow(window);
    return found != nullptr ? found->widget.data() : nullptr;
}

// Templates shaped like the program's own, with identifiers of these tests.
constexpr int TEST_EDIT = 102;
constexpr int TEST_RING = 100;
constexpr int TEST_LIST = 101;
constexpr int TEST_INFO_TEXT = 598;
constexpr int TEST_STATUS_TEXT = 254;
constexpr char HOSTS_LIKE_CLASS[] = "Hosts Like Window";

inline const DialogItemTemplate talkItems[] = {
    {"EDIT", "", TEST_EDIT, WS_CHILD | WS_VISIBLE | WS_BORDER | WS_TABSTOP | ES_LEFT, 0, 32, 80,
     192, 12},
    {"BUTTON", "S", IDOK, WS_CHILD | WS_VISIBLE | WS_TABSTOP | BS_DEFPUSHBUTTON | BS_CENTER, 0, 18,
     80, 12, 12},
    {"BUTTON", "R", TEST_RING, WS_CHILD | WS_VISIBLE | WS_TABSTOP | BS_PUSHBUTTON | BS_CENTER, 0, 4,
     80, 12, 12},
    {"LISTBOX", "ListBox1", TEST_LIST,
     WS_CHILD | WS_VISIBLE | WS_VSCROLL | WS_BORDER | WS_TABSTOP | LBS_NOSEL | LBS_NOTIFY, 0, 4, 2,
     220, 82},
};

inline const DialogTemplate talkTemplate = {WS_POPUP | WS_VISIBLE | WS_CAPTION | WS_SYSMENU |
                                                DS_SETFONT | DS_3DLOOK,
                                            0,
                                            0,
                                            0,
                                            227,
                                            97,
                                            nullptr,
                                            "",
                                            8,
                                            "Tahoma",
                                            talkItems,
                                            4};

inline const DialogItemTemplate hostsLikeItems[] = {
    {"LISTBOX", "", TEST_LIST,
     WS_CHILD | WS_VISIBLE | WS_BORDER | WS_TABSTOP | LBS_NOTIFY | LBS_SORT, WS_EX_STATICEDGE, 0, 0,
     64, 0},
};

inline const DialogTemplate hostsLikeTemplate = {WS_POPUP | WS_CAPTION | DS_SETFONT | DS_3DLOOK,
                                                 WS_EX_TOOLWINDOW | WS_EX_TOPMOST,
                                                 0,
                                                 0,
                                                 64,
                                                 0,
                                                 HOSTS_LIKE_CLASS,
                                                 "Net Hosts",
                                                 8,
                                                 "Tahoma",
                                                 hostsLikeItems,
                                                 1};

inline const DialogItemTemplate infoLikeItems[] = {
    {WC_LISTVIEWA, "ListView1", TEST_LIST,
     WS_CHILD | WS_VISIBLE | WS_BORDER | LVS_LIST | LVS_NOCOLUMNHEADER, 0, 4, 4, 184, 84},
};

inline const DialogTemplate infoLikeTemplate = {WS_POPUP | WS_VISIBLE | WS_CAPTION | WS_SYSMENU |
                                                    DS_MODALFRAME | DS_SETFONT | DS_3DLOOK,
                                                WS_EX_DLGMODALFRAME,
                                                0,
                                                0,
                                                194,
                                                95,
                                                nullptr,
                                                "Host Info",
                                                7,
                                                "Tahoma",
                                                infoLikeItems,
                                                1};

inline const DialogItemTemplate splashLikeItems[] = {
    {"STATIC", "INFO", TEST_INFO_TEXT, WS_CHILD | WS_VISIBLE | SS_CENTER, 0, 4, 4, 128, 32},
    {"STATIC", "STATUS", TEST_STATUS_TEXT, WS_CHILD | WS_VISIBLE | SS_RIGHT, 0, 4, 40, 128, 10},
};

inline const DialogTemplate splashLikeTemplate = {WS_POPUP | WS_VISIBLE | WS_BORDER | DS_CENTER |
                                                      DS_MODALFRAME | DS_SETFONT | DS_3DLOOK,
                                                  WS_EX_DLGMODALFRAME,
                                                  0,
                                                  0,
                                                  137,
                                                  54,
                                                  nullptr,
                                                  nullptr,
                                                  8,
                                                  "Tahoma",
                                                  splashLikeItems,
                                                  2};

constexpr WORD TALK_DIALOG = 2;
constexpr WORD HOSTS_LIKE_DIALOG = 1;
constexpr WORD INFO_LIKE_DIALOG = 3;
constexpr WORD SPLASH_LIKE_DIALOG = 4;

inline const DialogResource testDialogs[] = {
    {HOSTS_LIKE_DIALOG, &hostsLikeTemplate},
    {TALK_DIALOG, &talkTemplate},
    {INFO_LIKE_DIALOG, &infoLikeTemplate},
    {SPLASH_LIKE_DIALOG, &splashLikeTemplate},
};

inline const ModuleResources testResources = {nullptr, 0, testDialogs, 4, nullptr, 0, nullptr, 0};

inline HWND openTalkDialog(DLGPROC procedure = recordingDialogProc)
{
    return CreateDialogParamA(&testResources, MAKEINTRESOURCEA(TALK_DIALOG), nullptr, procedure, 0);
}

// The class that the hosts-like template names has the dialog's extra bytes, as the program's.
inline HWND openHostsLikeWindow()
{
    registerRecordingClass(HOSTS_LIKE_CLASS, DLGWINDOWEXTRA);
    return CreateDialogParamA(&testResources, MAKEINTRESOURCEA(HOSTS_LIKE_DIALOG), nullptr, nullptr,
                              0);
}

class UiTest : public ::testing::Test {
protected:
    void SetUp() override { qtApplication(); }
};

} // namespace ui_test
