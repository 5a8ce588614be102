#pragma once
// The password dialog: unlocks the board or changes its password.

#include <QDialog>

class QLabel;
class QLineEdit;
class QPushButton;
class QWidget;

class TFormPassword : public QDialog {
    Q_OBJECT
public:
    explicit TFormPassword(QWidget* parent = nullptr);

    // Change mode asks for the new password twice; set by the main window before each opening.
    bool ChangeMode = false;

    QWidget* LayoutEnterPassword;
    QLabel* LabelEnterPassword;
    QLineEdit* EditEnterPassword;
    QWidget* LayoutConfirmPassword;
    QLabel* LabelConfirmPassword;
    QLineEdit* EditConfirmPassword;
    QPushButton* ButtonOK;
    QPushButton* ButtonCancel;

    void FormActivate();
    void ButtonOKClick();

    // Escape and a window-manager close count as CANCEL.
    void reject() override;

protected:
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;
    void changeEvent(QEvent* event) override;
};

extern TFormPassword* FormPassword;
