// Reads the windows of a Windows program from beside it, for the tests that run the program
// under Wine: what a user sees in them, and where on the screen they stand. Every command
// names a top-level window by its exact title; the answer goes to the standard output, and
// the exit status is 1 when there is no such window.
//
//     window_probe lines TITLE            the lines of its list box, one a line
//     window_probe items TITLE            the items of its list view, one a line
//     window_probe shown TITLE            "shown" or "hidden"
//     window_probe rect TITLE             its outer rectangle: left top right bottom
//     window_probe client TITLE           the size of its client area: width height
//     window_probe line TITLE N           the centre of line N (from 0) of its list box: x y
//     window_probe control TITLE ID       the centre of its control ID: x y
//     window_probe text TITLE ID          the text of its control ID
//     window_probe clear TITLE ID         empties the text of its control ID
//     window_probe set TITLE ID HEX       sets the text of its control ID to the UTF-8 text
//                                         that HEX spells in hexadecimal, as a paste would
//     window_probe name TITLE ID          the name a screen reader reads for its control ID
//     window_probe fit TITLE              how its list box fills it: the height of a line,
//                                         the number of lines, the list's client height, the
//                                         list's outer height and the window's client height
//     window_probe active TITLE           "active" when it is the foreground window, else
//     "inactive"
//
// One command names a program file instead of a window:
//
//     window_probe units POINTS TYPEFACE  the dialog base units of that font at the screen's
//                                         resolution, as Windows computes them: x y
//     window_probe resources FILE         its version resource's texts, NAME=VALUE, and
//                                         "icon N" for each size N of its icon 1 that loads;
//                                         status 1 without a version resource
#include <windows.h>

#include <commctrl.h>
#include <fcntl.h>
#include <io.h>
#include <oleacc.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

