#include "platform/user/foreground.h"

#include <QApplication>
#include <QEvent>
#include <QObject>

#include "platform/qt/qt_application.h"
#include "platform/x11/window_manager.h"

namespace {

// A program the user has just started may bring up its first windows, as Windows lets a process
// that the foreground process started do; that grant ends when its message loop begins.
bool userGaveForeground = true;
bool startingUp = true;

bool isUserInput(QEvent::Type type)
{
    switch (type) {
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonDblClick:
    case QEvent::KeyPress:
    case QEvent::Wheel:
    case QEvent::TouchBegin:
    case QEvent::TabletPress:
        return true;
    default:
        return false;
    }
}

// Sees every event before the process's own filters take it (they queue keys as messages),
// and takes none of them.
class UserInputWatch : public QObject {
public:
    bool eventFilter(QObject*, QEvent* event) override
    {
        if (event->spontaneous() && isUserInput(event->type()))
            noteUserInput();
        return false;
    }
};

} // namespace

void noteUserInput()
{
    userGaveForeground = true;
}

void watchUserInput()
{
    static UserInputWatch* watch = [] {
        auto* made = new UserInputWatch;
        qtApplication().installEventFilter(made);
        return made;
    }();
    (void)watch;
}

void userInputHandled()
{
    userGaveForeground = false;
}

void messageLoopRuns()
{
    if (startingUp)
        userGaveForeground = false;
    startingUp = false;
}

// The process has the foreground while one of its windows has the keyboard; where no program
// has it, as on a desktop just started, nobody's keys can be taken. The display says so: Qt's
// focus window may still name a window that was hidden before the window manager took it in.
bool mayTakeForeground()
{
    return userGaveForeground || !keyboardHeldByAnotherClient();
}
