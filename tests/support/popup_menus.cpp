#include "support/popup_menus.h"

#include <QAction>
#include <QApplication>
#include <QMenu>
#include <QTest>

#include <gtest/gtest.h>

#include "support/program_in_process.h"

namespace popupmenus {

namespace {

QAction* actionNamed(QMenu* menu, const std::string& text)
{
    for (QAction* action : menu->actions()) {
        if (action->text().remove('&').toStdString() == text)
            return action;
    }
    return nullptr;
}

} // namespace

bool popupOpen()
{
    return inprocess::onGui(
        [] { return qobject_cast<QMenu*>(QApplication::activePopupWidget()) != nullptr; });
}

QMenu* waitForPopup()
{
    if (!inprocess::waitUntil(
            [] { return qobject_cast<QMenu*>(QApplication::activePopupWidget()) != nullptr; }))
        return nullptr;
    return inprocess::onGui([] { return qobject_cast<QMenu*>(QApplication::activePopupWidget()); });
}

std::vector<std::string> entries(QMenu* menu)
{
    return inprocess::onGui([&] {
        std::vector<std::string> texts;
        for (QAction* action : menu->actions())
            texts.push_back(action->isSeparator() ? std::string()
                                                  : action->text().remove('&').toStdString());
        return texts;
    });
}

QRect geometry(QMenu* menu)
{
    return inprocess::onGui([&] { return menu->frameGeometry(); });
}

void click(QMenu* menu, const std::string& text)
{
    inprocess::onGui([&] {
        QAction* action = actionNamed(menu, text);
        ASSERT_NE(action, nullptr) << "no entry " << text;
        QTest::mouseClick(menu, Qt::LeftButton, {}, menu->actionGeometry(action).center());
    });
}

void dismiss(QMenu* menu)
{
    inprocess::onGui([&] { QTest::keyClick(menu, Qt::Key_Escape); });
}

} // namespace popupmenus
