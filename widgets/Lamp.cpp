/*
 * Paints a circle centred in the widget, filled with LitColor when lit, with the text label laid
 * over the whole area.
 */
#include "widgets/Lamp.h"

#include <QLabel>
#include <QPainter>
#include <algorithm>

TLamp::TLamp(const QString& text, QWidget* parent) : QWidget(parent), Label(new QLabel(text, this))
{
    Label->setAlignment(Qt::AlignCenter);
    // Clicks pass through the label to the lamp beneath it.
    Label->setAttribute(Qt::WA_TransparentForMouseEvents);
}

void TLamp::SetLit(bool lit)
{
    if (lit == IsLit)
        return;
    IsLit = lit;
    update();
}

void TLamp::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    // The pen widens with the height: 60 px gives 2 px, and anything below 30 px stays at 1 px.
    const qreal pen = std::max(1.0, height() / 30.0);
    // Taking the pen width off the side keeps the stroke, half of which lies outside the circle,
    // inside the widget.
    const qreal side = std::min(width(), height()) - pen;
    const QRectF circle((width() - side) / 2, (height() - side) / 2, side, side);
    painter.setPen(QPen(QColor(0x40, 0x40, 0x40), pen));
    painter.setBrush(IsLit ? QBrush(LitColor()) : QBrush(Qt::NoBrush));
    painter.drawEllipse(circle);
}

void TLamp::resizeEvent(QResizeEvent*)
{
    Label->setGeometry(rect());
}
