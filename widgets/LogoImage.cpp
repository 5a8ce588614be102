/*
 * Paints the logo turned about the widget's centre by moving the origin there, rotating and moving
 * back; a new angle only schedules a repaint.
 */
#include "widgets/LogoImage.h"

#include "widgets/Pictures.h"

#include <QPainter>

void TLogoImage::SetRotationAngle(qreal angle)
{
    Angle = angle;
    update();
}

void TLogoImage::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    const QPointF centre = QRectF(rect()).center();
    painter.translate(centre);
    painter.rotate(Angle);
    painter.translate(-centre);
    DrawLogo(painter, rect());
}
