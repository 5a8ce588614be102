#pragma once
// A ring of dots that spins while something is active and shows nothing while still.

#include <QTimer>
#include <QWidget>

class TActivityIndicator : public QWidget {
    Q_OBJECT
public:
    explicit TActivityIndicator(QWidget* parent = nullptr);

    bool Animating() const { return Spin.isActive(); }
    void SetAnimating(bool animating);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QTimer Spin;
    int Step = 0;
};