namespace {

constexpr int TEXT_SIZE = 512;

HWND childOfClass(HWND window, const char* className)
{
    struct Search {
        const char* className;
        HWND found;
    } search{className, nullptr};
    EnumChildWindows(
        window,
        [](HWND child, LPARAM parameter) -> BOOL {
            auto* s = reinterpret_cast<Search*>(parameter);
            char name[64];
            GetClassNameA(child, name, sizeof name);
            if (lstrcmpiA(name, s->className) != 0)
                return TRUE;
            s->found = child;
            return FALSE;
        },
        reinterpret_cast<LPARAM>(&search));
    return search.found;
}

void printLine(const wchar_t* text)
{
    char utf8[4 * TEXT_SIZE];
    WideCharToMultiByte(CP_UTF8, 0, text, -1, utf8, sizeof utf8, nullptr, nullptr);
    std::printf("%s\n", utf8);
}

// List boxes are standard controls, whose text Windows carries across processes. Wine carries
// the text of an "A" request from another process as UTF-16, so the request is the "W" one,
// and the answer is printed as UTF-8.
int printListBoxLines(HWND window)
{
    HWND list = childOfClass(window, "ListBox");
    if (list == nullptr)
        return 1;
    const LRESULT count = SendMessageW(list, LB_GETCOUNT, 0, 0);
    for (LRESULT line = 0; line < count; ++line) {
        wchar_t text[TEXT_SIZE] = L"";
        if (SendMessageW(list, LB_GETTEXTLEN, line, 0) >= TEXT_SIZE)
            return 1;
        SendMessageW(list, LB_GETTEXT, line, reinterpret_cast<LPARAM>(text));
        printLine(text);
    }
    return 0;
}

// A list view's messages carry pointers that are only good in its own process: the item and
// its text are placed in that process's memory and read back from there.
int printListViewItems(HWND window)
{
    HWND view = childOfClass(window, WC_LISTVIEWA);
    if (view == nullptr)
        return 1;
    DWORD processId = 0;
    GetWindowThreadProcessId(view, &processId);
    HANDLE process =
        OpenProcess(PROCESS_VM_OPERATION | PROCESS_VM_READ | PROCESS_VM_WRITE, FALSE, processId);
    if (process == nullptr)
        return 1;
    const SIZE_T size = sizeof(LVITEMA) + TEXT_SIZE;
    auto* remote = static_cast<char*>(
        VirtualAllocEx(process, nullptr, size, MEM_COMMIT | MEM_RESERVE, PAGE_READWRITE));
    if (remote == nullptr)
        return 1;
    const LRESULT count = SendMessageA(view, LVM_GETITEMCOUNT, 0, 0);
    for (LRESULT item = 0; item < count; ++item) {
        LVITEMA request{};
        request.mask = LVIF_TEXT;
        request.iItem = static_cast<int>(item);
        request.pszText = remote + sizeof(LVITEMA);
        request.cchTextMax = TEXT_SIZE;
        char text[TEXT_SIZE] = "";
        if (!WriteProcessMemory(process, remote, &request, sizeof request, nullptr))
            return 1;
        SendMessageA(view, LVM_GETITEMTEXTA, item, reinterpret_cast<LPARAM>(remote));
        if (!ReadProcessMemory(process, remote + sizeof(LVITEMA), text, sizeof text, nullptr))
            return 1;
        text[sizeof text - 1] = '\0';
        std::printf("%s\n", text);
    }
    VirtualFreeEx(process, remote, 0, MEM_RELEASE);
    CloseHandle(process);
    return 0;
}

int printCentre(RECT rect)
{
    std::printf("%ld %ld\n", (rect.left + rect.right) / 2, (rect.top + rect.bottom) / 2);
    return 0;
}

int printLineCentre(HWND window, int line)
{
    HWND list = childOfClass(window, "ListBox");
    RECT rect{};
    if (list == nullptr ||
        SendMessageA(list, LB_GETITEMRECT, line, reinterpret_cast<LPARAM>(&rect)) == LB_ERR)
        return 1;
    MapWindowPoints(list, HWND_DESKTOP, reinterpret_cast<POINT*>(&rect), 2);
    return printCentre(rect);
}

// WM_GETTEXT and WM_SETTEXT are carried across processes, in their "W" form as everywhere.
int printControlText(HWND window, int id)
{
    HWND control = GetDlgItem(window, id);
    wchar_t text[TEXT_SIZE] = L"";
    if (control == nullptr)
        return 1;
    SendMessageW(control, WM_GETTEXT, TEXT_SIZE, reinterpret_cast<LPARAM>(text));
    printLine(text);
    return 0;
}

int clearControlText(HWND window, int id)
{
    HWND control = GetDlgItem(window, id);
    if (control == nullptr)
        return 1;
    SendMessageW(control, WM_SETTEXT, 0, reinterpret_cast<LPARAM>(L""));
    return 0;
}

// The text comes in hexadecimal, so that no code page stands between the test and the control.
int setControlText(HWND window, int id, const char* hex)
{
    HWND control = GetDlgItem(window, id);
    const std::size_t length = std::strlen(hex);
    if (control == nullptr || length % 2 != 0 || length / 2 >= TEXT_SIZE)
        return 1;
    char utf8[TEXT_SIZE] = "";
    for (std::size_t i = 0; i < length / 2; ++i)
        utf8[i] = static_cast<char>(std::strtoul(std::string(hex + 2 * i, 2).c_str(), nullptr, 16));
    wchar_t text[TEXT_SIZE] = L"";
    MultiByteToWideChar(CP_UTF8, 0, utf8, -1, text, TEXT_SIZE);
    SendMessageW(control, WM_SETTEXT, 0, reinterpret_cast<LPARAM>(text));
    return 0;
}

int printControlCentre(HWND window, int id)
{
    HWND control = GetDlgItem(window, id);
    RECT rect{};
    if (control == nullptr || !GetWindowRect(control, &rect))
        return 1;
    return printCentre(rect);
}

// What a screen reader asks of the control: its accessible object, through the window
// message Windows sends to the control's process, and that object's own name.
int printAccessibleName(HWND window, int id)
{
    HWND control = GetDlgItem(window, id);
    if (control == nullptr || FAILED(CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED)))
        return 1;
    IAccessible* object = nullptr;
    if (FAILED(AccessibleObjectFromWindow(control, OBJID_CLIENT, __uuidof(IAccessible),
                                          reinterpret_cast<void**>(&object))))
        return 1;
    VARIANT self;
    VariantInit(&self);
    self.vt = VT_I4;
    self.lVal = CHILDID_SELF;
    BSTR name = nullptr;
    const HRESULT result = object->get_accName(self, &name);
    object->Release();
    if (result != S_OK || name == nullptr)
        return 1;
    printLine(name);
    SysFreeString(name);
    return 0;
}

int printListFit(HWND window)
{
    HWND list = childOfClass(window, "ListBox");
    RECT listClient{};
    RECT listOuter{};
    RECT windowClient{};
    if (list == nullptr || !GetClientRect(list, &listClient) || !GetWindowRect(list, &listOuter) ||
        !GetClientRect(window, &windowClient))
        return 1;
    std::printf("%ld %ld %ld %ld %ld\n",
                static_cast<long>(SendMessageW(list, LB_GETITEMHEIGHT, 0, 0)),
                static_cast<long>(SendMessageW(list, LB_GETCOUNT, 0, 0)), listClient.bottom,
                listOuter.bottom - listOuter.top, windowClient.bottom);
    return 0;
}

// Microsoft's documented rule for a dialog's font: the horizontal unit is the average width
// of the 52 Latin letters, rounded, the vertical one the font's height.
int printDialogUnits(int points, const char* typeface)
{
    HDC screen = GetDC(nullptr);
    const int dpi = GetDeviceCaps(screen, LOGPIXELSY);
    HFONT font = CreateFontA(-MulDiv(points, dpi, 72), 0, 0, 0, FW_NORMAL, FALSE, FALSE, FALSE,
                             DEFAULT_CHARSET, OUT_DEFAULT_PRECIS, CLIP_DEFAULT_PRECIS,
                             DEFAULT_QUALITY, DEFAULT_PITCH, typeface);
    HGDIOBJ previous = SelectObject(screen, font);
    TEXTMETRICA metrics{};
    SIZE letters{};
    const char alphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz";
    GetTextMetricsA(screen, &metrics);
    GetTextExtentPoint32A(screen, alphabet, sizeof alphabet - 1, &letters);
    SelectObject(screen, previous);
    DeleteObject(font);
    ReleaseDC(nullptr, screen);
    std::printf("%ld %ld\n", (letters.cx / 26 + 1) / 2, metrics.tmHeight);
    return 0;
}

