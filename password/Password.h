#pragma once
// The password dialog: unlocks the board or changes its password.

#include <QDialog>

class TFormPassword : public QDialog {
    Q_OBJECT
public:
    explicit TFormPassword(QWidget* parent = nullptr);

    bool ChangeMode = false;
};

extern TFormPassword* FormPassword;
