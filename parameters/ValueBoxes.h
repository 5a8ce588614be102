#pragma once
// The value controls of the parameters window: a number box that takes typed text outside
// its bounds and ends with the nearer bound, and a choice box; neither reacts to the mouse
// wheel unless it has the keyboard focus, so scrolling over the window changes nothing.

#include <QComboBox>
#include <QSpinBox>

class TNumberBox : public QSpinBox {
    Q_OBJECT
public:
    explicit TNumberBox(QWidget* parent = nullptr);

protected:
    // A whole number outside the bounds is still being typed, not refused keystroke by
    // keystroke (which would cut "200000" to "20000").
    QValidator::State validate(QString& input, int& pos) const override;
    // When the box is left, such a number becomes the nearer bound.
    void fixup(QString& input) const override;
    void wheelEvent(QWheelEvent* event) override;
};

class TChoiceBox : public QComboBox {
    Q_OBJECT
public:
    explicit TChoiceBox(QWidget* parent = nullptr);

protected:
    void wheelEvent(QWheelEvent* event) override;
};
