#pragma once
// The parameters window: the board's fifteen parameters, to and from the board and files.

#include <QDialog>

class TFormParameters : public QDialog {
    Q_OBJECT
public:
    explicit TFormParameters(QWidget* parent = nullptr);
};

extern TFormParameters* FormParameters;
