/*
 * Catches any exception thrown while Qt delivers an event, shows it through ShowException, and
 * reports the event as not handled so that the message loop continues.
 */
#include "console/Application.h"

#include "console/Mainform.h"

#include <QMessageBox>

bool TApplication::notify(QObject* receiver, QEvent* event)
{
    try {
        return QApplication::notify(receiver, event);
    } catch (...) {
        ShowException(std::current_exception());
        return false;
    }
}

void ShowException(std::exception_ptr error)
{
    QString text;
    try {
        std::rethrow_exception(error);
    } catch (const std::exception& e) {
        text = QString::fromLocal8Bit(e.what());
    } catch (...) {
        // Not a standard exception: nothing trustworthy to show.
    }
    QMessageBox box(QMessageBox::Critical, QString::fromLatin1(ProgramName), text, QMessageBox::Ok,
                    QApplication::activeWindow());
    // Plain text, so any markup-like characters in a message show exactly as written.
    box.setTextFormat(Qt::PlainText);
    box.setObjectName("ExceptionBox");
    box.exec();
}
