#include "widgets/ActivityIndicator.h"

#include <QPainter>
#include <algorithm>

namespace {
constexpr int Dots = 8;
}

TActivityIndicator::TActivityIndicator(QWidget* parent) : QWidget(parent)
{
    Spin.setInterval(80);
    connect(&Spin, &QTimer::timeout, this, [this] {
        Step = (Step + 1) % Dots;
        update();
    });
}

void TActivityIndicator::SetAnimating(bool animating)
{
    if (animating == Spin.isActive())
        return;
    if (animating)
        Spin.start();
    else
        Spin.stop();
    update();
}

void TActivityIndicator::paintEvent(QPaintEvent*)
{
    if (!Spin.isActive())
        return;
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.translate(width() / 2.0, height() / 2.0);
    const qreal radius = std::min(width(), height()) / 2.0;
    const qreal dot = radius / 4.5;
    painter.setPen(Qt::NoPen);
    for (int i = 0; i < Dots; ++i) {
        // The dot at the current step is the darkest; the ones behind it fade out.
        const int age = (Step - i + Dots) % Dots;
        painter.setBrush(QColor(0x20, 0x60, 0xC0, 255 - age * 28));
        painter.drawEllipse(QPointF(0, -(radius - dot)), dot, dot);
        painter.rotate(360.0 / Dots);
    }
}
