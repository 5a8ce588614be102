#pragma once
// A progress bar for a live value with its number drawn over it. It keeps the last few
// pictures the style drew and draws again only for what none of them shows, so repainting
// the number over it, or a value that flickers between two neighbours, costs a copy; and
// Show paints a new value with the window's next paint, together with that number, rather
// than at once.

#include <QPixmap>
#include <QProgressBar>
#include <QStyleOptionProgressBar>
#include <array>

class TValueBar : public QProgressBar {
    Q_OBJECT
public:
    using QProgressBar::QProgressBar;

    // Sets the value like setValue, which repaints the bar at once (a second paint when the
    // number over it changes too); here the repaint waits for the window's next paint.
    void Show(int value);

protected:
    void paintEvent(QPaintEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    struct TPicture {
        // What the style was given to draw Pixmap.
        QStyleOptionProgressBar Option;
        QPixmap Pixmap;
    };
    bool Shows(const TPicture& picture, const QStyleOptionProgressBar& option) const;

    // The most recently shown first.
    std::array<TPicture, 4> Pictures;
};
