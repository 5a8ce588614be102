#include "widgets/ValueBar.h"

#include <QEvent>
#include <QPainter>
#include <QStylePainter>
#include <algorithm>

void TValueBar::Show(int value)
{
    if (value == this->value())
        return;
    setUpdatesEnabled(false);
    setValue(value);
    // Enabling updates again schedules the repaint of the bar.
    setUpdatesEnabled(true);
}

bool TValueBar::Shows(const TPicture& picture, const QStyleOptionProgressBar& option) const
{
    const QStyleOptionProgressBar& drawn = picture.Option;
    return !picture.Pixmap.isNull() && picture.Pixmap.devicePixelRatio() == devicePixelRatioF()
           && option.rect == drawn.rect && option.state == drawn.state && option.direction == drawn.direction
           && option.palette == drawn.palette && option.fontMetrics == drawn.fontMetrics
           && option.minimum == drawn.minimum && option.maximum == drawn.maximum
           && option.progress == drawn.progress && option.text == drawn.text
           && option.textAlignment == drawn.textAlignment && option.textVisible == drawn.textVisible
           && option.invertedAppearance == drawn.invertedAppearance && option.bottomToTop == drawn.bottomToTop;
}

void TValueBar::paintEvent(QPaintEvent* event)
{
    // A busy bar (no range) may be animated by the style: drawn afresh every time.
    if (minimum() == maximum()) {
        QProgressBar::paintEvent(event);
        return;
    }
    QStyleOptionProgressBar option;
    initStyleOption(&option);
    auto found = std::find_if(Pictures.begin(), Pictures.end(),
                              [&](const TPicture& picture) { return Shows(picture, option); });
    if (found == Pictures.end()) {
        // The least recently shown picture makes room.
        found = Pictures.end() - 1;
        const qreal ratio = devicePixelRatioF();
        found->Pixmap = QPixmap(size() * ratio);
        found->Pixmap.setDevicePixelRatio(ratio);
        found->Pixmap.fill(Qt::transparent);
        // Painted as QProgressBar paints itself, onto the picture instead of the widget.
        QStylePainter painter(&found->Pixmap, this);
        painter.drawControl(QStyle::CE_ProgressBar, option);
        found->Option = option;
    }
    std::rotate(Pictures.begin(), found, found + 1);
    QPainter painter(this);
    painter.drawPixmap(0, 0, Pictures.front().Pixmap);
}

void TValueBar::changeEvent(QEvent* event)
{
    // Another style draws another bar from the same option.
    if (event->type() == QEvent::StyleChange)
        Pictures = {};
    QProgressBar::changeEvent(event);
}
