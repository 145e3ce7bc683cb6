// What start-up shows, as the user sees it happen: the splash panel's status texts, message
// boxes and the showing of the hosts window, in order.
#pragma once

#include <QApplication>
#include <QEvent>
#include <QLabel>
#include <QMessageBox>

#include <string>
#include <vector>

#include "platform/qt/qt_application.h"
#include "platform/user/window_object.h"
#include "res/resource_ids.h"

// Each text of the status line is seen as it is painted: the panel repaints at once, as
// start-up runs no message loop yet.
class StartupRecorder : public QObject {
public:
    StartupRecorder() { qtApplication().installEventFilter(this); }
    ~StartupRecorder() override { qtApplication().removeEventFilter(this); }

    std::vector<std::string> seen;

protected:
    bool eventFilter(QObject* object, QEvent* event) override
    {
        auto* widget = qobject_cast<QWidget*>(object);
        if (widget == nullptr)
            return false;
        // The template's placeholder is painted before any status is set.
        if (event->type() == QEvent::Paint && isSplashStatus(widget) &&
            qobject_cast<QLabel*>(widget)->text() != "STATUS")
            note("status " + qobject_cast<QLabel*>(widget)->text().toStdString());
        if (event->type() == QEvent::Show && widget->isWindow() &&
            widget->windowTitle() == "Net Hosts")
            note("hosts window shown");
        if (event->type() == QEvent::Show && qobject_cast<QMessageBox*>(widget) != nullptr)
            note("message box " + qobject_cast<QMessageBox*>(widget)->text().toStdString());
        return false;
    }

private:
    static bool isSplashStatus(QWidget* widget)
    {
        Window* window = findWindow(windowOfWidget(widget));
        return qobject_cast<QLabel*>(widget) != nullptr && window != nullptr &&
            window->id == IDC_SPLASH_STATUS;
    }

    void note(const std::string& what)
    {
        if (seen.empty() || seen.back() != what)
            seen.push_back(what);
    }
};
