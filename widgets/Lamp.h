#pragma once
// A round status lamp with a text inside: filled green when lit, only outlined when dark.

#include <QColor>
#include <QWidget>

class QLabel;

class TLamp : public QWidget {
    Q_OBJECT
public:
    explicit TLamp(const QString& text, QWidget* parent = nullptr);

    static QColor LitColor() { return QColor::fromRgba(0xFF07FB17); }

    bool Lit() const { return IsLit; }
    void SetLit(bool lit);
    // The fill of the circle: LitColor() when lit, fully transparent when dark.
    QColor FillColor() const { return IsLit ? LitColor() : QColor(Qt::transparent); }
    QLabel* Text() const { return Label; }

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    bool IsLit = false;
    QLabel* Label;
};
