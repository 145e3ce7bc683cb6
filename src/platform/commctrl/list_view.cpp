/*
 * Answers list view messages from a Qt list widget. The window class at the end pairs a factory,
 * which makes the widget for a window, with a procedure that finds that widget again from the
 * handle and passes it to the function for the message. Inserted text is kept both decoded for
 * display and as its original bytes, which reading it back uses.
 */
#include <QListWidget>
#include <algorithm>

#include "platform/common_controls.h"
#include "platform/kernel/ansi_text.h"
#include "platform/user/window_classes.h"
#include "platform/user/window_object.h"
#include "platform/user/window_text.h"

namespace {

// The list view in list mode: items in columns, filled top to bottom, no header. Columns
// are kept only as a count: list mode never shows them.
class ListViewWidget : public QListWidget {
public:
    ListViewWidget(const Window& window, QWidget* parent) : QListWidget(parent)
    {
        setViewMode(ListMode);
        setFlow(TopToBottom);
        setWrapping(true);
        setResizeMode(Adjust);
        setTextElideMode(Qt::ElideNone);
        setFocusPolicy((window.style & WS_TABSTOP) ? Qt::StrongFocus : Qt::ClickFocus);
        if ((window.style & WS_BORDER) == 0)
            setFrameShape(NoFrame);
    }

    int columnCount = 0;
};

LRESULT insertColumn(ListViewWidget& view, WPARAM index, const LVCOLUMNA* column)
{
    if (column == nullptr)
        return -1;
    // The comparison is made unsigned, before narrowing, so an index past the end, or -1 turned
    // into a huge value, appends: with 2 columns, 5 gives 2 and 1 stays 1.
    int place = static_cast<int>(std::min<WPARAM>(index, static_cast<WPARAM>(view.columnCount)));
    ++view.columnCount;
    return place;
}

LRESULT insertItem(ListViewWidget& view, const LVITEMA* item)
{
    if (item == nullptr || item->iSubItem != 0)
        return -1;
    int place = std::clamp(item->iItem, 0, view.count());
    // Copies the bytes, so the caller may reuse its buffer; an item without text is still
    // inserted, empty.
    QByteArray text = (item->mask & LVIF_TEXT) && item->pszText != nullptr
        ? QByteArray(item->pszText)
        : QByteArray();
    auto* shown = new QListWidgetItem(ansiToQString(text.constData()));
    // Decoding and encoding again could change the bytes, so the originals stay with the item.
    shown->setData(Qt::UserRole, text);
    view.insertItem(place, shown);
    return place;
}

LRESULT itemText(const ListViewWidget& view, WPARAM index, LVITEMA* item)
{
    // The unsigned test also turns away negative indexes, so item() below cannot give null.
    if (item == nullptr || index >= static_cast<WPARAM>(view.count()))
        return 0;
    // Subitems hold no text here, so they read as empty.
    QByteArray text = item->iSubItem == 0
        ? view.item(static_cast<int>(index))->data(Qt::UserRole).toByteArray()
        : QByteArray();
    return copyTextOut(text, item->pszText, item->cchTextMax);
}

LRESULT CALLBACK listViewProcedure(HWND handle, UINT message, WPARAM wParam, LPARAM lParam)
{
    auto* view = widgetAs<ListViewWidget>(handle);
    if (view == nullptr)
        return DefWindowProcA(handle, message, wParam, lParam);
    switch (message) {
    case LVM_INSERTCOLUMNA:
        return insertColumn(*view, wParam, reinterpret_cast<const LVCOLUMNA*>(lParam));
    case LVM_INSERTITEMA:
        return insertItem(*view, reinterpret_cast<const LVITEMA*>(lParam));
    case LVM_GETITEMCOUNT:
        return view->count();
    case LVM_GETITEMTEXTA:
        return itemText(*view, wParam, reinterpret_cast<LVITEMA*>(lParam));
    default:
        return DefWindowProcA(handle, message, wParam, lParam);
    }
}

QWidget* makeListView(Window& window, QWidget* parent)
{
    return new ListViewWidget(window, parent);
}

} // namespace

const WindowClass& listViewClass()
{
    static const WindowClass listView{WC_LISTVIEWA, listViewProcedure, 0,
                                      nullptr,      nullptr,           makeListView};
    return listView;
}

// The list view class is built in; there is nothing to load.
void InitCommonControls() { }
