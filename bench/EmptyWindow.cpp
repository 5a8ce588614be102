// An empty Qt Widgets window of the console's design size, from the same build: the
// yardstick that scripts/bench.sh measures the console's start-up, CPU and memory against.

#include <QApplication>
#include <QWidget>

int main(int argc, char* argv[])
{
    QApplication app(argc, argv);
    QWidget window;
    window.setWindowTitle(QStringLiteral("Empty window"));
    window.resize(740, 500);
    window.show();
    return app.exec();
}
