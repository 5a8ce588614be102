/*
 * Draws the chosen picture over the normal button face, inset by a margin of 12% of the height and
 * faded when disabled; a right arrow reuses the left-arrow drawing.
 */
#include "widgets/PictureButton.h"

#include "widgets/Pictures.h"

#include <QPainter>

TPictureButton::TPictureButton(TPicture picture, QWidget* parent) : QPushButton(parent), Shown(picture) {}

void TPictureButton::paintEvent(QPaintEvent* event)
{
    QPushButton::paintEvent(event);
    QPainter painter(this);
    if (!isEnabled())
        painter.setOpacity(0.4);
    const qreal margin = height() * 0.12;
    QRectF area = QRectF(rect()).adjusted(margin, margin, -margin, -margin);
    if (Shown == TPicture::StopSign) {
        DrawStopSign(painter, area);
        return;
    }
    // Caps the arrow's width at 1.6 times its height and centres it: a 200x50 button has margin 6,
    // area 188x38, side min(188, 60.8) = 60.8.
    const qreal side = std::min(area.width(), area.height() * 1.6);
    area = QRectF(area.center().x() - side / 2, area.top(), side, area.height());
    if (Shown == TPicture::ArrowRight) {
        // The same arrow picture, turned half a circle about its centre.
        painter.translate(area.center());
        painter.rotate(180);
        painter.translate(-area.center());
    }
    DrawArrowLeft(painter, area);
}
