#include "support/shown_boxes.h"

#include "support/program_in_process.h"

std::vector<std::string> shownBoxes(const MessageBoxWatch& watch)
{
    return inprocess::onGui([&] {
        std::vector<std::string> texts;
        for (const ShownMessageBox& box : watch.shown()) {
            bool errorWithOk = box.icon == QMessageBox::Critical && box.buttons == QMessageBox::Ok;
            texts.push_back(box.title + ": " + box.text +
                            (errorWithOk ? "" : " (not an error box with OK)"));
        }
        return texts;
    });
}
