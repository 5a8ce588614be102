/*
 * Draws the stop sign, left arrow and logo from polygons and paths computed from the given
 * rectangle, so their size follows it. Each public function saves and restores the painter,
 * leaving the caller's pen, brush, font and hints as they were. The stop sign and logo fit a
 * centred square; the arrow fills the whole rectangle.
 */
#include "widgets/Pictures.h"

#include <QFont>
#include <QPainter>
#include <QPainterPath>
#include <QPolygonF>
#include <QRectF>
#include <algorithm>
#include <cmath>
#include <numbers>

namespace {
// The largest square centred in rect: a 100x60 rect at the origin gives 60x60 spanning x 20 to 80.
QRectF CentredSquare(const QRectF& rect)
{
    const qreal side = std::min(rect.width(), rect.height());
    return QRectF(rect.center().x() - side / 2, rect.center().y() - side / 2, side, side);
}

QPolygonF Octagon(const QRectF& square)
{
    QPolygonF polygon;
    const QPointF c = square.center();
    // Circumradius whose apothem is half the square's side, so the octagon's left, right, top and
    // bottom edges lie on the square's sides.
    const qreal r = square.width() / 2 / std::cos(std::numbers::pi / 8);
    for (int i = 0; i < 8; ++i) {
        // Vertices start at 22.5° and step by 45°, so the edge between the first and last vertex
        // is vertical at the right.
        const qreal angle = std::numbers::pi / 8 + i * std::numbers::pi / 4;
        polygon << QPointF(c.x() + r * std::cos(angle), c.y() + r * std::sin(angle));
    }
    return polygon;
}
}  // namespace

void DrawStopSign(QPainter& painter, const QRectF& rect)
{
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    const QRectF square = CentredSquare(rect);
    painter.setPen(Qt::NoPen);
    painter.setBrush(Qt::white);
    painter.drawPolygon(Octagon(square));
    painter.setBrush(QColor(0xCC, 0x10, 0x10));
    // The red octagon is inset by 6% of the side, leaving a white rim; a 100 px square leaves a 6
    // px rim.
    const qreal rim = square.width() * 0.06;
    painter.drawPolygon(Octagon(square.adjusted(rim, rim, -rim, -rim)));
    QFont font = painter.font();
    font.setBold(true);
    // Text height is 30% of the square, kept at least 1 px because setPixelSize needs a positive
    // size.
    font.setPixelSize(std::max(1, int(square.height() * 0.3)));
    painter.setFont(font);
    painter.setPen(Qt::white);
    painter.drawText(square, Qt::AlignCenter, QStringLiteral("STOP"));
    painter.restore();
}

void DrawArrowLeft(QPainter& painter, const QRectF& rect)
{
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    const qreal w = rect.width(), h = rect.height();
    // The head is half the width but at most 0.9 of the height: a 60.8x38 rect gives min(30.4,
    // 34.2) = 30.4.
    const qreal head = std::min(w * 0.5, h * 0.9);
    QPolygonF arrow;
    // The tip at mid-left, the head's top corner, then a shaft from 0.3 to 0.7 of the height out
    // to the right edge, and back to the head's bottom corner.
    arrow << QPointF(rect.left(), rect.center().y())
          << QPointF(rect.left() + head, rect.top())
          << QPointF(rect.left() + head, rect.top() + h * 0.3)
          << QPointF(rect.right(), rect.top() + h * 0.3)
          << QPointF(rect.right(), rect.top() + h * 0.7)
          << QPointF(rect.left() + head, rect.top() + h * 0.7)
          << QPointF(rect.left() + head, rect.bottom());
    // Outline a twentieth of the height thick, at least 1 px.
    painter.setPen(QPen(QColor(0x0A, 0x2A, 0x80), std::max(1.0, h / 20)));
    painter.setBrush(QColor(0x1E, 0x5A, 0xD8));
    painter.drawPolygon(arrow);
    painter.restore();
}

void DrawLogo(QPainter& painter, const QRectF& rect)
{
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    const QRectF square = CentredSquare(rect);
    const QPointF c = square.center();
    const qreal outer = square.width() / 2;
    const qreal inner = outer * 0.82;
    // A wheel of twelve teeth.
    QPainterPath wheel;
    const int teeth = 12;
    // Forty-eight steps of 7.5°; within each group of four, steps 0 and 1 lie on the outer radius
    // and 2 and 3 on the inner, giving a tooth every 30° with a flat top and a flat gap.
    for (int i = 0; i < teeth * 4; ++i) {
        const qreal angle = i * std::numbers::pi * 2 / (teeth * 4);
        const qreal r = (i % 4 == 0 || i % 4 == 1) ? outer : inner;
        const QPointF p(c.x() + r * std::cos(angle), c.y() + r * std::sin(angle));
        if (i == 0)
            wheel.moveTo(p);
        else
            wheel.lineTo(p);
    }
    wheel.closeSubpath();
    painter.setPen(Qt::NoPen);
    painter.setBrush(QColor(0x10, 0x30, 0x70));
    painter.drawPath(wheel);
    painter.setBrush(QColor(0xF4, 0xF6, 0xFA));
    // A pale disc of 86% of the inner radius covers the wheel's middle, leaving only a ring of
    // teeth around the V.
    painter.drawEllipse(c, inner * 0.86, inner * 0.86);
    // The "V", with a short bar under it that shows which way is up.
    const qreal s = inner * 0.6;
    QPolygonF v;
    v << QPointF(c.x() - s, c.y() - s * 0.8) << QPointF(c.x() - s * 0.55, c.y() - s * 0.8)
      << QPointF(c.x(), c.y() + s * 0.45) << QPointF(c.x() + s * 0.55, c.y() - s * 0.8)
      << QPointF(c.x() + s, c.y() - s * 0.8) << QPointF(c.x() + s * 0.2, c.y() + s * 0.75)
      << QPointF(c.x() - s * 0.2, c.y() + s * 0.75);
    painter.setBrush(QColor(0xD0, 0x20, 0x20));
    painter.drawPolygon(v);
    painter.setBrush(QColor(0x10, 0x30, 0x70));
    // The bar is 1.2 s wide, starting at c.y + 0.9 s, just under the V's bottom at 0.75 s.
    painter.drawRect(QRectF(c.x() - s * 0.6, c.y() + s * 0.9, s * 1.2, s * 0.16));
    painter.restore();
}
