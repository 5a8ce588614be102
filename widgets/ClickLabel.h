/*
 * A QLabel that emits DoubleClicked on a double-click and keeps every QLabel constructor.
 */
#pragma once
// A label that reports double-clicks.

#include <QLabel>

class TClickLabel : public QLabel {
    Q_OBJECT
public:
    using QLabel::QLabel;

signals:
    void DoubleClicked();

protected:
    void mouseDoubleClickEvent(QMouseEvent*) override { emit DoubleClicked(); }
};
