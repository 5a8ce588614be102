/*
 * A widget that exposes its drawing angle as the Qt property RotationAngle and reports presses and
 * releases as the signals MouseDown and MouseUp, without handling the mouse further.
 */
#pragma once
// The logo picture, drawn turned by RotationAngle degrees about its centre.

#include <QWidget>

class TLogoImage : public QWidget {
    Q_OBJECT
    Q_PROPERTY(qreal RotationAngle READ RotationAngle WRITE SetRotationAngle)
public:
    explicit TLogoImage(QWidget* parent = nullptr) : QWidget(parent) {}

    qreal RotationAngle() const { return Angle; }
    void SetRotationAngle(qreal angle);

signals:
    void MouseDown();
    void MouseUp();

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent*) override { emit MouseDown(); }
    void mouseReleaseEvent(QMouseEvent*) override { emit MouseUp(); }

private:
    // Degrees, passed to QPainter::rotate, which turns clockwise on screen; 0 draws the logo
    // upright.
    qreal Angle = 0;
};
