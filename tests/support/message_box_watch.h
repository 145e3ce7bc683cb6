// Watches for message boxes while it lives: records each one shown and closes it with its OK
// button, as the user would. The boxes wait in a nested event loop, where the watch runs.
#pragma once

#include <QMessageBox>
#include <QPointer>
#include <QTimer>

#include <string>
#include <vector>

struct ShownMessageBox {
    std::string text;
    std::string title;
    QMessageBox::Icon icon;
    QMessageBox::StandardButtons buttons;
};

class MessageBoxWatch {
public:
    MessageBoxWatch();
    MessageBoxWatch(const MessageBoxWatch&) = delete;
    MessageBoxWatch& operator=(const MessageBoxWatch&) = delete;
    ~MessageBoxWatch();

    const std::vector<ShownMessageBox>& shown() const { return boxes; }

private:
    void closeOpenBox();

    QPointer<QTimer> timer;
    std::vector<ShownMessageBox> boxes;
};
