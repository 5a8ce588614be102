/*
 * Draws a ring of Dots dots that steps on each timeout of a timer it does not own, but only while
 * animating. Advance moves Current and asks for a repaint, and paintEvent copies that step's
 * frame. Frame caches one pixmap per step and redraws it only when it is missing or the pixel
 * ratio changed. resizeEvent empties the cache so that frames are redrawn at the new size.
 */
#include "widgets/ActivityIndicator.h"

#include <QPainter>
#include <QTimer>
#include <algorithm>

TActivityIndicator::TActivityIndicator(const QTimer& pace, QWidget* parent) : QWidget(parent)
{
    // Filling its own background keeps a step from repainting the window behind it.
    setAutoFillBackground(true);
    connect(&pace, &QTimer::timeout, this, &TActivityIndicator::Advance);
}

void TActivityIndicator::SetAnimating(bool animating)
{
    if (animating == IsAnimating)
        return;
    IsAnimating = animating;
    update();
}

void TActivityIndicator::Advance()
{
    if (!IsAnimating)
        return;
    // Worked: with 8 dots, step 7 wraps to 0.
    Current = (Current + 1) % Dots;
    update();
}

void TActivityIndicator::paintEvent(QPaintEvent*)
{
    // When still, nothing is painted and only the filled background shows.
    if (!IsAnimating)
        return;
    QPainter painter(this);
    painter.drawPixmap(0, 0, Frame(Current));
}

void TActivityIndicator::resizeEvent(QResizeEvent*)
{
    Frames = {};
}

const QPixmap& TActivityIndicator::Frame(int step)
{
    QPixmap& frame = Frames[step];
    const qreal ratio = devicePixelRatioF();
    if (!frame.isNull() && frame.devicePixelRatio() == ratio)
        return frame;
    // Sizing the pixmap by the device pixel ratio keeps the dots sharp on high-density screens.
    frame = QPixmap(size() * ratio);
    frame.setDevicePixelRatio(ratio);
    frame.fill(Qt::transparent);
    QPainter painter(&frame);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.translate(width() / 2.0, height() / 2.0);
    const qreal radius = std::min(width(), height()) / 2.0;
    const qreal dot = radius / 4.5;
    painter.setPen(Qt::NoPen);
    for (int i = 0; i < Dots; ++i) {
        // The dot at the current step is the darkest; the ones behind it fade out.
        const int age = (step - i + Dots) % Dots;
        // The alpha runs from 255 at age 0 to 59 at age 7.
        painter.setBrush(QColor(0x20, 0x60, 0xC0, 255 - age * 28));
        painter.drawEllipse(QPointF(0, -(radius - dot)), dot, dot);
        painter.rotate(360.0 / Dots);
    }
    return frame;
}
