#include <QKeyEvent>
#include <QListWidget>
#include <QMouseEvent>
#include <QStyledItemDelegate>
#include <cstring>

#include "platform/kernel/ansi_text.h"
#include "platform/user/controls/word_sort.h"
#include "platform/user/window_classes.h"
#include "platform/user/window_object.h"

namespace {

// Every line is one text line of the control's font high, as LB_GETITEMHEIGHT reports.
class LineDelegate : public QStyledItemDelegate {
public:
    using QStyledItemDelegate::QStyledItemDelegate;
    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override
    {
        QSize size = QStyledItemDelegate::sizeHint(option, index);
        return QSize(size.width(), option.fontMetrics.height());
    }
};

class ListBoxWidget : public QListWidget {
public:
    ListBoxWidget(const Window& window, QWidget* parent)
        : QListWidget(parent), handle_(window.handle), sorted_((window.style & LBS_SORT) != 0)
    {
        setItemDelegate(new LineDelegate(this));
        setUniformItemSizes(true);
        setTextElideMode(Qt::ElideNone);
        setSelectionMode((window.style & LBS_NOSEL) ? NoSelection : SingleSelection);
        setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        setVerticalScrollBarPolicy((window.style & WS_VSCROLL) ? Qt::ScrollBarAsNeeded
                                                               : Qt::ScrollBarAlwaysOff);
        setFocusPolicy((window.style & WS_TABSTOP) ? Qt::StrongFocus : Qt::ClickFocus);
        if ((window.style & WS_BORDER) == 0 && (window.exStyle & WS_EX_STATICEDGE) == 0)
            setFrameShape(NoFrame);
    }

    int lineHeight() const { return fontMetrics().height(); }
    bool sorted() const { return sorted_; }

    int selectedLine() const
    {
        QList<QListWidgetItem*> selected = selectedItems();
        return selected.isEmpty() ? -1 : row(selected.front());
    }

    // The program's own selection is painted, but assistive technology hears of no move of
    // the focus or the selection: the user made none, and the ring alert's flashing would be
    // read out as two dozen moves in a second. What is selected is still there to be asked.
    template <typename Change>
    void changeQuietly(Change change)
    {
        quiet_ = true;
        change();
        quiet_ = false;
    }

protected:
    // QListView adds only its accessibility events to the item view's handling of these.
    void currentChanged(const QModelIndex& current, const QModelIndex& previous) override
    {
        if (quiet_)
            QAbstractItemView::currentChanged(current, previous);
        else
            QListWidget::currentChanged(current, previous);
    }

    void selectionChanged(const QItemSelection& selected, const QItemSelection& deselected) override
    {
        if (quiet_)
            QAbstractItemView::selectionChanged(selected, deselected);
        else
            QListWidget::selectionChanged(selected, deselected);
    }

    // Windows list boxes select with the left button only, and a click below the last line
    // leaves the selection as it is. A click on a line tells the parent even when that line
    // was selected already.
    void mousePressEvent(QMouseEvent* event) override
    {
        if (event->button() != Qt::LeftButton || itemAt(event->position().toPoint()) == nullptr) {
            event->accept();
            return;
        }
        QListWidget::mousePressEvent(event);
        if (selectionMode() != NoSelection)
            notifySelectionChange();
    }

    void mouseMoveEvent(QMouseEvent* event) override
    {
        reportChangeBy([&] { QListWidget::mouseMoveEvent(event); });
    }

    void keyPressEvent(QKeyEvent* event) override
    {
        reportChangeBy([&] { QListWidget::keyPressEvent(event); });
    }

private:
    template <typename Input>
    void reportChangeBy(Input input)
    {
        int before = selectedLine();
        input();
        if (selectedLine() != before)
            notifySelectionChange();
    }

    // Only selection changes that the user makes are reported; the control's own messages
    // never come this way. The parent is told at once, as Windows sends the notification
    // while it handles the click or key: a message queued before it, refilling the list,
    // would otherwise run first and leave the parent reading no selection.
    void notifySelectionChange()
    {
        Window* window = findWindow(handle_);
        if (window != nullptr && (window->style & LBS_NOTIFY))
            sendNotification(*window, LBN_SELCHANGE);
    }

