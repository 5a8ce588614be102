/*
 * A single TInputWatch per application, made on first use and installed as an application event
 * filter, records the stamp of the latest input to a window and holds a limit for dropping
 * presses. TBusyTime objects nest through Depth. Only the outermost one sets the wait cursor,
 * saves the last input stamp and times the stretch; its destructor sets the limit to that stamp
 * plus the elapsed milliseconds. TBusyPause pushes an arrow cursor over any override cursor and
 * pops it again.
 */
#include "widgets/BusyTime.h"

#include <QApplication>
#include <QInputEvent>
#include <QKeyEvent>
#include <QPointer>

namespace {

// Watches the input that reaches the program's windows: remembers the stamp of the
// latest, and drops presses stamped before the end of the last busy time.
class TInputWatch : public QObject {
public:
    std::optional<uint64_t> LastInput;
    std::optional<uint64_t> DropBefore;
    int Depth = 0;

    static TInputWatch& Instance()
    {
        // The QPointer turns null once the watch is deleted with its parent application, so the
        // next call makes and installs a new one.
        static QPointer<TInputWatch> watch;
        if (!watch) {
            watch = new TInputWatch;
            watch->setParent(qApp);
            qApp->installEventFilter(watch);
        }
        return *watch;
    }

protected:
    bool eventFilter(QObject* receiver, QEvent* event) override
    {
        // Only events delivered to a window are looked at, so input sent straight to a widget is
        // neither recorded nor dropped.
        if (!receiver->isWindowType() || !IsInput(event->type()))
            return false;
        const uint64_t stamp = static_cast<QInputEvent*>(event)->timestamp();
        if (DropBefore) {
            // Stamps are milliseconds of a clock that may wrap at 32 bits.
            if (static_cast<int32_t>(static_cast<uint32_t>(stamp - *DropBefore)) < 0) {
                if (IsPress(event))
                    return true;
            } else {
                // The first input at or past the limit ends the dropping for good.
                DropBefore.reset();
            }
        }
        // A dropped press returns before this line, so it never becomes the last input.
        LastInput = stamp;
        return false;
    }

private:
    static bool IsInput(QEvent::Type type)
    {
        switch (type) {
        case QEvent::MouseButtonPress:
        case QEvent::MouseButtonRelease:
        case QEvent::MouseButtonDblClick:
        case QEvent::MouseMove:
        case QEvent::KeyPress:
        case QEvent::KeyRelease:
        case QEvent::Wheel:
            return true;
        default:
            return false;
        }
    }

    static bool IsPress(const QEvent* event)
    {
        switch (event->type()) {
        case QEvent::MouseButtonPress:
        case QEvent::MouseButtonDblClick:
        case QEvent::Wheel:
            return true;
        case QEvent::KeyPress:
            return static_cast<const QKeyEvent*>(event)->key() != Qt::Key_Escape;
        default:
            return false;
        }
    }
};

}  // namespace

void TBusyTime::WatchInput()
{
    TInputWatch::Instance();
}

TBusyTime::TBusyTime()
{
    TInputWatch& watch = TInputWatch::Instance();
    // Only the outermost of nested busy times sets the cursor and starts the clock.
    if (watch.Depth++ == 0) {
        LastInput = watch.LastInput;
        Elapsed.start();
        QApplication::setOverrideCursor(Qt::WaitCursor);
    }
}

TBusyTime::~TBusyTime()
{
    TInputWatch& watch = TInputWatch::Instance();
    if (--watch.Depth == 0) {
        QApplication::restoreOverrideCursor();
        // If no input was seen before the busy time, nothing is dropped afterwards.
        if (LastInput)
            watch.DropBefore = *LastInput + static_cast<uint64_t>(Elapsed.elapsed());
    }
}

// Any override cursor counts, not only the busy one; the arrow is pushed on top of it and popped
// again by the destructor.
TBusyPause::TBusyPause() : Paused(QApplication::overrideCursor() != nullptr)
{
    if (Paused)
        QApplication::setOverrideCursor(Qt::ArrowCursor);
}

TBusyPause::~TBusyPause()
{
    if (Paused)
        QApplication::restoreOverrideCursor();
}
