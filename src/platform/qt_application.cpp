#include "platform/qt_application.h"

#include <QApplication>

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
        auto* made = new QApplication(argc, argv);
        // Windows come and go through DestroyWindow; closing the last one ends nothing.
        made->setQuitOnLastWindowClosed(false);
        return made;
    }();
    return *application;
}
