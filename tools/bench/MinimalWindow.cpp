// The reference of the application benchmark: the smallest Qt Widgets program that shows a window of the
// application's size, painted white, and waits.
#include <QApplication>
#include <QPalette>
#include <QWidget>

int main(int argc, char **argv)
{
    QApplication application(argc, argv);
    QWidget window;
    window.setFixedSize(400, 680);
    window.setAutoFillBackground(true);
    QPalette palette = window.palette();
    palette.setColor(QPalette::Window, Qt::white);
    window.setPalette(palette);
    window.show();
    return application.exec();
}
