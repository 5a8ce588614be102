#pragma once
// The port list: tells its owner about every mouse press before it drops down, and about
// every opening from the keyboard; shows a hint while no port is selected; lists each COM
// name with the device it maps to, or says why no port is listed.

#include <QComboBox>
#include <vector>

// A port as the list shows it: the name is the item's text, the description its tooltip
// and the dimmer text after the name in the open list.
struct TPortListEntry {
    QString Name;
    QString Description;
};

class TPortComboBox : public QComboBox {
    Q_OBJECT
public:
    explicit TPortComboBox(QWidget* parent = nullptr);

    static QString HintText() { return QStringLiteral("Select COM"); }
    static QColor HintColor() { return QColor::fromRgba(0xFF006400); }

    // Replaces the items with ports, without selecting one. With no ports and a reason,
    // the list holds the reason as one item that cannot be chosen.
    void SetPorts(const std::vector<TPortListEntry>& ports, const QString& reason);

signals:
    // Any mouse button, before the list drops down.
    void MouseDown();
    // The keyboard opens the list (Space, F4, Alt+Down, or an arrow key, which would
    // otherwise change the port without the press that disconnects first).
    void KeyboardOpen();

protected:
    void mousePressEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    // The wheel would change the port behind the operator's back, without the press
    // that disconnects first, so it is left to the window under the list.
    void wheelEvent(QWheelEvent* event) override;
};
