#include "support/hosts_list_clicks.h"

#include <QCursor>
#include <QListWidget>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

#include "app/process_handles.h"
#include "platform/user/window_object.h"
#include "support/program_in_process.h"

void clickHostsListLine(const std::string& name)
{
    inprocess::onGui([&] {
        auto* list = widgetAs<QListWidget>(hostsListBox);
        QList<QListWidgetItem*> items =
            list->findItems(QString::fromStdString(name), Qt::MatchExactly);
        ASSERT_EQ(items.size(), 1);
        QPoint centre = list->visualItemRect(items.front()).center();
        QCursor::setPos(list->viewport()->mapToGlobal(centre));
        // The click arrives from the program's event loop, as the window system's do: the
        // host menu that it opens waits within the click, as on Windows, not within the driver.
        QTimer::singleShot(0, list->viewport(), [viewport = list->viewport(), centre] {
            QTest::mouseClick(viewport, Qt::LeftButton, {}, centre);
        });
    });
}
