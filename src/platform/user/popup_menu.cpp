#include <QActionGroup>
#include <QMenu>

#include "platform/kernel/ansi_text.h"
#include "platform/user/menu_object.h"
#include "platform/user/message_queue.h"
#include "platform/user/window_object.h"

namespace {

// One popup menu at a time, as on Windows.
bool menuOpen = false;

void addItems(QMenu& shown, const Menu& menu, int depth);

void addItem(QMenu& shown, const MenuItem& item, int depth)
{
    if (item.separator) {
        shown.addSeparator();
        return;
    }
    QString text = ansiToQString(item.text.constData());
    bool enabled = (item.state & (MF_GRAYED | MF_DISABLED)) == 0;
    if (Menu* submenu = findMenu(item.submenu); submenu != nullptr) {
        QMenu* sub = shown.addMenu(text);
        sub->setEnabled(enabled);
        if (depth < MAX_MENU_DEPTH)
            addItems(*sub, *submenu, depth + 1);
        return;
    }
    QAction* action = shown.addAction(text);
    action->setData(item.id);
    action->setEnabled(enabled);
    action->setCheckable((item.state & MF_CHECKED) != 0);
    action->setChecked((item.state & MF_CHECKED) != 0);
    // An exclusive group makes the style draw the mark as a bullet.
    if (item.radio && action->isChecked())
        (new QActionGroup(&shown))->addAction(action);
}

void addItems(QMenu& shown, const Menu& menu, int depth)
{
    for (const MenuItem& item : menu.items)
        addItem(shown, item, depth);
}

// TPM_RIGHTALIGN puts the menu's top-right corner at the point, else its top-left.
QPoint menuCorner(QMenu& shown, UINT flags, int x, int y)
{
    if (flags & TPM_RIGHTALIGN)
        return QPoint(x - shown.sizeHint().width(), y);
    return QPoint(x, y);
}

} // namespace

// The menu is made afresh from its items for every opening, so that a handler that runs
// while it is open may change or destroy the menu safely. The chosen item reaches the owner
// as WM_COMMAND through the queue.
BOOL TrackPopupMenu(HMENU menu, UINT flags, int x, int y, int, HWND owner, const RECT*)
{
    Menu* items = findMenu(menu);
    if (items == nullptr || findWindow(owner) == nullptr || menuOpen || !onGuiThread())
        return FALSE;
    QMenu shown;
    addItems(shown, *items, 0);
    menuOpen = true;
    QAction* chosen = nullptr;
    {
        ModalWait wait([&shown] { shown.close(); });
        chosen = shown.exec(menuCorner(shown, flags, x, y));
    }
    menuOpen = false;
    if (chosen != nullptr)
        PostMessageA(owner, WM_COMMAND, commandWord(static_cast<int>(chosen->data().toUInt()), 0),
                     0);
    return TRUE;
}
