#pragma once
// A push button that shows one of the program's pictures instead of a text.

#include <QPushButton>

enum class TPicture { StopSign, ArrowLeft, ArrowRight };

class TPictureButton : public QPushButton {
    Q_OBJECT
public:
    explicit TPictureButton(TPicture picture, QWidget* parent = nullptr);

    TPicture Picture() const { return Shown; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    TPicture Shown;
};
