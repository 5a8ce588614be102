/*
 * Sets up the label's fixed look and a single-shot timer whose timeout clears it. Show arms that
 * timer, Keep stops it, and both go through Display, which hides the label for an empty text.
 */
#include "widgets/MessageLabel.h"

TMessageLabel::TMessageLabel(QWidget* parent) : QLabel(parent)
{
    setTextFormat(Qt::PlainText);
    setWordWrap(true);
    setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    setFrameShape(QFrame::Box);
    setAutoFillBackground(true);
    QPalette colours = palette();
    colours.setColor(QPalette::Window, QColor(0xFF, 0xF4, 0xC8));
    colours.setColor(QPalette::WindowText, QColor(0x90, 0x10, 0x10));
    setPalette(colours);
    // Single-shot, so an expired message is cleared once; a later Show restarts the timer with the
    // full time, since QTimer::start restarts a running timer.
    Expiry.setSingleShot(true);
    connect(&Expiry, &QTimer::timeout, this, &TMessageLabel::Clear);
    hide();
}

void TMessageLabel::Show(const QString& text)
{
    Display(text);
    Expiry.start(ShowMilliseconds);
}

void TMessageLabel::Keep(const QString& text)
{
    Display(text);
    Expiry.stop();
}

void TMessageLabel::Clear()
{
    Expiry.stop();
    setText(QString());
    setToolTip(QString());
    hide();
}

void TMessageLabel::Display(const QString& text)
{
    setText(text);
    setToolTip(text);
    setVisible(!text.isEmpty());
}
