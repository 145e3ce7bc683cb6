// Shows each dialog template and each menu of the program's resources on the screen, as the
// program would, and writes a PNG picture of each into the folder given as argument.
#include <QApplication>
#include <QDir>
#include <QMenu>
#include <QTimer>
#include <cstdio>

#include "platform/common_controls.h"
#include "platform/qt/qt_application.h"
#include "platform/resources.h"
#include "platform/user/window_object.h"
#include "platform/user_interface.h"

namespace {

constexpr int SETTLE_MS = 500;
constexpr int SAMPLE_LINES = 3;
const char* const sampleLines[SAMPLE_LINES] = {"ALPHA", "BRAVO", "CHARLIE"};

void settle()
{
    QTimer::singleShot(SETTLE_MS, [] { PostMessageA(nullptr, WM_NULL, 0, 0); });
    MSG message;
    GetMessageA(&message, nullptr, 0, 0);
}

LRESULT CALLBACK standInWindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    return DefWindowProcA(window, message, wParam, lParam);
}

INT_PTR CALLBACK standInDialogProc(HWND, UINT message, WPARAM, LPARAM)
{
    return message == WM_INITDIALOG ? TRUE : FALSE;
}

void registerStandInClass(const char* name, int extraBytes)
{
    WNDCLASSEXA windowClass{};
    windowClass.cbSize = sizeof(windowClass);
    windowClass.lpfnWndProc = standInWindowProc;
    windowClass.cbWndExtra = extraBytes;
    windowClass.lpszClassName = name;
    RegisterClassExA(&windowClass);
}

// A template that names a class needs that class; the program's own procedure is not wanted
// here, so a plain one stands in.
void registerTemplateClass(const DialogTemplate& dialog)
{
    if (dialog.className != nullptr)
        registerStandInClass(dialog.className, DLGWINDOWEXTRA);
}

bool isClass(const DialogItemTemplate& item, const char* className)
{
    return QByteArray(item.className).compare(className, Qt::CaseInsensitive) == 0;
}

void addSampleLine(HWND dialog, const DialogItemTemplate& item, int index)
{
    if (isClass(item, "LISTBOX")) {
        SendDlgItemMessageA(dialog, item.id, LB_ADDSTRING, 0,
                            reinterpret_cast<LPARAM>(sampleLines[index]));
        return;
    }
    if (!isClass(item, WC_LISTVIEWA))
        return;
    LVITEMA line{};
    line.mask = LVIF_TEXT;
    line.iItem = index;
    line.pszText = const_cast<char*>(sampleLines[index]);
    SendDlgItemMessageA(dialog, item.id, LVM_INSERTITEMA, 0, reinterpret_cast<LPARAM>(&line));
}

// Lists show a few lines, so that their look can be seen.
void fillSampleLines(HWND dialog, const DialogTemplate& dialogTemplate)
{
    for (int i = 0; i < dialogTemplate.itemCount; ++i) {
        for (int line = 0; line < SAMPLE_LINES; ++line)
            addSampleLine(dialog, dialogTemplate.items[i], line);
    }
}

// A window whose template leaves its height to the program (the hosts window) is sized as the
// hosts list sizes it: the lines, their 6-pixel edge, the caption and the frame.
void sizeToSampleLines(HWND dialog, const DialogTemplate& dialogTemplate)
{
    if (dialogTemplate.cy != 0 || dialogTemplate.itemCount == 0)
        return;
    HWND list = GetDlgItem(dialog, dialogTemplate.items[0].id);
    int listHeight =
        SAMPLE_LINES * static_cast<int>(SendMessageA(list, LB_GETITEMHEIGHT, 0, 0)) + 6;
    RECT windowRect;
    RECT listRect;
    GetWindowRect(dialog, &windowRect);
    GetWindowRect(list, &listRect);
    MoveWindow(list, 0, 0, listRect.right - listRect.left, listHeight, TRUE);
    MoveWindow(dialog, 40, 40, windowRect.right - windowRect.left,
               listHeight + GetSystemMetrics(SM_CYSMCAPTION) + 6, TRUE);
}

bool showDialog(const DialogResource& resource, const QDir& output)
{
    registerTemplateClass(*resource.dialog);
    DLGPROC procedure = resource.dialog->className != nullptr ? nullptr : standInDialogProc;
    HWND dialog =
        CreateDialogParamA(&moduleResources, MAKEINTRESOURCEA(resource.id), nullptr, procedure, 0);
    if (dialog == nullptr)
        return false;
    fillSampleLines(dialog, *resource.dialog);
    sizeToSampleLines(dialog, *resource.dialog);
    ShowWindow(dialog, SW_SHOW);
    settle();
    QString file = output.filePath(QStringLiteral("dialog-%1.png").arg(resource.id));
    // The client area as the stand-in draws it; the caption and frame are the desktop's.
    bool saved = findWindow(dialog)->widget->grab().save(file);
    DestroyWindow(dialog);
    std::printf("%s %s\n", saved ? "wrote" : "could not write", qPrintable(file));
    return saved;
}

// The program always shows a menu's first popup, never the menu itself.
bool showMenu(const MenuResource& resource, HWND owner, const QDir& output)
{
    HMENU menu = LoadMenuA(&moduleResources, MAKEINTRESOURCEA(resource.id));
    HMENU popup = GetSubMenu(menu, 0);
    if (popup == nullptr)
        return false;
    QString file = output.filePath(QStringLiteral("menu-%1.png").arg(resource.id));
    bool saved = false;
    QTimer::singleShot(SETTLE_MS, [&] {
        QWidget* shown = QApplication::activePopupWidget();
        saved = shown != nullptr && shown->grab().save(file);
        if (shown != nullptr)
            shown->close();
    });
    TrackPopupMenu(popup, TPM_LEFTALIGN, 40, 40, 0, owner, nullptr);
    DestroyMenu(menu);
    std::printf("%s %s\n", saved ? "wrote" : "could not write", qPrintable(file));
    return saved;
}

HWND makeMenuOwner()
{
    registerStandInClass("Menu Owner", 0);
    return CreateWindowExA(0, "Menu Owner", "", WS_POPUP, 0, 0, 0, 0, nullptr, nullptr, nullptr,
                           nullptr);
}

} // namespace

int main(int argc, char** argv)
{
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s OUTPUT-FOLDER\n", argv[0]);
        return 2;
    }
    qtApplication();
    QDir output(QString::fromLocal8Bit(argv[1]));
    if (!output.mkpath(QStringLiteral("."))) {
        std::fprintf(stderr, "cannot make %s\n", argv[1]);
        return 1;
    }
    int failures = 0;
    for (int i = 0; i < moduleResources.dialogCount; ++i)
        failures += showDialog(moduleResources.dialogs[i], output) ? 0 : 1;
    HWND owner = makeMenuOwner();
    for (int i = 0; i < moduleResources.menuCount; ++i)
        failures += showMenu(moduleResources.menus[i], owner, output) ? 0 : 1;
    if (moduleResources.dialogCount + moduleResources.menuCount == 0) {
        std::fprintf(stderr, "the program's resources hold no dialog template and no menu\n");
        return 1;
    }
    return failures == 0 ? 0 : 1;
}
