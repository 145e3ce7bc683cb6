// A Windows program, for Wine: fills a list view the way the info window fills its own and
// prints how long it took until the window had been shown and painted, so that the cost of a
// long report under Wine's list view can be measured apart from the network.
//
//   listview_fill.exe plain|redraw-off LINES
//
// It makes a hidden top-level window holding a list view in list mode without a header (the
// info window's), inserts one column and LINES empty items (a report of LINES line feeds),
// with WM_SETREDRAW off around the inserts in redraw-off, then shows the window, paints it and
// handles what is queued. Prints fill_ms=F shown_ms=S (QueryPerformanceCounter).
#include <windows.h>

#include <commctrl.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {

double millisecondsSince(const LARGE_INTEGER& start)
{
    LARGE_INTEGER now;
    LARGE_INTEGER frequency;
    QueryPerformanceCounter(&now);
    QueryPerformanceFrequency(&frequency);
    return 1000.0 * static_cast<double>(now.QuadPart - start.QuadPart) /
        static_cast<double>(frequency.QuadPart);
}

void insertItems(HWND list, int lines)
{
    char empty[] = "";
    for (int line = 0; line < lines; ++line) {
        LVITEMA item = {};
        item.mask = LVIF_TEXT;
        item.iItem = line;
        item.pszText = empty;
        SendMessageA(list, LVM_INSERTITEMA, 0, reinterpret_cast<LPARAM>(&item));
    }
}

void handleQueued()
{
    MSG message;
    while (PeekMessageA(&message, nullptr, 0, 0, PM_REMOVE)) {
        TranslateMessage(&message);
        DispatchMessageA(&message);
    }
}

} // namespace

int main(int argc, char** argv)
{
    if (argc < 3) {
        std::fprintf(stderr, "usage: listview_fill.exe plain|redraw-off LINES\n");
        return 2;
    }
    const bool redrawOff = std::strcmp(argv[1], "redraw-off") == 0;
    const int lines = std::atoi(argv[2]);
    InitCommonControls();
    HWND window = CreateWindowExA(WS_EX_TOOLWINDOW, "#32770", "Info Window (FILL)",
                                  WS_POPUP | WS_CAPTION | WS_SYSMENU, 100, 100, 320, 200, nullptr,
                                  nullptr, GetModuleHandleA(nullptr), nullptr);
    HWND list = CreateWindowExA(
        0, WC_LISTVIEWA, "", WS_CHILD | WS_VISIBLE | WS_BORDER | LVS_LIST | LVS_NOCOLUMNHEADER, 5,
        5, 300, 160, window, nullptr, GetModuleHandleA(nullptr), nullptr);
    if (window == nullptr || list == nullptr) {
        std::fprintf(stderr, "listview_fill: no window\n");
        return 1;
    }
    char title[] = "Title";
    LVCOLUMNA column = {};
    column.mask = LVCF_FMT | LVCF_WIDTH | LVCF_TEXT | LVCF_SUBITEM;
    column.fmt = LVCFMT_LEFT;
    column.cx = 300;
    column.pszText = title;
    SendMessageA(list, LVM_INSERTCOLUMNA, 0, reinterpret_cast<LPARAM>(&column));
    handleQueued();

    LARGE_INTEGER start;
    QueryPerformanceCounter(&start);
    if (redrawOff)
        SendMessageA(list, WM_SETREDRAW, FALSE, 0);
    insertItems(list, lines);
    if (redrawOff)
        SendMessageA(list, WM_SETREDRAW, TRUE, 0);
    const double fillMs = millisecondsSince(start);
    ShowWindow(window, SW_SHOWNOACTIVATE);
    UpdateWindow(window);
    handleQueued();
    const double shownMs = millisecondsSince(start);
    std::printf("items=%d fill_ms=%.1f shown_ms=%.1f\n",
                static_cast<int>(SendMessageA(list, LVM_GETITEMCOUNT, 0, 0)), fillMs, shownMs);
    DestroyWindow(window);
    return 0;
}
