#pragma once
// The port list: tells its owner about every mouse press before it drops down, and
// shows a hint while no port is selected.

#include <QComboBox>

class TPortComboBox : public QComboBox {
    Q_OBJECT
public:
    explicit TPortComboBox(QWidget* parent = nullptr);

    static QString HintText() { return QStringLiteral("Select COM"); }
    static QColor HintColor() { return QColor::fromRgba(0xFF006400); }

signals:
    // Any mouse button, before the list drops down.
    void MouseDown();

protected:
    void mousePressEvent(QMouseEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    // The wheel would change the port behind the operator's back, without the press
    // that disconnects first, so it is left to the window under the list.
    void wheelEvent(QWheelEvent* event) override;
};
