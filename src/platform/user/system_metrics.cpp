#include <QApplication>
#include <QScreen>
#include <QStyle>
#include <QStyleOptionTitleBar>

#include "platform/qt/qt_application.h"
#include "platform/user_interface.h"

namespace {

// The small caption is a tool window's title bar, as the desktop's style draws one.
int smallCaptionHeight()
{
    QStyleOptionTitleBar option;
    option.titleBarFlags = Qt::Tool;
    return qtApplication().style()->pixelMetric(QStyle::PM_TitleBarHeight, &option);
}

} // namespace

int GetSystemMetrics(int index)
{
    qtApplication();
    switch (index) {
    case SM_CXSCREEN:
        return QApplication::primaryScreen()->geometry().width();
    case SM_CYSCREEN:
        return QApplication::primaryScreen()->geometry().height();
    case SM_CYSMCAPTION:
        return smallCaptionHeight();
    default:
        return 0;
    }
}
