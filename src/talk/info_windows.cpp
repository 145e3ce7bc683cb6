#include "talk/info_windows.h"

#include <cstdio>
#include <cstring>

#include "net/datagram.h"
#include "net/network.h"
#include "platform/common_controls.h"
#include "platform/kernel.h"
#include "res/resource_ids.h"
#include "talk/host_report.h"
#include "talk/info_answer_budget.h"
#include "talk/info_asks.h"
#include "talk/screen_reader_notice.h"

InfoSlot infoSlots[WINDOW_SLOT_COUNT];

namespace {

constexpr int COLUMN_WIDTH = 300;

void insertReportColumn(HWND listView)
{
    char columnText[] = "Title";
    LVCOLUMNA column = {};
    column.mask = LVCF_FMT | LVCF_WIDTH | LVCF_TEXT | LVCF_SUBITEM;
    column.fmt = LVCFMT_LEFT;
    column.cx = COLUMN_WIDTH;
    column.pszText = columnText;
    column.iSubItem = 0;
    SendMessageA(listView, LVM_INSERTCOLUMNA, 0, reinterpret_cast<LPARAM>(&column));
}

void insertReportItem(int index, char* text, void* listView)
{
    LVITEMA item = {};
    item.mask = LVIF_TEXT;
    item.iItem = index;
    item.iSubItem = 0;
    item.pszText = text;
    SendMessageA(static_cast<HWND>(listView), LVM_INSERTITEMA, 0, reinterpret_cast<LPARAM>(&item));
}

// Copies one line of the report, up to its line feed or the end of the text, with each tab
// shown as a space; gives the character that ended the line. A carriage return is no line
// end and stays in the line.
const char* copyReportLine(const char* text, char (&line)[REPORT_LINE_SIZE])
{
    std::size_t length = 0;
    for (; *text != '\0' && *text != '\n'; ++text) {
        if (length < sizeof line - 1)
            line[length++] = *text == '\t' ? ' ' : *text;
    }
    line[length] = '\0';
    return text;
}

// What is said of a report: who sent it, then each line as the window shows it, ended by a
// full stop. Each line gains a space and the stop, one more than its line feed, so the whole
// stays within twice the receive buffer beside the words before it: nothing is cut.
constexpr int SPOKEN_REPORT_SIZE = 32 + HOST_NAME_SIZE + 2 * RECEIVE_BUFFER_SIZE;

struct SpokenReport {
    char text[SPOKEN_REPORT_SIZE];
    int length;
};

void appendSpoken(SpokenReport& spoken, const char* format, const char* value)
{
    const int room = SPOKEN_REPORT_SIZE - spoken.length;
    const int written = std::snprintf(spoken.text + spoken.length, room, format, value);
    if (written > 0)
        spoken.length += written < room ? written : room - 1;
}

void addSpokenLine(int, char* line, void* context)
{
    appendSpoken(*static_cast<SpokenReport*>(context), " %s.", line);
}

void tellReport(const char* name, const char* text)
{
    SpokenReport spoken{};
    appendSpoken(spoken, "Host report from %s:", name);
    splitReportIntoItems(text, addSpokenLine, &spoken);
    tellScreenReader(spoken.text);
}

} // namespace

// One item per line, numbered from 0; a line feed that ends the text adds no empty item.
void splitReportIntoItems(const char* text, ReportItemCallback addItem, void* context)
{
    char line[REPORT_LINE_SIZE];
    int index = 0;
    while (*text != '\0') {
        text = copyReportLine(text, line);
        addItem(index, line, context);
        if (*text == '\n') {
            ++index;
            ++text;
        }
    }
}

int findInfoSlot(const char* name)
{
    return findSlotByName(infoSlots, name);
}

void openInfoWindow(const char* name, const char* text)
{
    int slot = findFreeSlot(infoSlots);
    if (slot == -1)
        return;
    InfoSlot& info = infoSlots[slot];
    lstrcpynA(info.peerName, name, sizeof info.peerName);
    info.window = createSlotWindow(IDD_INFO_WINDOW, infoDialogProc, "Info Window (%s)", name, slot);
    if (info.window == nullptr)
        return;

    HWND listView = GetDlgItem(info.window, IDC_LIST);
    insertReportColumn(listView);
    // With redraw on, the list view lays itself out and repaints for every item: a report of
    // a thousand lines would hold the program for seconds. The window is shown after the
    // fill, and its showing paints the list once.
    SendMessageA(listView, WM_SETREDRAW, FALSE, 0);
    splitReportIntoItems(text, insertReportItem, listView);
    SendMessageA(listView, WM_SETREDRAW, TRUE, 0);
    // The report comes when it comes, maybe while the user is typing a chat line.
    showSlotWindow(info.window, Opener::NETWORK);
    tellReport(name, text);
}

INT_PTR CALLBACK infoDialogProc(HWND window, UINT message, WPARAM wParam, LPARAM)
{
    int slot = static_cast<int>(GetWindowLongPtrA(window, DWLP_USER));
    if (message == WM_INITDIALOG)
        return TRUE;
    if (message != WM_COMMAND || LOWORD(wParam) != IDCANCEL)
        return FALSE;
    infoSlots[slot].window = nullptr;
    DestroyWindow(window);
    return TRUE;
}

bool routeToInfoWindows(MSG* message)
{
    return routeToSlotWindows(infoSlots, message);
}

// A request is answered to the address it came from: a host may be reachable at another
// address than the one the table last recorded for its name. Requests beyond the budget are
// dropped, so that forged ones cannot turn this copy into a flood aimed at that address. The
// report has a buffer of its own, so that the receive buffer keeps the datagram read last, the
// request, and the sender name handed to the dispatch stays what it was.
void answerInfoRequest(std::uint32_t requesterAddress)
{
    if (!takeInfoAnswer(requesterAddress))
        return;
    char report[HOST_REPORT_SIZE];
    buildHostReport(report);
    network.sendTo(DG_INFO_REPLY, requesterAddress, static_cast<std::uint32_t>(std::strlen(report)),
                   report);
}

// Only a report this copy asked for is shown. The window already open keeps the report it
// shows; a newer one means closing and asking.
void receiveInfoReply(const char* sender, const char* text)
{
    if (!takeInfoAsk(sender))
        return;
    if (findInfoSlot(sender) == -1)
        openInfoWindow(sender, text);
}
