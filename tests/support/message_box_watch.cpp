#include "support/message_box_watch.h"

#include <QAbstractButton>
#include <QApplication>

#include "platform/qt/qt_application.h"

namespace {
constexpr int LOOK_INTERVAL_MS = 10;
}

MessageBoxWatch::MessageBoxWatch()
{
    timer = new QTimer(&qtApplication());
    QObject::connect(timer.data(), &QTimer::timeout, [this] { closeOpenBox(); });
    timer->start(LOOK_INTERVAL_MS);
}

MessageBoxWatch::~MessageBoxWatch()
{
    delete timer.data();
}

void MessageBoxWatch::closeOpenBox()
{
    auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
    if (box == nullptr || !box->isVisible())
        return;
    boxes.push_back({box->text().toStdString(), box->windowTitle().toStdString(), box->icon(),
                     box->standardButtons()});
    QAbstractButton* ok = box->button(QMessageBox::Ok);
    if (ok != nullptr)
        ok->click();
    else
        box->reject();
}
