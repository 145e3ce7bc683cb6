// Shows one tooltip with the text given as its argument, as any Qt program on this desktop shows
// a tooltip, and keeps it up until it is ended. The scenarios compare the program's tooltips
// with it, pixel for pixel, to read their text without OCR.
#include <QApplication>
#include <QTimer>
#include <QToolTip>

namespace {

// Far from the notification area and the windows of the scenarios.
const QPoint TOOLTIP_PLACE(200, 600);
constexpr int SHOW_AGAIN_MS = 500;

} // namespace

int main(int argc, char** argv)
{
    QApplication application(argc, argv);
    if (argc != 2)
        return 2;
    QString text = QString::fromUtf8(argv[1]);
    // A tooltip hides itself after a while; showing it again keeps it up.
    QTimer keeper;
    QObject::connect(&keeper, &QTimer::timeout, [&] { QToolTip::showText(TOOLTIP_PLACE, text); });
    keeper.start(SHOW_AGAIN_MS);
    QToolTip::showText(TOOLTIP_PLACE, text);
    return application.exec();
}
