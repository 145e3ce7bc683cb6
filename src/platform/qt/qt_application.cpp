#include "platform/qt/qt_application.h"

#include <QApplication>
#include <QEvent>
#include <QWidget>
#include <unistd.h>

#include <string>
#include <vector>

#include "platform/atspi/accessibility.h"
#include "platform/qt/command_line.h"
#include "platform/qt/gui_thread.h"
#include "platform/x11/display_check.h"
#include "platform/x11/keyboard_losses.h"

namespace {

// Qt keeps the arguments it is given for the whole run; the program's name comes first.
std::vector<char*>& qtArguments()
{
    static std::vector<std::string> texts = [] {
        std::vector<std::string> made = {"quillmere"};
        made.insert(made.end(), qtOptions().begin(), qtOptions().end());
        return made;
    }();
    static std::vector<char*> arguments = [] {
        std::vector<char*> made;
        for (std::string& text : texts)
            made.push_back(text.data());
        made.push_back(nullptr);
        return made;
    }();
    return arguments;
}

// The first of the open popups: a submenu is a popup of its own, made inside the menu that
// holds it.
QWidget* firstPopup(QWidget* popup)
{
    for (QWidget* holder = popup->parentWidget();
         holder != nullptr && holder->windowType() == Qt::Popup && holder->isVisible();
         holder = holder->parentWidget())
        popup = holder;
    return popup;
}

// Qt closes every popup when the application loses the keyboard, as a person who turns to
// another program expects. A loss from before the popup opened is no such turn: the user
// opened the popup after it (a menu at a click on a notification icon right after one of the
// program's windows was hidden), and the popup stays until a choice, Escape or a click
// elsewhere.
class ProgramApplication : public QApplication {
public:
    using QApplication::QApplication;

    bool notify(QObject* receiver, QEvent* event) override
    {
        if (event->type() == QEvent::ApplicationDeactivate) {
            QWidget* popup = activePopupWidget();
            if (popup != nullptr && !keyboardLostSinceMapped(firstPopup(popup)))
                return true;
        }
        return QApplication::notify(receiver, event);
    }
};

} // namespace

// The application is made on first use, which may be during static initialisation, and is
// never destroyed: tearing Qt down while the process exits would race with threads that are
// still running and with Qt's own global objects, which go at exit in an order we do not
// control. The process's end takes it with everything else. It gets the Qt options of the
// command line, which the process entry reads before any window is made.
QApplication& qtApplication()
{
    static int argc = static_cast<int>(qtArguments().size()) - 1;
    static QApplication* application = [] {
        requireDisplay();
        auto* made = new ProgramApplication(argc, qtArguments().data());
        endDisplayCheck();
        watchKeyboardLosses();
        // Windows come and go through DestroyWindow; closing the last one ends nothing.
        made->setQuitOnLastWindowClosed(false);
        installAccessibility();
        return made;
    }();
    return *application;
}

// The main thread, whichever thread reaches the stand-in first: a thread the program starts
// early must not become the one that Qt's application and the windows belong to.
// Asked for every message sent: the answer is kept per thread rather than asked of the kernel.
bool onGuiThread()
{
    thread_local const bool gui = gettid() == getpid();
    return gui;
}