    HWND handle_;
    bool sorted_;
    bool quiet_ = false;
};

QByteArray lineBytes(const QListWidgetItem* item)
{
    return item->data(Qt::UserRole).toByteArray();
}

// Lines that the word sort holds equal, and that differ in more than case, are ordered by
// their characters.
int compareLines(const QString& left, const QString& right)
{
    int order = compareWordSort(left, right);
    return order != 0 ? order : left.compare(right, Qt::CaseInsensitive);
}

// After the lines that sort before or with the new one.
int sortedPlace(const ListBoxWidget& list, const QString& text)
{
    int low = 0;
    int high = list.count();
    while (low < high) {
        int middle = (low + high) / 2;
        if (compareLines(list.item(middle)->text(), text) <= 0)
            low = middle + 1;
        else
            high = middle;
    }
    return low;
}

LRESULT addLine(ListBoxWidget& list, LPCSTR text)
{
    if (text == nullptr)
        return LB_ERR;
    auto* item = new QListWidgetItem(ansiToQString(text));
    item->setData(Qt::UserRole, QByteArray(text));
    int place = list.sorted() ? sortedPlace(list, item->text()) : list.count();
    list.insertItem(place, item);
    return place;
}

bool validLine(const ListBoxWidget& list, WPARAM index)
{
    return index < static_cast<WPARAM>(list.count());
}

LRESULT deleteLine(ListBoxWidget& list, WPARAM index)
{
    if (!validLine(list, index))
        return LB_ERR;
    delete list.takeItem(static_cast<int>(index));
    return list.count();
}

// -1 clears the selection and, as on Windows, also answers LB_ERR.
LRESULT selectLine(ListBoxWidget& list, WPARAM index)
{
    if (list.selectionMode() == QAbstractItemView::NoSelection)
        return LB_ERR;
    if (!validLine(list, index)) {
        list.changeQuietly([&] {
            list.clearSelection();
            list.setCurrentItem(nullptr);
        });
        return LB_ERR;
    }
    list.changeQuietly([&] { list.setCurrentRow(static_cast<int>(index)); });
    list.scrollToItem(list.item(static_cast<int>(index)));
    return static_cast<LRESULT>(index);
}

// The caller's buffer must hold the line, as on Windows; nothing is copied for a line that
// does not exist.
LRESULT copyLine(const ListBoxWidget& list, WPARAM index, LPSTR buffer)
{
    if (!validLine(list, index) || buffer == nullptr)
        return LB_ERR;
    QByteArray bytes = lineBytes(list.item(static_cast<int>(index)));
    std::memcpy(buffer, bytes.constData(), static_cast<std::size_t>(bytes.size()) + 1);
    return bytes.size();
}

// The line's rectangle in the control's client coordinates, also for a line scrolled out of
// view.
LRESULT lineRect(const ListBoxWidget& list, WPARAM index, RECT* rect)
{
    if (!validLine(list, index) || rect == nullptr)
        return LB_ERR;
    QRect shown = list.visualItemRect(list.item(static_cast<int>(index)));
    shown.translate(list.viewport()->mapTo(&list, QPoint()));
    *rect =
        RECT{shown.left(), shown.top(), shown.left() + shown.width(), shown.top() + shown.height()};
    return 0;
}

// Searches from the line after start to the end and on from the top, as Windows does.
LRESULT findExactLine(const ListBoxWidget& list, WPARAM start, LPCSTR text)
{
    if (text == nullptr || list.count() == 0)
        return LB_ERR;
    QString wanted = ansiToQString(text);
    int count = list.count();
    int first = validLine(list, start) ? static_cast<int>(start) + 1 : 0;
    for (int step = 0; step < count; ++step) {
        int line = (first + step) % count;
        if (list.item(line)->text().compare(wanted, Qt::CaseInsensitive) == 0)
            return line;
    }
    return LB_ERR;
}

LRESULT CALLBACK listBoxProcedure(HWND handle, UINT message, WPARAM wParam, LPARAM lParam)
{
    auto* list = widgetAs<ListBoxWidget>(handle);
    if (list == nullptr)
        return DefWindowProcA(handle, message, wParam, lParam);
    switch (message) {
    case LB_ADDSTRING:
        return addLine(*list, reinterpret_cast<LPCSTR>(lParam));
    case LB_DELETESTRING:
        return deleteLine(*list, wParam);
    case LB_RESETCONTENT:
        list->clear();
        return 0;
    case LB_SETCURSEL:
        return selectLine(*list, wParam);
    case LB_GETCURSEL:
        return list->selectedLine() < 0 ? LB_ERR : list->selectedLine();
    case LB_GETTEXT:
        return copyLine(*list, wParam, reinterpret_cast<LPSTR>(lParam));
    case LB_GETTEXTLEN:
        return validLine(*list, wParam) ? lineBytes(list->item(static_cast<int>(wParam))).size()
                                        : LB_ERR;
    case LB_GETCOUNT:
        return list->count();
    case LB_GETITEMHEIGHT:
        return list->lineHeight();
    case LB_FINDSTRINGEXACT:
        return findExactLine(*list, wParam, reinterpret_cast<LPCSTR>(lParam));
    case LB_GETITEMRECT:
        return lineRect(*list, wParam, reinterpret_cast<RECT*>(lParam));
    default:
        return DefWindowProcA(handle, message, wParam, lParam);
    }
}

QWidget* makeListBox(Window& window, QWidget* parent)
{
    return new ListBoxWidget(window, parent);
}

} // namespace

const WindowClass& listBoxClass()
{
    static const WindowClass listBox{"LISTBOX", listBoxProcedure, 0, nullptr, nullptr, makeListBox};
    return listBox;
}
