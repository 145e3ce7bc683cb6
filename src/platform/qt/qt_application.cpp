#include "platform/qt/qt_application.h"

#include <QApplication>
#include <unistd.h>

#include "platform/qt/display_check.h"
#include "platform/qt/gui_thread.h"
#include "platform/user/accessibility.h"

namespace {

// The program places its windows itself, keeps the hosts window always on top and reads the
// global cursor position, none of which a Wayland compositor grants. On a Wayland session
// with an X server at hand (XWayland) it therefore runs as an X client, unless the user has
// chosen a platform.
void preferXWaylandOnWayland()
{
    if (qEnvironmentVariableIsSet("QT_QPA_PLATFORM"))
        return;
    const bool wayland = qEnvironmentVariable("XDG_SESSION_TYPE") == QLatin1String("wayland") ||
        qEnvironmentVariableIsSet("WAYLAND_DISPLAY");
    if (wayland && qEnvironmentVariableIsSet("DISPLAY"))
        qputenv("QT_QPA_PLATFORM", "xcb");
}

} // namespace

// The application is made on first use, which may be during static initialisation, and is
// never destroyed: tearing Qt down while the process exits would race with threads that are
// still running and with Qt's own global objects, which go at exit in an order we do not
// control. The process's end takes it with everything else.
QApplication& qtApplication()
{
    static int argc = 1;
    static char programName[] = "quillmere";
    static char* argv[] = {programName, nullptr};
    static QApplication* application = [] {
        preferXWaylandOnWayland();
        requireDisplay();
        auto* made = new QApplication(argc, argv);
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
