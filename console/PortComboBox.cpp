#include "console/PortComboBox.h"

#include <QPainter>
#include <QWheelEvent>

TPortComboBox::TPortComboBox(QWidget* parent) : QComboBox(parent)
{
    setFocusPolicy(Qt::NoFocus);
}

void TPortComboBox::mousePressEvent(QMouseEvent* event)
{
    emit MouseDown();
    QComboBox::mousePressEvent(event);
}

void TPortComboBox::paintEvent(QPaintEvent* event)
{
    QComboBox::paintEvent(event);
    if (currentIndex() >= 0)
        return;
    QPainter painter(this);
    painter.setPen(HintColor());
    painter.drawText(rect(), Qt::AlignCenter | Qt::TextSingleLine, HintText());
}

void TPortComboBox::wheelEvent(QWheelEvent* event)
{
    event->ignore();
}
