#include "password/Password.h"

TFormPassword* FormPassword = nullptr;

TFormPassword::TFormPassword(QWidget* parent) : QDialog(parent)
{
    setObjectName("FormPassword");
}
