// The floor of the footprint: a bare Qt Widgets program that shows one window holding one list
// of three lines, as small as a Qt program on this desktop can be that shows a list. The start-up
// figure measures it beside the program, 7 s after its exec, to say how much of the program's
// memory is Qt's and how much its own.
//
//   bare_list
#include <QApplication>
#include <QListWidget>

int main(int argc, char** argv)
{
    QApplication application(argc, argv);
    QListWidget list;
    list.setWindowTitle(QStringLiteral("Bare List"));
    list.addItems({QStringLiteral("ALPHA"), QStringLiteral("BRAVO"), QStringLiteral("CHARLIE")});
    list.resize(120, 80);
    list.show();
    return application.exec();
}
