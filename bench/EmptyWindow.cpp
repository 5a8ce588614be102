// An empty Qt Widgets window of the console's design size, from the same build: the
// yardstick that scripts/bench.sh measures the console's start-up, CPU and memory against.
// With "--tick MS" it is the "Ticking window", which also runs a timer that does nothing
// every MS milliseconds: the least that a display refreshed at that rate can cost.

#include <QApplication>
#include <QTimer>
#include <QWidget>
#include <cstdio>
#include <string_view>

int main(int argc, char* argv[])
{
    QApplication app(argc, argv);
    int tick = 0;
    if (argc == 3 && std::string_view(argv[1]) == "--tick")
        tick = QString::fromLocal8Bit(argv[2]).toInt();
    if (argc != 1 && tick <= 0) {
        std::fputs("usage: voreldrv-empty-window [--tick MS]\n", stderr);
        return 2;
    }
    QWidget window;
    window.setWindowTitle(tick > 0 ? QStringLiteral("Ticking window") : QStringLiteral("Empty window"));
    window.resize(740, 500);
    QTimer timer;
    QObject::connect(&timer, &QTimer::timeout, &window, [] {});
    if (tick > 0)
        timer.start(tick);
    window.show();
    return app.exec();
}
