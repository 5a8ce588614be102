#include "parameters/Parameters.h"

TFormParameters* FormParameters = nullptr;

TFormParameters::TFormParameters(QWidget* parent) : QDialog(parent)
{
    setObjectName("FormParameters");
    setWindowTitle("Parameters");
}
