#include "support/message_boxes.h"

#include <QApplication>
#include <QMessageBox>

#include "support/program_in_process.h"

namespace messageboxes {

namespace {

std::vector<QMessageBox*> visibleBoxes()
{
    std::vector<QMessageBox*> boxes;
    for (QWidget* widget : QApplication::topLevelWidgets()) {
        auto* box = qobject_cast<QMessageBox*>(widget);
        if (box != nullptr && box->isVisible())
            boxes.push_back(box);
    }
    return boxes;
}

std::string describe(QMessageBox* box)
{
    return (box->windowTitle() + ": " + box->text()).toStdString();
}

}

std::vector<std::string> shown()
{
    std::vector<std::string> texts;
    for (QMessageBox* box : visibleBoxes())
        texts.push_back(describe(box));
    return texts;
}

std::vector<std::string> closeAll()
{
    std::vector<std::string> shown;
    for (QMessageBox* box : visibleBoxes()) {
        shown.push_back(describe(box));
        box->done(QMessageBox::Ok);
    }
    return shown;
}

std::vector<std::string> waitAndClose()
{
    inprocess::waitUntil([] { return !visibleBoxes().empty(); });
    return inprocess::onGui([] { return closeAll(); });
}

}
