#pragma once
// The application object: an exception that escapes an event handler is shown in an
// error box, and the message loop goes on.

#include <QApplication>
#include <exception>

class TApplication : public QApplication {
    Q_OBJECT
public:
    TApplication(int& argc, char** argv) : QApplication(argc, argv) {}

    bool notify(QObject* receiver, QEvent* event) override;
};

// Shows an exception in the standard modal error box: its message for a standard
// exception, an empty text for any other. Needs an application object.
void ShowException(std::exception_ptr error);
