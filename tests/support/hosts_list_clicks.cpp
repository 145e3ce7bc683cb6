#include "support/hosts_list_clicks.h"

#include <QCursor>
#include <QListWidget>
#include <QTest>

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
        QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, centre);
    });
}
