#pragma once
// A ring of dots that turns one step on each tick of a timer while something is active and
// shows nothing while still. It steps on a timer that the window runs anyway, so turning
// costs no wake-up of its own; each step's picture is drawn once per size.

#include <QPixmap>
#include <QWidget>
#include <array>

class QTimer;

class TActivityIndicator : public QWidget {
    Q_OBJECT
public:
    static constexpr int Dots = 8;

    explicit TActivityIndicator(const QTimer& pace, QWidget* parent = nullptr);

    bool Animating() const { return IsAnimating; }
    void SetAnimating(bool animating);
    // The dot drawn darkest, 0 to Dots - 1.
    int Step() const { return Current; }

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    void Advance();
    const QPixmap& Frame(int step);

    bool IsAnimating = false;
    int Current = 0;
    std::array<QPixmap, Dots> Frames;
};