constexpr const char* VERSION_NAMES[] = {"ProductName",     "ProductVersion", "FileVersion",
                                         "CompanyName",     "LegalCopyright", "FileDescription",
                                         "OriginalFilename"};

int printVersionTexts(const char* file)
{
    DWORD ignored = 0;
    const DWORD size = GetFileVersionInfoSizeA(file, &ignored);
    if (size == 0)
        return 1;
    std::string block(size, '\0');
    if (!GetFileVersionInfoA(file, 0, size, block.data()))
        return 1;
    for (const char* name : VERSION_NAMES) {
        const std::string path = std::string("\\StringFileInfo\\040904B0\\") + name;
        char* value = nullptr;
        UINT length = 0;
        if (VerQueryValueA(block.data(), path.c_str(), reinterpret_cast<void**>(&value), &length) &&
            length > 0)
            std::printf("%s=%s\n", name, value);
    }
    return 0;
}

// The icon group's directory: a header of three words, then an entry of 14 bytes per image
// whose first byte is its width (0 for 256).
int printIconSizes(const char* file)
{
    constexpr int HEADER_SIZE = 6;
    constexpr int ENTRY_SIZE = 14;
    constexpr int LARGEST = 256;
    HMODULE module = LoadLibraryExA(file, nullptr, LOAD_LIBRARY_AS_DATAFILE);
    HRSRC group =
        module != nullptr ? FindResourceA(module, MAKEINTRESOURCEA(1), RT_GROUP_ICON) : nullptr;
    const auto* directory = group != nullptr
        ? static_cast<const BYTE*>(LockResource(LoadResource(module, group)))
        : nullptr;
    if (directory == nullptr)
        return 1;
    const int count = directory[4] | directory[5] << 8;
    for (int i = 0; i < count; ++i) {
        const int width = directory[HEADER_SIZE + ENTRY_SIZE * i];
        const int size = width == 0 ? LARGEST : width;
        HANDLE icon = LoadImageA(module, MAKEINTRESOURCEA(1), IMAGE_ICON, size, size, 0);
        if (icon != nullptr)
            std::printf("icon %d\n", size);
        DestroyIcon(static_cast<HICON>(icon));
    }
    FreeLibrary(module);
    return 0;
}

} // namespace

int main(int argc, char** argv)
{
    if (argc < 3) {
        std::fprintf(stderr,
                     "usage: %s lines|items|shown|rect|client|active|line|control|text|clear|set|"
                     "name TITLE [N|ID] [HEX]\n",
                     argv[0]);
        return 2;
    }
    // The tests read the answers on Linux: lines end in a line feed alone.
    _setmode(_fileno(stdout), _O_BINARY);
    const std::string command = argv[1];
    // A file without icon 1 (an installer has its own numbering) lists no sizes.
    if (command == "resources") {
        const int status = printVersionTexts(argv[2]);
        printIconSizes(argv[2]);
        return status;
    }
    if (command == "units" && argc >= 4)
        return printDialogUnits(std::atoi(argv[2]), argv[3]);
    HWND window = FindWindowA(nullptr, argv[2]);
    if (window == nullptr)
        return 1;
    if (command == "lines")
        return printListBoxLines(window);
    if (command == "items")
        return printListViewItems(window);
    if (command == "shown") {
        std::printf("%s\n", IsWindowVisible(window) ? "shown" : "hidden");
        return 0;
    }
    if (command == "active") {
        std::printf("%s\n", GetForegroundWindow() == window ? "active" : "inactive");
        return 0;
    }
    if (command == "fit")
        return printListFit(window);

    if (command == "client") {
        RECT rect{};
        GetClientRect(window, &rect);
        std::printf("%ld %ld\n", rect.right - rect.left, rect.bottom - rect.top);
        return 0;
    }
    if (command == "rect") {
        RECT rect{};
        GetWindowRect(window, &rect);
        std::printf("%ld %ld %ld %ld\n", rect.left, rect.top, rect.right, rect.bottom);
        return 0;
    }
    if (argc < 4)
        return 2;
    if (command == "line")
        return printLineCentre(window, std::atoi(argv[3]));
    if (command == "control")
        return printControlCentre(window, std::atoi(argv[3]));
    if (command == "text")
        return printControlText(window, std::atoi(argv[3]));
    if (command == "clear")
        return clearControlText(window, std::atoi(argv[3]));
    if (command == "set" && argc >= 5)
        return setControlText(window, std::atoi(argv[3]), argv[4]);
    if (command == "name")
        return printAccessibleName(window, std::atoi(argv[3]));
    return 2;
}
