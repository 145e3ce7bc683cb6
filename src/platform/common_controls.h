// Common controls: the list view of the info window, and tooltips.
#pragma once

#include "platform/win_types.h"

#define WC_LISTVIEWA "SysListView32"

constexpr DWORD LVS_LIST = 0x0003;
constexpr DWORD LVS_NOCOLUMNHEADER = 0x4000;

constexpr UINT LVM_FIRST = 0x1000;
constexpr UINT LVM_GETITEMCOUNT = LVM_FIRST + 4;
constexpr UINT LVM_INSERTITEMA = LVM_FIRST + 7;
constexpr UINT LVM_INSERTCOLUMNA = LVM_FIRST + 27;
constexpr UINT LVM_GETITEMTEXTA = LVM_FIRST + 45;

constexpr UINT LVCF_FMT = 0x0001;
constexpr UINT LVCF_WIDTH = 0x0002;
constexpr UINT LVCF_TEXT = 0x0004;
constexpr UINT LVCF_SUBITEM = 0x0008;
constexpr int LVCFMT_LEFT = 0x0000;
constexpr UINT LVIF_TEXT = 0x0001;

struct LVCOLUMNA {
    UINT mask;
    int fmt;
    int cx;
    LPSTR pszText;
    int cchTextMax;
    int iSubItem;
};

struct LVITEMA {
    UINT mask;
    int iItem;
    int iSubItem;
    UINT state;
    UINT stateMask;
    LPSTR pszText;
    int cchTextMax;
    int iImage;
    LPARAM lParam;
};

// The tooltip control names its tools by their window handle (TTF_IDISHWND) and shows each
// tool's text while the pointer rests on it (TTF_SUBCLASS: it watches the tool's mouse input
// itself).
#define TOOLTIPS_CLASSA "tooltips_class32"

constexpr DWORD TTS_ALWAYSTIP = 0x01;
constexpr UINT TTF_IDISHWND = 0x0001;
constexpr UINT TTF_SUBCLASS = 0x0010;

constexpr UINT TTM_ADDTOOLA = 0x0400 + 4;
constexpr UINT TTM_DELTOOLA = 0x0400 + 5;
constexpr UINT TTM_UPDATETIPTEXTA = 0x0400 + 12;

struct TTTOOLINFOA {
    UINT cbSize;
    UINT uFlags;
    HWND hwnd;
    UINT_PTR uId;
    RECT rect;
    HINSTANCE hinst;
    LPSTR lpszText;
    LPARAM lParam;
    void* lpReserved;
};

void InitCommonControls();
